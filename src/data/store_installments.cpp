// Installment sales: an ordinary sale invoice to a customer plus a contract that spreads the
// financed part, with its markup, over monthly installments; payments, late fees and the list of
// what falls due.

#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "data/money.h"
#include "data/store_engine.h"
#include "data/store_errors.h"

namespace zv {

const QString StoreEngine::kMarkupProductId = QStringLiteral("__installment_markup__");

std::pair<std::shared_ptr<Invoice>, std::shared_ptr<InstallmentPlan>> StoreEngine::saveInstallmentSale(
    const std::shared_ptr<const Party>& given, const DateTime& firstDue, const Guarantor& guarantor,
    const std::vector<Line>& lines, int months, double downPayment, double lateFee, double markupPercent,
    const InstallmentSaleOptions& opt) {
    const std::shared_ptr<Party> customer = _own(given);
    if (!customer) throw std::invalid_argument("saveInstallmentSale needs a customer");
    double goods = 0;
    for (const Line& l : lines) goods += l.qty * l.price;
    if (months < 1) throw SerialError(QStringLiteral("عدد الأقساط لازم يكون 1 على الأقل."));
    const double net = goods - opt.discount;
    if (downPayment < 0 || !(downPayment < net))
        throw SerialError(QStringLiteral("المقدم لازم يكون أقل من تمن البضاعة."));

    // A negative percent would leave the schedule short of what the customer is charged.
    const double percent = std::max(0.0, markupPercent);
    const double markup = round2((net - downPayment) * percent / 100);
    std::vector<Line> saleLines;
    saleLines.reserve(lines.size() + 1);
    for (const Line& l : lines) saleLines.push_back(l.copy());
    if (markup > 0)
        saleLines.emplace_back(kMarkupProductId,
                               QStringLiteral("زيادة التقسيط (") + _g(percent) + QStringLiteral("% على ") +
                                   QString::number(months) + QStringLiteral(" شهر)"),
                               1, markup, 0);

    // The sale decides every serial rule and throws before changing anything; the plan below
    // cannot fail, so invoice and plan are committed together, once.
    SaleOptions sale;
    sale.customer = customer;
    sale.date = opt.date;
    sale.discount = opt.discount;
    sale.tradeIn = opt.tradeIn;
    const qint64 planNumber = _nextPlanNumber();  // refused here, before the sale, if none is left
    StoreTransaction txn(*this);
    auto invoice = _recordSale(saleLines, downPayment, sale, &txn.changes());

    auto plan = std::make_shared<InstallmentPlan>();
    plan->id = newId();
    plan->number = planNumber;
    plan->createdAt = invoice->date;
    plan->customerId = customer->id;
    plan->invoiceId = invoice->id;
    plan->customerIdNo = opt.customerIdNo.trimmed();
    plan->goodsTotal = net;
    plan->downPayment = downPayment;
    plan->markupPercent = percent;
    plan->lateFee = lateFee;
    plan->guarantor = guarantor;
    plan->schedule = buildSchedule(firstDue, months, net - downPayment + markup);
    plans.insert(plans.begin(), plan);
    txn.commit();  // the plan is first in its list
    return {invoice, plan};
}

void StoreEngine::payInstallments(const InstallmentPlan& given, double amount, std::optional<DateTime> date) {
    InstallmentPlan& plan = _own(given);
    const auto customer = partyById(plan.customerId);
    if (!customer || !(amount > 0)) return;
    const DateTime when = date ? *date : clock().now();
    const double capped = std::min(amount, plan.remaining());

    double left = capped;
    QStringList completed;
    for (Installment& i : plan.schedule) {
        if (!(left > kDueEps)) break;
        if (i.isPaid()) continue;
        const double take = std::min(left, i.amount - i.paid);
        i.paid += take;
        left -= take;
        if (i.isPaid()) {
            i.paidAt = when;
            completed << QString::number(i.index);
        }
    }

    // A closed plan takes nothing; a receipt of 0 would only clutter the statement.
    const double applied = capped - left;
    if (!(applied > 0)) return;

    QString note = QStringLiteral("تحصيل أقساط ") + plan.code();
    if (!completed.isEmpty())
        note += QStringLiteral(" (قسط ") + completed.join(QStringLiteral("، ")) + QStringLiteral(")");
    note += QStringLiteral(" — ") + customer->name;
    Changes changes;
    changes.add(plan);
    _settle(*customer, applied, when, note, changes);
}

void StoreEngine::collectLateFee(const InstallmentPlan& given, double amount) {
    InstallmentPlan& plan = _own(given);
    if (!(amount > 0)) return;
    plan.lateFeesCollected += amount;
    auto move = std::make_shared<CashMove>();
    move->id = newId();
    move->date = clock().now();
    move->kind = QStringLiteral("late_fee");
    move->note = QStringLiteral("غرامة تأخير ") + plan.code();
    move->amount = amount;
    move->partyId = plan.customerId;
    cash.insert(cash.begin(), move);
    _commit(Changes{}.add(plan));
}

std::vector<DueInstallment> StoreEngine::dueInstallments() const {
    // Everything due before the fourth calendar day from today. Dues are wall-clock midnights, so
    // the test is on the calendar date: a daylight-saving night neither widens nor narrows it.
    const QDate limit = clock().now().date().addDays(4);
    std::vector<DueInstallment> out;
    for (const auto& plan : plans)
        for (const Installment& i : plan->schedule)
            if (!i.isPaid() && i.due < DateTime(limit, 0)) out.emplace_back(plan, &i);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second->due < b.second->due; });
    return out;
}

}  // namespace zv
