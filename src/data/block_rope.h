#pragma once

// The blocks of a list's save cache (save_cache.h), cut into shared pieces of a few dozen blocks. A
// copy of the rope shares every piece, and a change copies only the pieces it touches: a save takes
// the rope of each list as it stands, so a commit costs a few dozen pointers per list, not one per
// block, however long the shop's lists grow. Each piece also counts the records of its blocks, so
// that the block of a list position is found without looking at the blocks before it.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace zv {

template <class B>  // B has `records`, a vector: the list positions it covers
class BlockRope {
  public:
    using Ptr = std::shared_ptr<B>;
    struct Piece {
        std::vector<Ptr> blocks;
        std::vector<std::size_t> ends;  // the records of the piece's blocks up to each, included
        std::size_t records() const { return ends.empty() ? 0 : ends.back(); }
    };

    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Ptr;
        using difference_type = std::ptrdiff_t;
        using pointer = const Ptr*;
        using reference = const Ptr&;
        Iterator() = default;
        Iterator(const BlockRope* rope, std::size_t piece, std::size_t k)
            : rope_(rope), piece_(piece), k_(k) {}
        reference operator*() const { return rope_->pieces_[piece_]->blocks[k_]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            if (++k_ == rope_->pieces_[piece_]->blocks.size()) {
                ++piece_;
                k_ = 0;
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const Iterator& o) const { return piece_ == o.piece_ && k_ == o.k_; }

      private:
        const BlockRope* rope_ = nullptr;
        std::size_t piece_ = 0, k_ = 0;
    };

    BlockRope() = default;
    explicit BlockRope(std::vector<Ptr> blocks) { assign(std::move(blocks)); }

    std::size_t size() const { return blocks_; }
    bool empty() const { return blocks_ == 0; }
    std::size_t records() const { return records_; }
    Iterator begin() const { return {this, 0, 0}; }
    Iterator end() const { return {this, pieces_.size(), 0}; }
    const Ptr& front() const { return pieces_.front()->blocks.front(); }
    const Ptr& back() const { return pieces_.back()->blocks.back(); }
    const Ptr& operator[](std::size_t b) const {
        const std::size_t p = pieceOfBlock(b);
        return pieces_[p]->blocks[b - blockStart_[p]];
    }

    // The block that holds list position `i` (below records()), and that block's first position.
    std::pair<std::size_t, std::size_t> blockOf(std::size_t i) const {
        const std::size_t p = std::size_t(std::upper_bound(recordStart_.begin(), recordStart_.end(), i) -
                                          recordStart_.begin()) -
                              1;
        const Piece& piece = *pieces_[p];
        const std::size_t within = i - recordStart_[p];
        const std::size_t k =
            std::size_t(std::upper_bound(piece.ends.begin(), piece.ends.end(), within) - piece.ends.begin());
        return {blockStart_[p] + k, recordStart_[p] + (k ? piece.ends[k - 1] : 0)};
    }
    // The records of the blocks before block `b` (at most size()).
    std::size_t recordsBefore(std::size_t b) const {
        if (b >= blocks_) return records_;
        const std::size_t p = pieceOfBlock(b), k = b - blockStart_[p];
        return recordStart_[p] + (k ? pieces_[p]->ends[k - 1] : 0);
    }

    // Whether the two ropes share the piece that begins at block `b` of both: then both hold the same
    // blocks from there to that piece's end, which is returned; else `b` itself.
    std::size_t sharedFrom(const BlockRope& o, std::size_t b) const {
        const std::size_t p = pieceOfBlock(b), q = o.pieceOfBlock(b);
        if (blockStart_[p] != b || o.blockStart_[q] != b || pieces_[p] != o.pieces_[q]) return b;
        return b + pieces_[p]->blocks.size();
    }
    // The same from the back: `n` blocks at the end of both are known equal; the count known equal
    // once the piece that ends there is shared too, else `n`.
    std::size_t sharedBack(const BlockRope& o, std::size_t n) const {
        if (n >= blocks_ || n >= o.blocks_) return n;
        const std::size_t p = pieceOfBlock(blocks_ - 1 - n), q = o.pieceOfBlock(o.blocks_ - 1 - n);
        const std::size_t endP = blockStart_[p] + pieces_[p]->blocks.size();
        const std::size_t endQ = o.blockStart_[q] + o.pieces_[q]->blocks.size();
        if (endP != blocks_ - n || endQ != o.blocks_ - n || pieces_[p] != o.pieces_[q]) return n;
        return n + pieces_[p]->blocks.size();
    }

    void assign(std::vector<Ptr> blocks) {
        pieces_.clear();
        cut(std::move(blocks), pieces_);
        place();
    }

    // Blocks [from, to) replaced by `with` (none: taken out; from == to: put in before `from`).
    void replace(std::size_t from, std::size_t to, std::vector<Ptr> with) {
        if (pieces_.empty()) return assign(std::move(with));
        // The pieces the change touches: those of blocks [from, to), or the one it goes into.
        std::size_t first = pieceOfBlock(std::min(from, blocks_ - 1));
        std::size_t last = to > from ? pieceOfBlock(to - 1) : first;
        if (from == blocks_) first = last = pieces_.size() - 1;
        std::vector<Ptr> blocks;
        const Piece& head = *pieces_[first];
        const std::size_t cutAt = from - blockStart_[first];
        blocks.reserve(cutAt + with.size() + kPiece * 2);
        blocks.insert(blocks.end(), head.blocks.begin(), head.blocks.begin() + std::ptrdiff_t(cutAt));
        blocks.insert(blocks.end(), std::make_move_iterator(with.begin()),
                      std::make_move_iterator(with.end()));
        const Piece& tail = *pieces_[last];
        const std::size_t after = std::max(to, from) - blockStart_[last];
        blocks.insert(blocks.end(), tail.blocks.begin() + std::ptrdiff_t(std::min(after, tail.blocks.size())),
                      tail.blocks.end());
        std::vector<std::shared_ptr<const Piece>> made;
        cut(std::move(blocks), made);
        pieces_.erase(pieces_.begin() + std::ptrdiff_t(first), pieces_.begin() + std::ptrdiff_t(last + 1));
        pieces_.insert(pieces_.begin() + std::ptrdiff_t(first), made.begin(), made.end());
        place();
    }
    void set(std::size_t b, Ptr block) { replace(b, b + 1, {std::move(block)}); }

  private:
    static constexpr std::size_t kPiece = 64;

    std::size_t pieceOfBlock(std::size_t b) const {
        return std::size_t(std::upper_bound(blockStart_.begin(), blockStart_.end(), b) -
                           blockStart_.begin()) -
               1;
    }

    // Pieces of about kPiece blocks (between kPiece / 2 and kPiece * 3 / 2 unless there are fewer).
    static void cut(std::vector<Ptr> blocks, std::vector<std::shared_ptr<const Piece>>& out) {
        const std::size_t n = blocks.size();
        if (n == 0) return;
        const std::size_t count = std::max<std::size_t>(1, (n + kPiece / 2) / kPiece);
        for (std::size_t c = 0; c < count; ++c) {
            const std::size_t from = n * c / count, to = n * (c + 1) / count;
            auto piece = std::make_shared<Piece>();
            piece->blocks.assign(std::make_move_iterator(blocks.begin() + std::ptrdiff_t(from)),
                                 std::make_move_iterator(blocks.begin() + std::ptrdiff_t(to)));
            piece->ends.reserve(to - from);
            std::size_t records = 0;
            for (const Ptr& b : piece->blocks) piece->ends.push_back(records += b->records.size());
            out.push_back(std::move(piece));
        }
    }

    void place() {
        blockStart_.resize(pieces_.size());
        recordStart_.resize(pieces_.size());
        blocks_ = records_ = 0;
        for (std::size_t p = 0; p < pieces_.size(); ++p) {
            blockStart_[p] = blocks_;
            recordStart_[p] = records_;
            blocks_ += pieces_[p]->blocks.size();
            records_ += pieces_[p]->records();
        }
    }

    std::vector<std::shared_ptr<const Piece>> pieces_;
    std::vector<std::size_t> blockStart_;   // each piece's first block
    std::vector<std::size_t> recordStart_;  // each piece's first list position
    std::size_t blocks_ = 0, records_ = 0;
};

}  // namespace zv
