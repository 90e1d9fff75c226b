#pragma once

// The sales figures of the invoices grouped by calendar day, so that the figures of a period cost
// the days it covers rather than a pass over every invoice line. Invoices never change once made
// and the store only ever puts new ones in front of its list, so the digest takes in the new ones
// as they come; any other change of the list (a load, a restore) makes it start again.

#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/store_data.h"
#include "platform/date_time.h"

namespace zv {

// Where a line stands in the invoice list, newest invoice first and its lines in order: the
// larger key comes first in the list.
struct ListKey {
    qint64 invoice = 0;  // grows with every invoice put in front
    int line = 0;        // minus the line's index
    friend auto operator<=>(const ListKey&, const ListKey&) = default;
};

// Quantity and value (quantity times price) sold under one key, and where it first appears.
struct SoldSum {
    double qty = 0;
    double value = 0;
    ListKey first;
};

struct SalesSums {
    double sales = 0;      // the sale invoices' totals, returns included
    double cogs = 0;       // their cost of goods
    double purchases = 0;  // the purchase invoices' totals
    qint64 saleCount = 0;  // sale invoices, returns included
};

class SalesDigest {
  public:
    // Takes in the invoices put in front since the last call, or starts again.
    void sync(const RecordList<Invoice>& invoices);

    // Figures of the invoices dated in [start, end); an absent bound does not limit.
    SalesSums sums(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const;
    // Sold quantity and value of the sale lines per product id and per line name.
    QHash<QString, SoldSum> byProduct(const std::optional<DateTime>& start) const;
    QHash<QString, SoldSum> byName(const std::optional<DateTime>& start) const;
    // The sales total of the invoices of that date, those before `notBefore` left out.
    double salesOn(const QDate& day, const std::optional<DateTime>& notBefore = std::nullopt) const;

  private:
    struct Day {
        SalesSums sums;
        QHash<QString, SoldSum> byProduct;
        QHash<QString, SoldSum> byName;
        std::vector<std::pair<std::shared_ptr<Invoice>, qint64>> invoices;  // with their list keys
    };
    void add(const std::shared_ptr<Invoice>& inv, qint64 key);
    // Every day that may hold an invoice of the range, each with whether the range covers it whole.
    template <class Fn>
    void forDays(const std::optional<DateTime>& start, const std::optional<DateTime>& end, Fn fn) const;
    QHash<QString, SoldSum> sold(const std::optional<DateTime>& start, bool byName) const;

    std::map<qint64, Day> days_;  // by Julian day
    Day all_;
    std::size_t known_ = 0;
    // Held, so that no other invoice can take their place unseen.
    std::shared_ptr<Invoice> newest_;
    std::shared_ptr<Invoice> oldest_;
    qint64 nextKey_ = 1;
};

}  // namespace zv
