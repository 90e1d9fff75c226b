#pragma once

// Keeps the text of unchanged records between saves, so that a commit of a large store costs the
// UI thread only a quick walk over the lists.
//
// A list is cut into blocks of about sixteen records. Where a block ends depends on the records
// themselves (their addresses), so putting a record at the front or taking one out disturbs only the
// block around it. Each block holds a copy of its records as they are to be written and their
// fingerprints (fingerprint.h). The copies share their text buffers with the live records, so they
// are cheap, and the formatting thread formats them while the screens go on changing the live
// records. Once formatted, a block keeps only its text, compressed, and the text buffers its
// fingerprints point at, not the copies, so that a large store holds little beside its records: its
// saved text takes about a ninth of the document, and is expanded block by block as it is written.
// A block whose records all still have their fingerprints is reused with its text; any other block
// is made anew.

#include <QByteArray>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "data/block_rope.h"
#include "data/fingerprint.h"
#include "data/named_records.h"
#include "data/record_list.h"

namespace zv {

template <class T>
concept Fingerprinted = requires(const T& t, Fingerprint& f) {
    t.fingerprint(f);
};

// Where an idle sweep has got to in comparing a list's blocks with the list.
struct SweepCursor {
    std::size_t block = 0;
    std::size_t at = 0;  // the list position of that block
};
enum class Sweep { Clean, Changed, More };

template <class T>
struct SaveBlock {
    std::vector<const T*> records;      // which live records, to match them next time
    std::vector<std::uint64_t> prints;  // their fingerprints when the copies were taken
    // What is written, until it is; a checking cache keeps them to compare reused records with.
    std::vector<T> copies;
    bool keepCopies = false;
    // Filled once, on the formatting thread, which also lets go of the copies then; the UI thread
    // never touches these (nor the copies, unless they are kept). A journal entry told on another
    // thread reads the copies of a block under `formatting`, since they may be let go of meanwhile.
    QByteArray packed;   // the text, compressed
    qsizetype size = 0;  // the text's length
    KeptBuffers kept;    // the old buffers, alive in place of the copies
    bool ready = false;
    mutable std::mutex formatting;

    // The records' text, joined by commas (once formatted; from any thread).
    QByteArray text() const { return qUncompress(packed); }

    void format() {
        std::lock_guard lock(formatting);
        if (ready) return;
        thread_local std::string made;  // the thread's, so that it grows only once
        made.clear();
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (i) made += ',';
            made += copies[i].toJson().dump();
        }
        size = qsizetype(made.size());
        // The fastest level: a block is expanded at every save, and this already takes it to a ninth.
        packed = qCompress(reinterpret_cast<const uchar*>(made.data()), size, 1);
        packed.squeeze();
        if (!keepCopies) {
            if constexpr (Fingerprinted<T>) {
                Fingerprint f(kept);
                for (const T& c : copies) c.fingerprint(f);
                kept.seal();
            }
            std::vector<T>().swap(copies);
        }
        ready = true;
    }
};

template <class T>
class ListSaveCache {
  public:
    using Block = SaveBlock<T>;
    using Blocks = BlockRope<Block>;
    using List = RecordList<T>;

    // UI thread: brings the blocks in line with the list. `helpers` share the comparing of large lists
    // while the UI thread waits (nothing changes the records meanwhile). With `verify`, every reused
    // record is also formatted and compared with its copy, so that a change the fingerprint missed
    // is caught (a cache is checked for its whole life or never).
    Blocks refresh(const List& list, bool verify, const char* what, QThreadPool* helpers) {
        keepCopies_ = verify;
        std::unordered_map<const T*, const std::shared_ptr<Block>*> byFirst;
        byFirst.reserve(blocks_.size() * 2);
        for (const auto& b : blocks_) byFirst.emplace(b->records.front(), &b);

        struct Chunk {
            std::size_t from, to;
            const std::shared_ptr<Block>* old;  // the block that began with the same record, if any
            bool keep;
        };
        std::vector<Chunk> chunks;
        chunks.reserve(blocks_.size() + 2);
        cutInto(list, 0, list.size(), [&](std::size_t i, std::size_t j) {
            auto it = byFirst.find(list[i].get());
            chunks.push_back({i, j, it == byFirst.end() ? nullptr : it->second, false});
        });

        auto check = [&](std::size_t from, std::size_t to) {
            for (std::size_t c = from; c < to; ++c) {
                Chunk& ch = chunks[c];
                ch.keep = ch.old && same(**ch.old, list, ch.from, ch.to);
            }
        };
        if (helpers && !verify && list.size() >= kParallelFrom)
            shareOut(*helpers, chunks.size(), check);
        else
            check(0, chunks.size());

        // The blocks made anew are made side by side too: a large list's first snapshot (the one
        // after a load) makes every block.
        std::vector<std::shared_ptr<Block>> next(chunks.size());
        auto renewChunks = [&](std::size_t from, std::size_t to) {
            for (std::size_t c = from; c < to; ++c)
                if (!chunks[c].keep) next[c] = make(list, chunks[c].from, chunks[c].to);
        };
        if (helpers && list.size() >= kParallelFrom)
            shareOut(*helpers, chunks.size(), renewChunks);
        else
            renewChunks(0, chunks.size());
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            const Chunk& ch = chunks[c];
            if (!ch.keep) continue;
            if (verify) verifyCopies(**ch.old, list, ch.from, what);
            next[c] = *ch.old;
        }
        blocks_.assign(std::move(next));
        placeAll(list);
        return blocks_;
    }

    // UI thread, for a commit that names what it changed: the list's ends are compared with the
    // blocks' (records put at the front or the back), and only the named records are fingerprinted;
    // their blocks are made anew where they changed. Every other block is kept without a look, so the
    // cost follows the change, not the list. A list whose shape its ends cannot tell is walked in
    // full. With `verify`, the whole list is then checked against the blocks, so that a change left
    // unnamed fails loudly.
    Blocks refreshNamed(const List& list, const std::vector<const T*>& named, bool verify, const char* what,
                        QThreadPool* helpers) {
        if constexpr (!Fingerprinted<T>) {
            return refresh(list, verify, what, helpers);
        } else {
            keepCopies_ = verify;
            const std::size_t n = list.size(), old = blocks_.records();
            if (blocks_.empty() || n == 0) return refresh(list, verify, what, helpers);
            const T* oldFront = blocks_.front()->records.front();
            const T* oldBack = blocks_.back()->records.back();
            if (n == old && list.front().get() == oldFront && list.back().get() == oldBack) {
                // the same ends: nothing added
            } else if (n > old && list[n - old].get() == oldFront && list.back().get() == oldBack) {
                // New records at the front: they and the old first block are cut anew.
                std::vector<std::shared_ptr<Block>> head;
                cutInto(list, 0, n - old + blocks_.front()->records.size(),
                        [&](std::size_t i, std::size_t j) { head.push_back(make(list, i, j)); });
                blocks_.replace(0, 1, std::move(head));
                if (placed_) {
                    front_ += std::int64_t(n - old);
                    for (std::size_t i = 0; i < n - old; ++i) place(list, i);
                }
            } else if (n > old && list.front().get() == oldFront && list[old - 1].get() == oldBack) {
                std::vector<std::shared_ptr<Block>> tail;
                cutInto(list, old - blocks_.back()->records.size(), n,
                        [&](std::size_t i, std::size_t j) { tail.push_back(make(list, i, j)); });
                blocks_.replace(blocks_.size() - 1, blocks_.size(), std::move(tail));
                if (placed_)
                    for (std::size_t i = old; i < n; ++i) place(list, i);
            } else {
                return refresh(list, verify, what, helpers);
            }
            // A record taken off an end and a new one put there may share an address; the ends are
            // therefore looked at as if named.
            renew(list, 0);
            renew(list, n - 1);
            // A named record is found where it was last seen, if it still stands there; the others
            // by a walk of the list.
            std::vector<const T*> unplaced;
            for (const T* r : named) {
                if (const auto at = placeOf(list, r)) {
                    renew(list, *at);
                } else {
                    unplaced.push_back(r);
                }
            }
            forEachNamed(list, unplaced, [&](std::size_t i) {
                renew(list, i);
                if (placed_) place(list, i);
            });
            if (verify) verifyAll(list, what);
            return blocks_;
        }
    }

    // UI thread, between events: compares the blocks with the list from the cursor on, record by
    // record, until `timeUp()` says the slice is over (More). Changed as soon as a record differs
    // from its block or the list's shape from the blocks', so that the list is saved in full.
    template <class TimeUp>
    Sweep sweep(const List& list, SweepCursor& c, const TimeUp& timeUp) const {
        if constexpr (Fingerprinted<T>) {
            for (; c.block < blocks_.size(); ++c.block) {
                if (timeUp()) return Sweep::More;
                const Block& b = *blocks_[c.block];
                if (c.at + b.records.size() > list.size()) return Sweep::Changed;
                for (std::size_t k = 0; k < b.records.size(); ++k) {
                    const T* r = list[c.at + k].get();
                    if (b.records[k] != r || fingerprintOf(*r) != b.prints[k]) return Sweep::Changed;
                }
                c.at += b.records.size();
            }
            return c.at == list.size() ? Sweep::Clean : Sweep::Changed;
        } else {
            return Sweep::Clean;  // such a list is walked in full by every commit
        }
    }

  private:
    static constexpr std::size_t kMaxBlock = 64;

    // The block of list position `i` made anew unless it holds that record with its fingerprint.
    void renew(const List& list, std::size_t i) {
        const auto [b, start] = blocks_.blockOf(i);
        const Block& block = *blocks_[b];
        const std::size_t k = i - start;
        const T* r = list[i].get();
        if (block.records[k] == r && block.prints[k] == fingerprintOf(*r)) return;
        blocks_.set(b, make(list, start, start + block.records.size()));
    }
    static constexpr std::size_t kParallelFrom = 5000;
    // From this length on, the cache keeps where each record stands, for a commit's named records.
    static constexpr std::size_t kPlacedFrom = 256;

    void placeAll(const List& list) {
        where_.clear();
        front_ = 0;
        placed_ = Fingerprinted<T> && list.size() >= kPlacedFrom;
        if (!placed_) return;
        where_.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) place(list, i);
    }
    void place(const List& list, std::size_t i) { where_[list[i].get()] = std::int64_t(i) - front_; }
    // Where the record was last seen, when it stands there still.
    std::optional<std::size_t> placeOf(const List& list, const T* r) const {
        if (!placed_) return std::nullopt;
        const auto it = where_.find(r);
        if (it == where_.end()) return std::nullopt;
        const std::int64_t at = it->second + front_;
        if (at < 0 || at >= std::int64_t(list.size()) || list[std::size_t(at)].get() != r)
            return std::nullopt;
        return std::size_t(at);
    }

    // Cuts [from, to) of the list into blocks where the records say so (or at kMaxBlock).
    template <class Each>
    static void cutInto(const List& list, std::size_t from, std::size_t to, const Each& each) {
        for (std::size_t i = from; i < to;) {
            std::size_t j = i;
            while (j < to) {
                const T* r = list[j].get();
                ++j;
                if (j - i >= kMaxBlock || endsBlock(r)) break;
            }
            each(i, j);
            i = j;
        }
    }

    // Runs work(from, to) over [0, n) in small batches taken by whoever is free: the helpers and the
    // calling thread, which therefore never waits for a helper that has not started; it waits only
    // for batches already taken. A helper that starts late finds nothing left and touches nothing.
    template <class Work>
    static void shareOut(QThreadPool& helpers, std::size_t n, const Work& work) {
        struct Share {
            std::atomic<std::size_t> next{0}, done{0};
        };
        auto share = std::make_shared<Share>();
        constexpr std::size_t kBatch = 8;
        auto run = [share, n, &work] {
            for (;;) {
                const std::size_t from = share->next.fetch_add(kBatch);
                if (from >= n) return;
                const std::size_t to = std::min(n, from + kBatch);
                work(from, to);
                share->done.fetch_add(to - from, std::memory_order_release);
            }
        };
        for (int i = 0; i < helpers.maxThreadCount(); ++i) helpers.start(run);
        run();
        while (share->done.load(std::memory_order_acquire) < n) std::this_thread::yield();
    }

    // About one record in 16 ends a block.
    static bool endsBlock(const T* r) {
        auto x = std::uint64_t(reinterpret_cast<std::uintptr_t>(r));
        x ^= x >> 29;
        x *= 0x9E3779B97F4A7C15ull;
        return (x >> 60) == 0;
    }

    static bool same(const Block& b, const List& list, std::size_t i, std::size_t j) {
        if constexpr (!Fingerprinted<T>) {
            return false;  // a record that cannot tell is copied and written anew every time
        } else {
            if (b.records.size() != j - i) return false;
            for (std::size_t k = 0; k < b.records.size(); ++k) {
                const T* r = list[i + k].get();
                if (b.records[k] != r || fingerprintOf(*r) != b.prints[k]) return false;
            }
            return true;
        }
    }

    static void verifyCopies(const Block& b, const List& list, std::size_t i, const char* what) {
        for (std::size_t k = 0; k < b.records.size(); ++k)
            if (list[i + k]->toJson() != b.copies[k].toJson())
                throw std::logic_error(std::string("a changed record went unnoticed in ") + what);
    }

    void verifyAll(const List& list, const char* what) const {
        if (blocks_.records() != list.size())
            throw std::logic_error(std::string("a list's change went unnamed in ") + what);
        std::size_t at = 0;
        for (const auto& b : blocks_) {
            const Block& block = *b;
            for (std::size_t k = 0; k < block.records.size(); ++k)
                if (block.records[k] != list[at + k].get())
                    throw std::logic_error(std::string("a list's change went unnamed in ") + what);
            verifyCopies(block, list, at, what);
            at += block.records.size();
        }
    }

    std::shared_ptr<Block> make(const List& list, std::size_t i, std::size_t j) const {
        auto b = std::make_shared<Block>();
        b->keepCopies = keepCopies_;
        b->records.reserve(j - i);
        b->copies.reserve(j - i);
        for (std::size_t k = i; k < j; ++k) {
            b->records.push_back(list[k].get());
            b->copies.push_back(*list[k]);
        }
        if constexpr (Fingerprinted<T>) {
            b->prints.reserve(j - i);
            for (const T& c : b->copies) b->prints.push_back(fingerprintOf(c));
        }
        return b;
    }

    Blocks blocks_;
    bool keepCopies_ = false;
    // Where the records stand: a record at position p was put in with p - front_, and front_ grows
    // by the records put at the front since, so the others need no change. Made anew by a walk of
    // the whole list; a record that moved or went is no longer found where it says and is looked for.
    std::unordered_map<const T*, std::int64_t> where_;
    std::int64_t front_ = 0;
    bool placed_ = false;
};

}  // namespace zv
