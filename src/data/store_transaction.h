#pragma once

// StoreTransaction: what one operation changes, committed once at its end or given back whole.
//
// An operation opens one on the store, keeps every record before it edits it in place (`edit`),
// and ends with `commit`. Leaving the scope without the commit (a refusal returned or thrown,
// anything thrown) gives everything back: records edited in place get their values back, records
// put at the ends of a list are taken out again, a record taken from a list with `remove` comes
// back in its place, and a list kept with `keepList` before an edit inside it gets its order back.
// An operation opened while another is open joins it: only the outermost commits, once, with every
// name; an inner one that ends without its commit gives back what it changed itself and leaves the
// outer one to decide.
//
// The commits of the operations called inside (`StoreEngine::_commit`) join the open transaction
// too, so an operation written without one still commits only once inside another's.

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "data/changes.h"
#include "data/store_data.h"

namespace zv {

class StoreEngine;

class StoreTransaction {
  public:
    explicit StoreTransaction(StoreEngine& store);
    ~StoreTransaction();  // without the commit: gives back what changed since it was opened
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    bool outermost() const { return outer_ == nullptr; }

    // Keeps the record's value for a rollback and names it for the commit; gives the record back to
    // be edited. A record made in this transaction needs neither.
    template <class T>
    T& edit(const std::shared_ptr<T>& record) {
        return edit(*record);
    }
    // Without it a pointer that is not const would be taken for the record itself.
    template <class T>
    T& edit(std::shared_ptr<T>& record) {
        return edit(*record);
    }
    // The records the store hands out are const; every one of them was made as a value that is not.
    template <class T>
    T& edit(const std::shared_ptr<const T>& record) {
        return edit(const_cast<T&>(*record));
    }
    template <class T>
    T& edit(const T& record) {
        return edit(const_cast<T&>(record));
    }
    template <class T>
    T& edit(T& record) {
        if constexpr (std::is_same_v<T, Party>) journal_->parties.push_back(&record);
        journal_->undo.push_back([&record, before = T(record)]() mutable { record = std::move(before); });
        journal_->changes.add(record);
        return record;
    }
    // The record given, kept for a rollback and given the values; or a new record made from them
    // when none is given. Either is yet to be put in its list.
    template <class T>
    std::shared_ptr<T> put(const std::shared_ptr<T>& record, const T& values) {
        if (!record) return std::make_shared<T>(values);
        edit(*record) = values;
        return record;
    }
    // Takes the record out of its list wherever it stands; a rollback puts the same record back in
    // its place, between the neighbours it had. Nothing happens when the list does not hold it.
    template <class T>
    void remove(RecordList<T>& list, const std::shared_ptr<T>& record) {
        const auto at = std::find(list.begin(), list.end(), record);
        if (at == list.end()) return;
        std::shared_ptr<T> before = at == list.begin() ? nullptr : *(at - 1);
        std::shared_ptr<T> after = at + 1 == list.end() ? nullptr : *(at + 1);
        std::shared_ptr<T> kept = *at;
        list.erase(at);
        // Undone last to first, so the neighbours are back by then; records put at the ends since
        // are taken out after, which is why the place is found by its neighbours, not its index.
        journal_->undo.push_back(
            [&list, kept = std::move(kept), before = std::move(before), after = std::move(after)]() mutable {
                auto place = list.begin();
                if (after) {
                    place = std::find(list.begin(), list.end(), after);
                } else if (before) {
                    place = std::find(list.begin(), list.end(), before);
                    if (place != list.end()) ++place;
                }
                list.insert(place, std::move(kept));
            });
    }
    // Before a record is put into or taken out of a list anywhere but at its front or back.
    template <class T>
    void keepList(RecordList<T>& list) {
        journal_->undo.push_back([&list, before = list]() mutable { list = std::move(before); });
    }
    // The names of the commit, for records changed without `edit`.
    Changes& changes() { return journal_->changes; }
    // Joins what an operation called inside commits: its names, or the whole store.
    void join(const Changes& named) { journal_->changes.add(named); }
    void joinWhole() { journal_->whole = true; }

    // The outermost commits once with every name (a plain commit when a step asked for one); an
    // inner one only ends, its changes kept for the outer one.
    void commit();

  private:
    struct Journal {
        std::vector<std::function<void()>> undo;
        Changes changes;
        bool whole = false;
        std::vector<const Party*> parties;  // edited: their settlements are allocated again on a rollback
    };
    // Each list's ends when the transaction was opened.
    struct Ends {
        std::size_t size = 0;
        std::shared_ptr<const void> front, back;
    };
    void rollback();

    StoreEngine& store_;
    StoreTransaction* outer_;
    std::unique_ptr<Journal> own_;  // the outermost's
    Journal* journal_;
    std::size_t undoAt_;
    std::size_t partiesAt_;
    std::vector<Ends> ends_;
    qint64 idCounter_;
    bool done_ = false;
};

}  // namespace zv
