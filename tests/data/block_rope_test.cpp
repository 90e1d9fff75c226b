#include <gtest/gtest.h>

#include <random>

#include "data/block_rope.h"

using namespace zv;

namespace {

struct FakeBlock {
    std::vector<int> records;
};
using Rope = BlockRope<FakeBlock>;
using Ptr = Rope::Ptr;

Ptr block(std::size_t records) {
    auto b = std::make_shared<FakeBlock>();
    b->records.resize(records);
    return b;
}

std::vector<Ptr> blocks(std::size_t n, std::mt19937& random) {
    std::vector<Ptr> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(block(1 + random() % 9));
    return out;
}

// Every way of reading the rope agrees with the plain list it stands for.
void expectSame(const Rope& rope, const std::vector<Ptr>& model) {
    ASSERT_EQ(rope.size(), model.size());
    std::size_t records = 0, b = 0;
    for (const Ptr& p : rope) {
        ASSERT_EQ(p, model[b]) << "block " << b;
        ASSERT_EQ(rope[b], model[b]);
        EXPECT_EQ(rope.recordsBefore(b), records);
        for (std::size_t k = 0; k < p->records.size(); ++k) {
            const auto [at, start] = rope.blockOf(records + k);
            ASSERT_EQ(at, b);
            ASSERT_EQ(start, records);
        }
        records += p->records.size();
        ++b;
    }
    EXPECT_EQ(b, model.size());
    EXPECT_EQ(rope.records(), records);
    EXPECT_EQ(rope.recordsBefore(model.size()), records);
    if (!model.empty()) {
        EXPECT_EQ(rope.front(), model.front());
        EXPECT_EQ(rope.back(), model.back());
    }
}

}  // namespace

// A save takes the rope as it stands while the cache goes on changing its own: the copy must never
// see a later change, and the cache's rope must always read as the list of blocks it stands for.
TEST(BlockRope, FollowsEveryChangeAndCopiesKeepWhatTheyHeld) {
    std::mt19937 random(7);
    std::vector<Ptr> model = blocks(700, random);
    Rope rope(model);
    expectSame(rope, model);
    std::vector<std::pair<Rope, std::vector<Ptr>>> taken;
    for (int step = 0; step < 400; ++step) {
        const std::size_t n = model.size();
        std::size_t from = 0, to = 0;
        switch (random() % 5) {
            case 0:  // a changed block
                if (n) from = random() % n, to = from + 1;
                break;
            case 1:  // new records at the front: the first block and a few more
                to = std::min<std::size_t>(1, n);
                break;
            case 2:  // at the back
                from = n ? n - 1 : 0, to = n;
                break;
            case 3:  // a stretch taken out or cut anew, across pieces
                if (n) from = random() % n, to = std::min(n, from + random() % 150);
                break;
            default:  // put in before any block, the end included
                from = to = random() % (n + 1);
        }
        std::vector<Ptr> with = blocks(random() % 4, random);
        model.erase(model.begin() + std::ptrdiff_t(from), model.begin() + std::ptrdiff_t(to));
        model.insert(model.begin() + std::ptrdiff_t(from), with.begin(), with.end());
        rope.replace(from, to, std::move(with));
        ASSERT_NO_FATAL_FAILURE(expectSame(rope, model)) << "step " << step;
        if (step % 40 == 0) taken.emplace_back(rope, model);
    }
    for (const auto& [copy, then] : taken) ASSERT_NO_FATAL_FAILURE(expectSame(copy, then));
}

TEST(BlockRope, EmptiedAndFilledAgain) {
    std::mt19937 random(3);
    Rope rope(blocks(100, random));
    rope.replace(0, 100, {});
    EXPECT_TRUE(rope.empty());
    EXPECT_EQ(rope.records(), 0u);
    EXPECT_EQ(rope.begin(), rope.end());
    std::vector<Ptr> again = blocks(5, random);
    rope.replace(0, 0, again);
    expectSame(rope, again);
}

// What the journal's diff relies on: two ropes that share a piece at the same place say so, from the
// front and from the back, and a changed piece is never called shared.
TEST(BlockRope, SharedPiecesAreFoundFromEitherEnd) {
    std::mt19937 random(11);
    const std::vector<Ptr> model = blocks(1000, random);
    const Rope old(model);
    Rope now = old;
    now.set(500, block(3));
    // How far whole shared pieces reach, a piece at a time.
    const auto reach = [&](const auto& next) {
        std::size_t at = 0;
        for (std::size_t further; at < old.size() && (further = next(at)) != at;) at = further;
        return at;
    };
    const std::size_t front = reach([&](std::size_t b) { return old.sharedFrom(now, b); });
    EXPECT_GT(front, 400u);
    EXPECT_LE(front, 500u);
    const std::size_t back = reach([&](std::size_t n) { return old.sharedBack(now, n); });
    EXPECT_GT(back, 400u);
    EXPECT_LE(back, 499u);
}
