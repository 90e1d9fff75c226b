#pragma once

// The records of each party in one of the store's lists (its invoices, its cash moves), kept from one
// read to the next, so that a party's account, statement and allocation cost what that party's own
// records cost rather than a walk over the whole list.
//
// It stays right the way the kept sums do (list_sum.h): records put in front of the list are added;
// the records named by the commits since are looked at again, and after a commit that named nothing
// every record is; any other change of the list (a record taken out or put at its back, a load, a
// restore) makes it index the whole list again. It may take in a long list by steps, oldest records
// first: until it knows them all, the records in front of those it knows are walked for a party.

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "data/cash_move.h"
#include "data/invoice.h"
#include "data/record_list.h"
#include "data/store_texts.h"

namespace zv {

// `KindOf` tells which of the two kinds an account is made of a record is (0 or 1), or -1 for one
// that belongs to no account (a walk-in sale, an expense).
template <class T, int (*KindOf)(const T&)>
class PartyIndex {
  public:
    using List = RecordList<T>;

    // Brings what the index knows up to date with the list, then takes in at most `most` of the records
    // it does not know yet, oldest first: a large list is indexed a few records at a time, each time
    // following the changes since. True once it knows the whole list. `generation` counts the store's
    // commits; namedSince(g) gives the records named by the commits after g, or no value when any may
    // have changed.
    template <class NamedSince>
    bool step(const List& list, quint64 generation, const NamedSince& namedSince, std::size_t most) {
        const std::size_t n = list.size(), k = known_.size();
        // Still the list it knows, with the records it does not know in front of them? (Those it has
        // yet to take in are, to it, new records put in front of the list.)
        const bool extends = started_ && (k == 0 || (n >= k && list[n - k] == known_.back().record &&
                                                     list.back() == known_.front().record));
        if (!extends) {
            restart(n);
        } else if (k > 0 && generation != at_) {
            // Known record j is list[n - 1 - j]; those in front of them are new.
            if (const std::optional<std::vector<const T*>> named = namedSince(at_)) {
                for (const T* r : *named) {
                    const auto it = seqOf_.constFind(r);
                    if (it != seqOf_.constEnd()) look(*it);
                }
            } else {
                for (std::size_t j = 0; j < k; ++j) {
                    if (list[n - 1 - j] != known_[j].record) {
                        restart(n);
                        break;
                    }
                    look(quint32(j));
                }
            }
        }
        at_ = generation;
        // Oldest of the new ones first, so that every party's records stay in list order.
        const std::size_t left = n - known_.size(), taken = std::min(left, most);
        for (std::size_t i = left; i-- > left - taken;) add(list[i]);
        return taken == left;
    }

    // The whole list indexed at once.
    template <class NamedSince>
    void sync(const List& list, quint64 generation, const NamedSince& namedSince) {
        step(list, generation, namedSince, list.size());
    }

    // The party's records of the kind, oldest first (the list's order read from its back): those the
    // index knows, then those in front of them it has yet to take in, found by a walk over these alone.
    // Right after a step on the same list.
    std::vector<T*> of(const List& list, const QString& partyId, int kind) const {
        std::vector<T*> out;
        if (const int party = partyNo_.value(partyId, -1); party >= 0) {
            const std::vector<quint32>& seqs = buckets_[std::size_t(party)][std::size_t(kind)];
            out.reserve(seqs.size());
            for (const quint32 s : seqs) out.push_back(known_[s].record.get());
        }
        for (std::size_t i = list.size() - std::min(list.size(), known_.size()); i-- > 0;) {
            T& r = *list[i];
            if (r.partyId && KindOf(r) == kind && *r.partyId == partyId) out.push_back(&r);
        }
        return out;
    }

  private:
    struct Key {
        int party = -1;  // -1: in no account
        int kind = -1;
        bool operator==(const Key&) const = default;
    };
    struct Known {
        // Held, so that no other record can take a known one's place unseen.
        std::shared_ptr<T> record;
        Key key;
    };

    // Room for the whole list at once: growing by steps would copy and rehash all it knows, in one go.
    void restart(std::size_t size) {
        known_.clear();
        known_.reserve(size);
        seqOf_.clear();
        seqOf_.reserve(qsizetype(size));
        partyNo_.clear();
        buckets_.clear();
        started_ = true;
    }

    Key keyOf(const T& r) {
        const int kind = KindOf(r);
        if (kind < 0 || !r.partyId) return {};
        auto it = partyNo_.constFind(*r.partyId);
        if (it == partyNo_.constEnd()) {
            it = partyNo_.insert(*r.partyId, int(buckets_.size()));
            buckets_.emplace_back();
        }
        return {*it, kind};
    }

    std::vector<quint32>& bucket(const Key& key) {
        return buckets_[std::size_t(key.party)][std::size_t(key.kind)];
    }

    void add(const std::shared_ptr<T>& r) {
        const auto seq = quint32(known_.size());
        const Key key = keyOf(*r);
        known_.push_back({r, key});
        seqOf_.insert(r.get(), seq);
        if (key.party >= 0) bucket(key).push_back(seq);  // the newest, so last
    }

    // Known record `seq` may have changed its party or kind in place.
    void look(quint32 seq) {
        Known& k = known_[seq];
        const Key key = keyOf(*k.record);
        if (key == k.key) return;
        if (k.key.party >= 0) {
            std::vector<quint32>& from = bucket(k.key);
            from.erase(std::lower_bound(from.begin(), from.end(), seq));
        }
        if (key.party >= 0) {
            std::vector<quint32>& to = bucket(key);
            to.insert(std::lower_bound(to.begin(), to.end(), seq), seq);
        }
        k.key = key;
    }

    std::vector<Known> known_;  // oldest first
    QHash<const T*, quint32> seqOf_;
    QHash<QString, int> partyNo_;
    // By party number, then kind: the known records' places, in list order read from the back.
    std::vector<std::array<std::vector<quint32>, 2>> buckets_;
    quint64 at_ = 0;
    bool started_ = false;
};

// A customer's account is made of kind 0 (its "sale" invoices, its "receipt" moves), a supplier's of
// kind 1 (its "purchase" invoices, its "payment" moves).
inline int invoiceAccountKind(const Invoice& inv) {
    return inv.type == kSale ? 0 : inv.type == kPurchase ? 1 : -1;
}
inline int cashAccountKind(const CashMove& m) {
    return m.kind == u"receipt" ? 0 : m.kind == u"payment" ? 1 : -1;
}

}  // namespace zv
