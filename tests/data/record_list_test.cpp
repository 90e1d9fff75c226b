/*
 * Tests RecordList against a plain std::vector by applying the same random operation to both and
 * comparing them after each step through expectSame. A second test watches removed records through
 * weak pointers to see that the list drops its ownership.
 */
#include <gtest/gtest.h>

#include <random>

#include "data/record_list.h"

using namespace zv;

// Named apart: the test programs may be built as one unit with the other tests' files.
namespace record_list_test {

using Ptr = std::shared_ptr<int>;
using List = RecordList<int>;

// Compares shared pointers, so a different record holding an equal number still fails. The sizes
// are checked first to keep the indexing in range. A failed ASSERT leaves only this helper, so the
// caller has to look for the failure itself.
void expectSame(const List& list, const std::vector<Ptr>& model, const char* after) {
    ASSERT_EQ(list.size(), model.size()) << after;
    ASSERT_EQ(list.empty(), model.empty()) << after;
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << after << ", at " << i;
    ASSERT_TRUE(std::equal(list.begin(), list.end(), model.begin(), model.end())) << after;
    ASSERT_TRUE(std::equal(list.rbegin(), list.rend(), model.rbegin(), model.rend())) << after;
    // front(), back() and reading *begin() need at least one element, so an empty list skips them.
    if (!model.empty()) {
        ASSERT_EQ(list.front(), model.front()) << after;
        ASSERT_EQ(list.back(), model.back()) << after;
        ASSERT_EQ(list.data(), &*list.begin()) << after;
    }
}

// The list stands for a plain vector through every change the store makes to its lists: records put
// first one at a time (a sale), put anywhere, taken out singly and in runs (a rollback takes the
// front), cut back, copied and moved. Each step is checked against the vector doing the same.
TEST(RecordList, FollowsAVectorThroughEveryKindOfChange) {
    std::mt19937 random(11);
    List list;
    std::vector<Ptr> model;
    int next = 0;
    auto fresh = [&] { return std::make_shared<int>(next++); };
    // Gives an insert position from 0 to size inclusive, so the end is a possible result.
    auto at = [&](std::size_t size) { return size == 0 ? 0 : std::size_t(random() % (size + 1)); };
    for (int step = 0; step < 20000; ++step) {
        // The ranges below set how often each operation runs. Branches that need an element are
        // skipped on an empty list and the chain goes on: a 70 drawn then ends up in "copied",
        // which also tests copying an empty list.
        const int kind = int(random() % 100);
        const char* what = "";
        if (kind < 40) {
            what = "put first";
            auto p = fresh();
            const auto it = list.insert(list.begin(), p);
            ASSERT_EQ(*it, p);
            model.insert(model.begin(), p);
        } else if (kind < 50) {
            what = "put last";
            auto p = fresh();
            list.push_back(p);
            model.push_back(p);
        } else if (kind < 60) {
            what = "put anywhere";
            const std::size_t i = at(model.size());
            auto p = fresh();
            const auto it = list.insert(list.begin() + std::ptrdiff_t(i), p);
            ASSERT_EQ(it - list.begin(), std::ptrdiff_t(i));
            model.insert(model.begin() + std::ptrdiff_t(i), p);
        } else if (kind < 64) {
            what = "put a run";
            const std::size_t i = random() % 2 ? 0 : at(model.size());
            std::vector<Ptr> run;
            // The run has 0 to 39 records, so inserting an empty range is covered too.
            for (int k = int(random() % 40); k > 0; --k) run.push_back(fresh());
            list.insert(list.begin() + std::ptrdiff_t(i), run.begin(), run.end());
            model.insert(model.begin() + std::ptrdiff_t(i), run.begin(), run.end());
        } else if (kind < 80 && !model.empty()) {
            what = "take one";
            const std::size_t i = random() % model.size();
            const auto it = list.erase(list.begin() + std::ptrdiff_t(i));
            // The returned iterator must stand at the element after the removed one, which now has
            // index i, or at the end if the last was taken.
            ASSERT_EQ(it - list.begin(), std::ptrdiff_t(i));
            model.erase(model.begin() + std::ptrdiff_t(i));
        } else if (kind < 86 && !model.empty()) {
            what = "take a run";
            const std::size_t i = random() % model.size();
            // Capped at what is left after i: with 10 records and i = 7, at most 3 go. A length of
            // 0 is allowed.
            const std::size_t n = std::min<std::size_t>(random() % 30, model.size() - i);
            list.erase(list.begin() + std::ptrdiff_t(i), list.begin() + std::ptrdiff_t(i + n));
            model.erase(model.begin() + std::ptrdiff_t(i), model.begin() + std::ptrdiff_t(i + n));
        } else if (kind < 89 && !model.empty()) {
            what = "take the front";
            // n can equal the size, so this sometimes empties the list through erase.
            const std::size_t n = random() % (model.size() + 1);
            list.erase(list.begin(), list.begin() + std::ptrdiff_t(n));
            model.erase(model.begin(), model.begin() + std::ptrdiff_t(n));
        } else if (kind < 91 && !model.empty()) {
            what = "cut back";
            const std::size_t n = random() % (model.size() + 1);
            list.resize(n);
            model.resize(n);
        } else if (kind < 93 && !model.empty()) {
            what = "take the last";
            list.pop_back();
            model.pop_back();
        } else if (kind < 95) {
            what = "copied";
            const List copy = list;
            expectSame(copy, model, what);
            List assigned;
            // Gives the target a record of its own, so the assignment has to replace content and
            // not just fill an empty list.
            assigned.push_back(fresh());
            assigned = list;
            expectSame(assigned, model, what);
        } else if (kind < 97) {
            what = "moved";
            List moved = std::move(list);
            list = std::move(moved);
            // Reading the moved-from list is deliberate: it must be left empty.
            EXPECT_TRUE(moved.empty());
        } else if (kind < 98) {
            what = "erase_if";
            // Holds the remainder to remove: 0 takes out the even numbers, 1 the odd ones.
            const int odd = int(random() % 2);
            erase_if(list, [&](const Ptr& p) { return *p % 2 == odd; });
            // Clearing needs a draw of 98 and then a one in eight chance, about 25 times in 20000
            // steps, so the list has time to grow. The other draws of 98 and 99 change nothing.
            std::erase_if(model, [&](const Ptr& p) { return *p % 2 == odd; });
        } else if (kind < 99 && random() % 8 == 0) {
            what = "cleared";
            list.clear();
            model.clear();
        }
        expectSame(list, model, what);
        // Ends the run at the first difference, before further steps build on it.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A record taken out of the list is let go of: the list holds no hidden copy of it in its room.
TEST(RecordList, HoldsNothingItGaveUp) {
    List list;
    std::vector<std::weak_ptr<int>> taken;
    for (int i = 0; i < 100; ++i) list.insert(list.begin(), std::make_shared<int>(i));
    for (int i = 0; i < 30; ++i) {
        // Stores a weak pointer, so the test itself does not keep the record alive. The size falls
        // from 100 to 71 as i reaches 29, so the index is simply i.
        taken.push_back(list[std::size_t(i) % list.size()]);
        list.erase(list.begin() + std::ptrdiff_t(std::size_t(i) % list.size()));
    }
    taken.push_back(list.front());
    // Single erases, a run from the front and a cut at the back are all covered; for the two runs,
    // one record each is watched.
    list.erase(list.begin(), list.begin() + 10);
    taken.push_back(list.back());
    list.resize(list.size() - 5);
    for (const auto& w : taken) EXPECT_TRUE(w.expired());
}

}  // namespace record_list_test
