// The checkout: the counter's sale with its trade-in and wallet payment as one operation. The
// form's rules come first, then the trade-in's and the sale's own; whichever refuses, nothing of
// the three is left, and when all pass they are committed together, once.

#include "data/amount_text.h"
#include "data/app_store.h"
#include "data/cart.h"
#include "data/store_errors.h"
#include "data/store_inside.h"

namespace zv {

namespace {
// Sums of typed amounts may differ from their parts in the last bit; equality must pass.
constexpr double kEps = 1e-9;
}  // namespace

std::optional<QString> checkoutRefusal(const AppStore& store, Cart& cart, const CheckoutRequest& r) {
    return inside(store)._checkoutRefusal(cart, r);
}

std::optional<QString> StoreEngine::_checkoutRefusal(Cart& cart, const CheckoutRequest& r) const {
    const bool credit = r.mode == CheckoutMode::credit, installments = r.mode == CheckoutMode::installments;
    const CheckoutAmounts a = cart.amounts(r);
    const auto& customer = r.customer;
    if (a.discount < 0 || a.discount > a.subtotal + kEps) return QStringLiteral("قيمة الخصم غير صحيحة");
    if (credit && !customer) return QStringLiteral("اختر العميل للبيع الآجل");
    if (installments && !customer) return QStringLiteral("اختر العميل (التقسيط لازم يكون على عميل متسجل)");
    if (installments && a.financed <= kEps)
        return QStringLiteral("المقدم مغطي الفاتورة كلها — مفيش حاجة تتقسّط");
    if (installments && r.guarantor.name.trimmed().isEmpty()) return QStringLiteral("اكتب اسم الكفيل");
    if (a.tradeValue > a.net + kEps) return QStringLiteral("قيمة الاستبدال أكبر من الفاتورة");
    // In cash mode paid is what is left after the trade-in, and may come out a hair below 0.
    if (a.paid < -kEps || a.paid + a.tradeValue > a.net + kEps)
        return QStringLiteral("المبلغ المدفوع غير صحيح");
    if (!installments && customer && customer->creditLimit > 0 &&
        customer->balance + (a.net - a.paid - a.tradeValue) > customer->creditLimit + kEps)
        return QStringLiteral("تجاوز حد الائتمان للعميل (") + amountText(customer->creditLimit) +
               QStringLiteral(" ج.م)");
    return checkSerials(cart.lines_, true, currentStore());
}

std::shared_ptr<Invoice> StoreEngine::checkout(Cart& cart, const CheckoutRequest& r) {
    if (auto refused = _checkoutRefusal(cart, r)) throw SerialError(*refused);
    const CheckoutAmounts a = cart.amounts(r);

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
        opt.discount = a.discount;
        opt.customerIdNo = r.customerIdNo;
        opt.tradeIn = trade;
        inv = saveInstallmentSale(r.customer, r.firstDue, r.guarantor, cart.lines_, r.months, a.handedIn,
                                  r.lateFee, r.markupPercent, opt)
                  .first;
    } else {
        SaleOptions opt;
        opt.customer = r.customer;
        opt.discount = a.discount;
        opt.tradeIn = trade;
        inv = saveSale(cart.lines_, a.handedIn, opt);
    }
    if (r.wallet && a.paid > kEps) moveSalePaymentToWallet(*inv, *r.wallet, a.paid);
    txn.commit();
    return inv;
}

}  // namespace zv
