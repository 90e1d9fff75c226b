#pragma once

// Keeps the text of unchanged records between saves, so that a commit of a large store costs the
// UI thread only a quick walk over the lists.
//
// A list is cut into blocks of a few dozen records. Where a block ends depends on the records
// themselves (their addresses), so putting a record at the front or taking one out disturbs only the
// block around it. Each block holds a copy of its records as they are to be written and their
// fingerprints (fingerprint.h). The copies share their text buffers with the live records, so they
// are cheap, and the writer thread formats them while the screens go on changing the live records.
// A block whose records all still have their fingerprints is reused with its text; any other block
// is made anew.

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "data/fingerprint.h"

namespace zv {

template <class T>
concept Fingerprinted = requires(const T& t, Fingerprint& f) {
    t.fingerprint(f);
};

template <class T>
struct SaveBlock {
    std::vector<const T*> records;      // which live records, to match them next time
    std::vector<std::uint64_t> prints;  // their fingerprints when the copies were taken
    std::vector<T> copies;              // what is written; also keeps the old buffers alive
    // Filled once, on the writer thread; the UI thread never touches these two.
    std::string text;
    bool ready = false;

    void format() {
        if (ready) return;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (i) text += ',';
            text += copies[i].toJson().dump();
        }
        ready = true;
    }
};

template <class T>
class ListSaveCache {
  public:
    using Block = SaveBlock<T>;
    using Blocks = std::vector<std::shared_ptr<Block>>;

    // UI thread: brings the blocks in line with the list. `helpers` share the comparing of large lists
    // while the UI thread waits (nothing changes the records meanwhile). With `verify`, every reused
    // record is also formatted and compared with its copy, so that a change the fingerprint missed
    // is caught.
    Blocks refresh(const std::vector<std::shared_ptr<T>>& list, bool verify, const char* what,
                   QThreadPool* helpers) {
        std::unordered_map<const T*, std::size_t> byFirst;
        byFirst.reserve(blocks_.size() * 2);
        for (std::size_t b = 0; b < blocks_.size(); ++b) byFirst.emplace(blocks_[b]->records.front(), b);

        struct Chunk {
            std::size_t from, to;
            const Block* old;  // the block that began with the same record, if any
            std::size_t oldIndex;
            bool keep;
        };
        std::vector<Chunk> chunks;
        chunks.reserve(blocks_.size() + 2);
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i;
            while (j < n) {
                const T* r = list[j].get();
                ++j;
                if (j - i >= kMaxBlock || endsBlock(r)) break;
            }
            auto it = byFirst.find(list[i].get());
            if (it == byFirst.end())
                chunks.push_back({i, j, nullptr, 0, false});
            else
                chunks.push_back({i, j, blocks_[it->second].get(), it->second, false});
            i = j;
        }

        auto check = [&](std::size_t from, std::size_t to) {
            for (std::size_t c = from; c < to; ++c) {
                Chunk& ch = chunks[c];
                ch.keep = ch.old && same(*ch.old, list, ch.from, ch.to);
            }
        };
        if (helpers && !verify && n >= kParallelFrom)
            shareOut(*helpers, chunks.size(), check);
        else
            check(0, chunks.size());

        Blocks next;
        next.reserve(chunks.size());
        for (const Chunk& ch : chunks) {
            if (ch.keep) {
                if (verify) verifyCopies(*ch.old, list, ch.from, what);
                next.push_back(blocks_[ch.oldIndex]);
            } else {
                next.push_back(make(list, ch.from, ch.to));
            }
        }
        blocks_ = next;
        return next;
    }

  private:
    static constexpr std::size_t kMaxBlock = 256;
    static constexpr std::size_t kParallelFrom = 5000;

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

    // About one record in 64 ends a block.
    static bool endsBlock(const T* r) {
        auto x = std::uint64_t(reinterpret_cast<std::uintptr_t>(r));
        x ^= x >> 29;
        x *= 0x9E3779B97F4A7C15ull;
        return (x >> 58) == 0;
    }

    static bool same(const Block& b, const std::vector<std::shared_ptr<T>>& list, std::size_t i,
                     std::size_t j) {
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

    static void verifyCopies(const Block& b, const std::vector<std::shared_ptr<T>>& list, std::size_t i,
                             const char* what) {
        for (std::size_t k = 0; k < b.records.size(); ++k)
            if (list[i + k]->toJson() != b.copies[k].toJson())
                throw std::logic_error(std::string("a changed record went unnoticed in ") + what);
    }

    static std::shared_ptr<Block> make(const std::vector<std::shared_ptr<T>>& list, std::size_t i,
                                       std::size_t j) {
        auto b = std::make_shared<Block>();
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
};

}  // namespace zv
