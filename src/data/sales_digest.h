#pragma once

// The sales figures of the invoices grouped by calendar day, so that the figures of a period cost
// the days it covers rather than a pass over every invoice line. The store puts new invoices in
// front of its list, so the digest takes in the new ones as they come. After a commit it also
// checks the invoices that may have changed in place (those the commit named, or every one when it
// named nothing) against a fingerprint of what the figures read, so that an invoice changed in
// place moves its day's figures; a list that changed otherwise (an invoice taken out, a load, a
// restore) makes it start again.
//
// Product ids and line names are numbered as they first come, so that summing a period adds
// numbers into arrays rather than looking texts up.

#include <QHash>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/store_data.h"
#include "platform/date_time.h"

namespace zv {

// Where a line stands in the invoice list, newest invoice first and its lines in order: the
// larger key comes first in the list.
struct ListKey {
    qint64 invoice = 0;  // grows with every invoice put in front; 0 for none
    int line = 0;        // minus the line's index
    friend auto operator<=>(const ListKey&, const ListKey&) = default;
};

// Quantity and value (quantity times price) sold under one key, and where it first appears.
struct SoldSum {
    double qty = 0;
    double value = 0;
    ListKey first;
    bool sold() const { return first.invoice > 0; }  // some line of the range had the key
};

struct SalesSums {
    double sales = 0;      // the sale invoices' totals, returns included
    double cogs = 0;       // their cost of goods
    double purchases = 0;  // the purchase invoices' totals
    qint64 saleCount = 0;  // sale invoices, returns included
};

class SalesDigest {
  public:
    // Takes in the invoices put in front since the last call, and looks again at those that may
    // have changed in place since: the ones `changed` names, or every one when it has no value.
    void sync(const RecordList<Invoice>& invoices, const std::optional<std::vector<const Invoice*>>& changed);

    // Figures of the invoices dated in [start, end); an absent bound does not limit.
    SalesSums sums(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const;
    // Sold quantity and value of the sale lines by product number and by line-name number, for
    // every number given so far (`productIds`, `names`); those without a line in the range are
    // not `sold`.
    std::vector<SoldSum> byProduct(const std::optional<DateTime>& start) const;
    std::vector<SoldSum> byName(const std::optional<DateTime>& start) const;
    const std::vector<QString>& productIds() const { return productIds_; }
    const std::vector<QString>& names() const { return names_; }
    int productNumber(const QString& id) const { return productNumbers_.value(id, -1); }
    // How often the digest started again, numbering everything anew.
    quint64 restarts() const { return restarts_; }
    // The sales total of the invoices of that date, those before `notBefore` left out.
    double salesOn(const QDate& day, const std::optional<DateTime>& notBefore = std::nullopt) const;

  private:
    struct LineSold {
        int product;
        int name;
        double qty;
        double value;
        ListKey at;
    };
    struct Entry {
        std::shared_ptr<Invoice> invoice;
        qint64 key;
        std::size_t begin, end;  // its sale lines in the day's `lines`
    };
    struct Day {
        SalesSums sums;
        std::vector<LineSold> lines;
        std::vector<Entry> invoices;  // by key, smallest first
    };
    // An invoice taken in, in the order taken (the list's oldest first).
    struct Known {
        const Invoice* invoice;
        qint64 key;
        qint64 day;
        std::uint64_t print;
    };

    void restart();
    void add(const std::shared_ptr<Invoice>& inv, qint64 key);
    void addTo(Day& day, const std::shared_ptr<Invoice>& inv, qint64 key);
    // Rebuilds the changed invoices' days and then the all-time figures.
    void update(const RecordList<Invoice>& invoices, const std::vector<std::size_t>& changed);
    void rebuildAll();
    void count(const LineSold& l);
    int number(QHash<QString, int>& numbers, std::vector<QString>& keys, std::vector<SoldSum>& all,
               const QString& key);
    // Every day that may hold an invoice of the range, each with whether the range covers it whole.
    template <class Fn>
    void forDays(const std::optional<DateTime>& start, const std::optional<DateTime>& end, Fn fn) const;
    std::vector<SoldSum> sold(const std::optional<DateTime>& start, bool byName) const;

    std::map<qint64, Day> days_;  // by Julian day
    SalesSums allSums_;
    std::vector<SoldSum> allByProduct_, allByName_;
    QHash<QString, int> productNumbers_, nameNumbers_;
    std::vector<QString> productIds_, names_;
    std::vector<Known> known_;
    qint64 nextKey_ = 1;
    quint64 restarts_ = 0;
};

}  // namespace zv
