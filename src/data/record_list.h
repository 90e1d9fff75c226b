#pragma once

// A list of records that takes new ones at its front as cheaply as at its back.
//
// Most of the shop's lists keep their newest record first, and the longest of them (invoices, cash
// moves) grow by one at every sale: a plain vector moved every record one place along for each of
// them, 100,000 moves at 100,000 invoices. This one keeps room before its first record as well as
// after its last, so putting a record first costs what putting it last does. It is a vector in
// everything else: its records stand side by side, its iterators are the vector's, and an insert or
// an erase moves whichever side of the list is the shorter.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace zv {

template <class T>
class RecordList {
    using Slots = std::vector<std::shared_ptr<T>>;

  public:
    using value_type = std::shared_ptr<T>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using const_reference = const value_type&;
    using pointer = value_type*;
    using const_pointer = const value_type*;
    using iterator = typename Slots::iterator;
    using const_iterator = typename Slots::const_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    RecordList() = default;
    RecordList(std::initializer_list<value_type> records) : slots_(records) {}
    template <class It>
    RecordList(It first, It last) : slots_(first, last) {}
    // A copy holds the records alone, without the room.
    RecordList(const RecordList& other) : slots_(other.begin(), other.end()) {}
    RecordList(RecordList&& other) noexcept
        : slots_(std::move(other.slots_)), head_(std::exchange(other.head_, 0)) {
        other.slots_.clear();
    }
    RecordList& operator=(const RecordList& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    RecordList& operator=(RecordList&& other) noexcept {
        if (this != &other) {
            slots_ = std::move(other.slots_);
            head_ = std::exchange(other.head_, 0);
            other.slots_.clear();
        }
        return *this;
    }

    template <class It>
    void assign(It first, It last) {
        slots_.assign(first, last);
        head_ = 0;
    }

    iterator begin() { return slots_.begin() + difference_type(head_); }
    iterator end() { return slots_.end(); }
    const_iterator begin() const { return slots_.cbegin() + difference_type(head_); }
    const_iterator end() const { return slots_.cend(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    size_type size() const { return slots_.size() - head_; }
    bool empty() const { return size() == 0; }
    pointer data() { return slots_.data() + head_; }
    const_pointer data() const { return slots_.data() + head_; }
    reference operator[](size_type i) { return slots_[head_ + i]; }
    const_reference operator[](size_type i) const { return slots_[head_ + i]; }
    reference front() { return slots_[head_]; }
    const_reference front() const { return slots_[head_]; }
    reference back() { return slots_.back(); }
    const_reference back() const { return slots_.back(); }

    void reserve(size_type n) { slots_.reserve(head_ + n); }
    void clear() {
        slots_.clear();
        head_ = 0;
    }
    void push_back(const value_type& v) { slots_.push_back(v); }
    void push_back(value_type&& v) { slots_.push_back(std::move(v)); }
    template <class... A>
    reference emplace_back(A&&... a) {
        return slots_.emplace_back(std::forward<A>(a)...);
    }
    void pop_back() {
        slots_.pop_back();
        if (empty()) clear();
    }
    void resize(size_type n) { slots_.resize(head_ + n); }

    iterator insert(const_iterator at, value_type v) {
        const size_type i = index(at);
        if (i >= size() / 2) return slots_.insert(slots_.begin() + difference_type(head_ + i), std::move(v));
        if (head_ == 0) makeRoomInFront(1);
        // The records before it move one place towards the front.
        --head_;
        const iterator b = begin();
        std::move(b + 1, b + 1 + difference_type(i), b);
        b[difference_type(i)] = std::move(v);
        return b + difference_type(i);
    }
    template <class It>
    iterator insert(const_iterator at, It first, It last) {
        const size_type i = index(at);
        if (i != 0 || first == last)
            return slots_.insert(slots_.begin() + difference_type(head_ + i), first, last);
        Slots more(first, last);
        if (head_ < more.size()) makeRoomInFront(more.size());
        head_ -= more.size();
        std::move(more.begin(), more.end(), begin());
        return begin();
    }
    iterator insert(const_iterator at, size_type n, const value_type& v) {
        const size_type i = index(at);
        return slots_.insert(slots_.begin() + difference_type(head_ + i), n, v);
    }

    iterator erase(const_iterator at) { return erase(at, std::next(at)); }
    iterator erase(const_iterator first, const_iterator last) {
        const size_type i = index(first), n = size_type(last - first);
        if (n == 0) return begin() + difference_type(i);
        if (i + n == size() || i >= size() - (i + n)) {
            const size_type at = head_ + i;
            slots_.erase(slots_.begin() + difference_type(at), slots_.begin() + difference_type(at + n));
            if (empty()) clear();
            return begin() + difference_type(i);
        }
        // Fewer records before the gap than after it: those move towards the back.
        const iterator b = begin();
        std::move_backward(b, b + difference_type(i), b + difference_type(i + n));
        std::fill(b, b + difference_type(n), nullptr);
        head_ += n;
        return begin() + difference_type(i);
    }

    void swap(RecordList& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(head_, other.head_);
    }
    friend void swap(RecordList& a, RecordList& b) noexcept { a.swap(b); }
    friend bool operator==(const RecordList& a, const RecordList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    size_type index(const_iterator at) const { return size_type(at - begin()); }
    // Room for at least `n` more before the first record, and as much again as the list holds,
    // so a run of records put first moves the list only now and then.
    void makeRoomInFront(size_type n) {
        const size_type room = std::max<size_type>({n, size(), 8});
        Slots grown;
        grown.reserve(room + head_ + slots_.size() + (slots_.capacity() - slots_.size()));
        grown.resize(room + head_);
        std::move(begin(), end(), std::back_inserter(grown));
        slots_.swap(grown);
        head_ += room;
    }

    Slots slots_;         // the room before the first record, then the records
    size_type head_ = 0;  // where the first record stands
};

// As std::erase and std::erase_if do for a vector.
template <class T, class U>
typename RecordList<T>::size_type erase(RecordList<T>& list, const U& value) {
    const auto from = std::remove(list.begin(), list.end(), value);
    const auto n = typename RecordList<T>::size_type(list.end() - from);
    list.erase(from, list.end());
    return n;
}
template <class T, class Pred>
typename RecordList<T>::size_type erase_if(RecordList<T>& list, Pred pred) {
    const auto from = std::remove_if(list.begin(), list.end(), pred);
    const auto n = typename RecordList<T>::size_type(list.end() - from);
    list.erase(from, list.end());
    return n;
}

}  // namespace zv
