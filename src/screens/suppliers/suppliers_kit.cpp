/*
 * Holds the rules and small helpers the supplier screens share: which store changes matter, which
 * invoices count as open, how a cash payment runs and how labels and amounts are made. The payment
 * asks for an amount, checks it against the cash box, and only then writes to the store and
 * reports the allocations.
 */
#include "screens/suppliers/suppliers_kit.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "data/app_store.h"
#include "data/money.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/views.h"

namespace zv {

bool showsSupplierAccounts(const StoreChange& change) {
    return change.touches<Party, Invoice, CashMove>();
}

bool aboveCent(double amount) {
    return round4(amount) > kMoneyEps;
}

std::vector<std::shared_ptr<const Invoice>> openInvoicesOf(const AppStore& store, const Party& supplier) {
    std::vector<std::shared_ptr<const Invoice>> out;
    for (const auto& inv : store.invoices)
        if (inv->partyId == supplier.id && !inv->isSale() && aboveCent(invoiceRemaining(*inv)))
            out.push_back(inv);
    // The list is newest first; from its back equal dates keep the order they were made in.
    std::reverse(out.begin(), out.end());
    // Stability matters: for equal dates a plain sort could undo the order the reverse has just
    // restored.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->date < b->date; });
    return out;
}

QCoro::Task<> payDialog(QWidget* screen, AppContext& ctx, std::shared_ptr<const Party> supplier) {
    QPointer<QWidget> self(screen);
    std::optional<double> start;
    // With a zero balance or an advance there is nothing to suggest, so no starting amount is
    // given.
    if (supplier->balance > 0) start = supplier->balance;
    const QString title = QStringLiteral("سداد نقدي للمورد ") + supplier->name;
    const QString label = QStringLiteral("المبلغ");
    const auto amount = co_await askAmount(screen, title, start, label);
    // Stops if the screen was closed or hidden, the dialog was cancelled, or the amount is zero or
    // negative; written as a negated comparison, it rejects NaN too.
    if (!self || !self->isVisible() || !amount || !(*amount > 0)) co_return;
    AppStore& store = ctx.store;
    // Read after the dialog, so cash spent while it was open is taken into account.
    const double cash = store.cashBalance();
    if (*amount > cash + kDueEps) {
        toast(screen, QStringLiteral("رصيد الصندوق غير كافٍ (") + money(cash) + u')', true);
        co_return;
    }
    const auto move = store.settle(*supplier, *amount);
    QStringList parts;
    for (const auto& [label, part] : move->allocations) parts << label + QStringLiteral(": ") + money(part);
    if (self) toast(screen, QStringLiteral("تم السداد — اتوزّع على: ") + parts.join(QStringLiteral(" • ")));
}

// Screens arrive here without a parent, so with no navigator to receive one it is deleted. Callers
// must not use the pointer afterwards.
void pushScreen(QWidget* from, QWidget* screen) {
    if (auto* nav = Navigator::of(from))
        nav->push(screen);
    else
        delete screen;
}

QLabel* kitLabel(QWidget* parent, const char* name, const QFont& font, const QColor& color) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    // The default colour is invalid and sets no sheet, leaving the label to inherit its colour.
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}

QString sidedAmount(double amount) {
    return (amount >= 0 ? QStringLiteral("له") : QStringLiteral("سلفة")) + u' ' + money(std::fabs(amount));
}

}  // namespace zv
