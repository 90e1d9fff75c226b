#pragma once

// Sums over a store list kept from one read to the next, for figures read after every commit (the
// cash box, the stock value): records put in front of the list are added, the records named by
// the commits since are looked at again, and every record only after a commit that named nothing;
// any other change of the list (a record taken out, a load, a restore) makes it sum again.
//
// The sum is kept exactly, so that a record's old figure can be taken out again without a trace,
// and what is read is the sum of the figures rounded once: the same whatever order they came in.

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/named_records.h"
#include "data/record_list.h"

namespace zv {

// The exact sum of finite doubles, as parts that do not overlap (Shewchuk's way).
class ExactSum {
  public:
    void add(double x) {
        std::size_t i = 0;
        for (double y : parts_) {
            if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
            const double hi = x + y;
            const double lo = y - (hi - x);
            if (lo != 0) parts_[i++] = lo;
            x = hi;
        }
        parts_.resize(i);
        parts_.push_back(x);
    }
    void remove(double x) { add(-x); }

    // The exact sum rounded to the nearest double, halves to even.
    double value() const {
        std::size_t n = parts_.size();
        if (n == 0) return 0;
        double hi = parts_[--n], lo = 0;
        while (n > 0) {
            const double x = hi, y = parts_[--n];
            hi = x + y;
            lo = y - (hi - x);
            if (lo != 0) break;
        }
        // Exactly half way between two doubles as far as hi and lo tell: the parts below decide.
        if (n > 0 && ((lo < 0 && parts_[n - 1] < 0) || (lo > 0 && parts_[n - 1] > 0))) {
            const double y = lo * 2, x = hi + y;
            if (y == x - hi) hi = x;
        }
        return hi;
    }

  private:
    std::vector<double> parts_;  // smallest first
};

// The sum of `width` figures of each record of a list whose new records come in front.
template <class T>
class ListSum {
  public:
    using List = RecordList<T>;

    void reset() { *this = ListSum(); }

    // `generation` counts the store's commits; namedSince(g) gives the records of the list named by
    // the commits after g, or no value when any may have changed. term(record, out) writes the
    // record's `width` figures to out.
    template <class NamedSince, class Term>
    double value(const List& list, quint64 generation, const NamedSince& namedSince, std::size_t width,
                 const Term& term) {
        const std::size_t n = list.size(), k = known_.size();
        // Still the list it knows, with the new records in front of it?
        const bool extends =
            started_ && width == width_ &&
            (k == 0 || (n >= k && list[n - k] == known_.back() && list.back() == known_.front()));
        if (!extends) {
            reset();
            started_ = true;
            width_ = width;
        } else if (k > 0 && generation != at_) {
            // Known record j is list[n - 1 - j]; those in front of them are new.
            if (std::optional<std::vector<const T*>> named = namedSince(at_)) {
                forEachNamed(
                    list, *named, [&](std::size_t i) { look(n - 1 - i, term); }, n - k);
            } else {
                for (std::size_t j = 0; j < k; ++j) {
                    if (list[n - 1 - j] != known_[j]) {
                        reset();
                        started_ = true;
                        width_ = width;
                        break;
                    }
                    look(j, term);
                }
            }
        }
        at_ = generation;
        // Oldest of the new ones first, so that the known ones stay in list order.
        for (std::size_t i = n - known_.size(); i-- > 0;) {
            known_.push_back(list[i]);
            terms_.resize(terms_.size() + width_);
            double* at = terms_.data() + terms_.size() - width_;
            term(*list[i], at);
            for (std::size_t w = 0; w < width_; ++w) sum_.add(at[w]);
        }
        return sum_.value();
    }

  private:
    // The figures of known record j brought up to date.
    template <class Term>
    void look(std::size_t j, const Term& term) {
        fresh_.resize(width_);
        term(*known_[j], fresh_.data());
        double* old = terms_.data() + j * width_;
        for (std::size_t w = 0; w < width_; ++w) {
            if (fresh_[w] == old[w]) continue;
            sum_.remove(old[w]);
            sum_.add(fresh_[w]);
            old[w] = fresh_[w];
        }
    }

    // Held, so that no other record can take a known one's place unseen; oldest first.
    std::vector<std::shared_ptr<T>> known_;
    std::vector<double> terms_;  // width_ figures per known record
    std::vector<double> fresh_;
    std::size_t width_ = 0;
    quint64 at_ = 0;
    bool started_ = false;
    ExactSum sum_;
};

}  // namespace zv
