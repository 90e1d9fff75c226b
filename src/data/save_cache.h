#pragma once

// Keeps the text of unchanged records between saves, so that a commit of a large store costs the
// UI thread only a walk over the lists.
//
// A list is cut into blocks of a few dozen records. Where a block ends depends on the records
// themselves (their addresses), so putting a record at the front or taking one out disturbs only the
// block around it. Each block holds a copy of its records as they are to be written; the copies share
// their text buffers with the live records, so they are cheap, and the writer thread formats them
// while the screens go on changing the live records. A block whose records are all unchanged
// (`unchangedSince` its copy) is reused with its text; any other block is made anew.

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

template <class T>
struct SaveBlock {
    std::vector<const T*> records;  // which live records, to match them next time
    std::vector<T> copies;          // what is written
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
concept ChangeTracked = requires(const T& t) {
    t.unchangedSince(t);
};

template <class T>
class ListSaveCache {
  public:
    using Block = SaveBlock<T>;
    using Blocks = std::vector<std::shared_ptr<Block>>;

    // UI thread: brings the blocks in line with the list. With `verify`, every reused record is also
    // formatted and compared with its copy, so that a change the record failed to report is caught.
    Blocks refresh(const std::vector<std::shared_ptr<T>>& list, bool verify, const char* what) {
        std::unordered_map<const T*, std::size_t> byFirst;
        byFirst.reserve(blocks_.size() * 2);
        for (std::size_t b = 0; b < blocks_.size(); ++b) byFirst.emplace(blocks_[b]->records.front(), b);

        Blocks next;
        next.reserve(blocks_.size() + 2);
        const std::size_t n = list.size();
        std::size_t i = 0;
        while (i < n) {
            std::size_t j = i;
            while (j < n) {
                const T* r = list[j].get();
                ++j;
                if (j - i >= kMaxBlock || endsBlock(r)) break;
            }
            auto it = byFirst.find(list[i].get());
            if (it != byFirst.end() && same(*blocks_[it->second], list, i, j, verify, what))
                next.push_back(blocks_[it->second]);
            else
                next.push_back(make(list, i, j));
            i = j;
        }
        blocks_ = next;
        return next;
    }

  private:
    static constexpr std::size_t kMaxBlock = 256;

    // About one record in 64 ends a block.
    static bool endsBlock(const T* r) {
        auto x = std::uint64_t(reinterpret_cast<std::uintptr_t>(r));
        x ^= x >> 29;
        x *= 0x9E3779B97F4A7C15ull;
        return (x >> 58) == 0;
    }

    static bool same(const Block& b, const std::vector<std::shared_ptr<T>>& list, std::size_t i,
                     std::size_t j, bool verify, const char* what) {
        if constexpr (!ChangeTracked<T>) {
            return false;  // a record that cannot tell is written anew every time
        } else {
            if (b.records.size() != j - i) return false;
            for (std::size_t k = 0; k < b.records.size(); ++k) {
                const T* r = list[i + k].get();
                if (b.records[k] != r || !r->unchangedSince(b.copies[k])) return false;
            }
            if (verify) {
                for (std::size_t k = 0; k < b.records.size(); ++k)
                    if (list[i + k]->toJson() != b.copies[k].toJson())
                        throw std::logic_error(std::string("a changed record went unnoticed in ") + what);
            }
            return true;
        }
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
        return b;
    }

    Blocks blocks_;
};

}  // namespace zv
