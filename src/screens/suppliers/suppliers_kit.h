#pragma once

// What the suppliers' hub and its reports share: which purchase invoices are still open, the
// cash payment to a supplier, and rows made once and refilled on every store notification.

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "data/invoice.h"
#include "screens/app_context.h"

class QLabel;

namespace zv {

class AppStore;
class Invoice;
class Party;
class StoreChange;

// A change the suppliers' screens show: a supplier, a purchase invoice or a payment.
bool showsSupplierAccounts(const StoreChange& change);

// Above 0.01 once the binary noise is rounded away (100.01 - 100 is one cent, not more).
bool aboveCent(double amount);

// The supplier's invoices other than sales with more than 0.01 left, oldest first.
std::vector<std::shared_ptr<const Invoice>> openInvoicesOf(const AppStore& store, const Party& supplier);

// The cash payment to a supplier: asks the amount (the balance when it is above zero), refuses
// more than the cash box holds, records it and tells where it went.
QCoro::Task<> payDialog(QWidget* screen, AppContext& ctx, std::shared_ptr<const Party> supplier);

void pushScreen(QWidget* from, QWidget* screen);
QLabel* kitLabel(QWidget* parent, const char* name, const QFont& font, const QColor& color = {});
// A supplier's amount with its side: "له 500 ج.م" (owed to it, zero included), "سلفة 200 ج.م".
QString sidedAmount(double amount);

// Rows of one kind in a layout, made as they are first needed and hidden when not: a refresh
// fills them in place instead of deleting and making them again.
template <class Row>
class RowPool {
  public:
    RowPool(QVBoxLayout* layout, std::function<Row*()> make) : layout_(layout), make_(std::move(make)) {}
    // Shows the first `count` rows (making any missing) and hides the rest.
    void resize(size_t count) {
        while (rows_.size() < count) {
            rows_.push_back(make_());
            layout_->addWidget(rows_.back());
        }
        for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->setVisible(i < count);
        shown_ = count;
    }
    Row* at(size_t i) const { return rows_[i]; }
    size_t size() const { return shown_; }

  private:
    QVBoxLayout* layout_;
    std::function<Row*()> make_;
    std::vector<Row*> rows_;
    size_t shown_ = 0;
};

}  // namespace zv
