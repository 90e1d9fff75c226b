#include "data/store_transaction.h"

#include <QSet>
#include <algorithm>

#include "data/store_engine.h"
#include "data/store_lists.h"

namespace zv {

StoreTransaction::StoreTransaction(StoreEngine& store)
    : store_(store), outer_(store.transaction_), idCounter_(store.idCounter) {
    if (!outer_) own_ = std::make_unique<Journal>();
    journal_ = outer_ ? outer_->journal_ : own_.get();
    undoAt_ = journal_->undo.size();
    partiesAt_ = journal_->parties.size();
    ends_.reserve(kListCount);
    forEachList(store_, [this](const auto& list) {
        ends_.push_back(
            {list.size(), list.empty() ? nullptr : list.front(), list.empty() ? nullptr : list.back()});
    });
    store_.transaction_ = this;
}

StoreTransaction::~StoreTransaction() {
    if (!done_) rollback();
    store_.transaction_ = outer_;
}

void StoreTransaction::commit() {
    if (done_) return;
    done_ = true;
    if (outer_) return;
    // Closed before the commit, so that the commit is the store's own and not joined again.
    store_.transaction_ = nullptr;
    if (journal_->whole)
        store_._commit();
    else
        store_._commit(journal_->changes);
}

void StoreTransaction::rollback() {
    done_ = true;
    auto& undo = journal_->undo;
    const bool restored = undo.size() > undoAt_;
    while (undo.size() > undoAt_) {
        undo.back()();
        undo.pop_back();
    }
    // Records put in front of a list come before its old front; those put at its back after its
    // old back.
    std::size_t i = 0;
    forEachList(store_, [&](auto& list) {
        const Ends& e = ends_[i++];
        if (e.size == 0) {
            list.clear();
            return;
        }
        const auto front =
            std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == e.front.get(); });
        // Its old front gone means a change inside the list without keepList: then nothing is
        // taken out rather than records that were there before.
        if (front == list.end()) return;
        list.erase(list.begin(), front);
        if (list.size() > e.size) list.resize(e.size);
    });
    store_.idCounter = idCounter_;
    store_.productIds_.forget();

    // A party's settlements follow from its invoices and moves, which are back as they were.
    auto& parties = journal_->parties;
    if (parties.size() > partiesAt_) {
        QSet<const Party*> edited(parties.begin() + long(partiesAt_), parties.end());
        parties.resize(partiesAt_);
        for (const auto* list : {&store_.customers, &store_.suppliers})
            for (const auto& p : *list)
                if (edited.contains(p.get())) store_._allocate(*p);
    }
    if (restored) store_._forgetSums();
    // What this transaction named is given back too; the outer one keeps its own names.
    if (!outer_) journal_->changes = Changes{};
}

}  // namespace zv
