// The checkout: the counter's sale with its trade-in and wallet payment as one operation. The
// form's rules come first, then the trade-in's and the sale's own; whichever refuses, nothing of
// the three is left, and when all pass they are committed together, once.

#include "data/amount_text.h"
#include "data/app_store.h"
#include "data/store_errors.h"
#include "data/store_inside.h"

namespace zv {

namespace {
// Sums of typed amounts may differ from their parts in the last bit; equality must pass.
constexpr double kEps = 1e-9;
}  // namespace

double CheckoutRequest::subtotal(const std::vector<Line>& cart) const {
    double s = 0;
    for (const Line& l : cart) s += l.qty * l.price;
    return s;
}

double CheckoutRequest::paidOf(const std::vector<Line>& cart) const {
    if (cash()) return subtotal(cart) - discount - tradeValue();
    return paid;
}

double CheckoutRequest::financedOf(const std::vector<Line>& cart) const {
    if (cash()) return 0;
    return subtotal(cart) - discount - paidOf(cart) - tradeValue();
}

namespace {
std::optional<QString> refusal(const StoreEngine& store, std::vector<Line>& cart, const CheckoutRequest& r) {
    const bool credit = r.mode == CheckoutMode::credit, installments = r.mode == CheckoutMode::installments;
    const double sub = r.subtotal(cart), disc = r.discount, netV = sub - disc, tradeV = r.tradeValue(),
                 paidV = r.paidOf(cart);
    const auto& customer = r.customer;
    if (disc < 0 || disc > sub + kEps) return QStringLiteral("قيمة الخصم غير صحيحة");
    if (credit && !customer) return QStringLiteral("اختر العميل للبيع الآجل");
    if (installments && !customer) return QStringLiteral("اختر العميل (التقسيط لازم يكون على عميل متسجل)");
    if (installments && r.financedOf(cart) <= kEps)
        return QStringLiteral("المقدم مغطي الفاتورة كلها — مفيش حاجة تتقسّط");
    if (installments && r.guarantor.name.trimmed().isEmpty()) return QStringLiteral("اكتب اسم الكفيل");
    if (tradeV > netV + kEps) return QStringLiteral("قيمة الاستبدال أكبر من الفاتورة");
    // In cash mode paid is what is left after the trade-in, and may come out a hair below 0.
    if (paidV < -kEps || paidV + tradeV > netV + kEps) return QStringLiteral("المبلغ المدفوع غير صحيح");
    if (!installments && customer && customer->creditLimit > 0 &&
        customer->balance + (netV - paidV - tradeV) > customer->creditLimit + kEps)
        return QStringLiteral("تجاوز حد الائتمان للعميل (") + amountText(customer->creditLimit) +
               QStringLiteral(" ج.م)");
    return store.checkSerials(cart, true, store.currentStore());
}
}  // namespace

std::optional<QString> checkoutRefusal(const AppStore& store, std::vector<Line>& cart,
                                       const CheckoutRequest& r) {
    return refusal(inside(store), cart, r);
}

std::shared_ptr<Invoice> StoreEngine::checkout(std::vector<Line>& cart, const CheckoutRequest& r) {
    if (auto refused = refusal(*this, cart, r)) throw SerialError(*refused);
    const double disc = r.discount, tradeV = r.tradeValue(), paidV = r.paidOf(cart);

    StoreTransaction txn(*this);
    std::shared_ptr<UsedBuy> trade;
    if (r.tradeIn) {
        UsedPurchase in = *r.tradeIn;
        in.payFromCash = false;  // the sale deducts its price
        trade = saveUsedPurchase(in);
    }
    std::shared_ptr<Invoice> inv;
    if (r.mode == CheckoutMode::installments) {
        InstallmentSaleOptions opt;
        opt.discount = disc;
        opt.customerIdNo = r.customerIdNo;
        opt.tradeIn = trade;
        inv = saveInstallmentSale(r.customer, r.firstDue, r.guarantor, cart, r.months, paidV + tradeV,
                                  r.lateFee, r.markupPercent, opt)
                  .first;
    } else {
        SaleOptions opt;
        opt.customer = r.customer;
        opt.discount = disc;
        opt.tradeIn = trade;
        // A cash sale hands in the net itself, not the net rebuilt from its parts.
        const double paid = r.cash() ? r.subtotal(cart) - disc : paidV + tradeV;
        inv = saveSale(cart, paid, opt);
    }
    if (r.wallet && paidV > kEps) moveSalePaymentToWallet(*inv, *r.wallet, paidV);
    txn.commit();
    return inv;
}

}  // namespace zv
