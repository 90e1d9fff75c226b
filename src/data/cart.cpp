/*
 * Keeps a sale's lines and works out what they cost. The counter's edits find a line by product id
 * and create it when there is none, while the checkout's edits go by its position in `lines_`,
 * which shifts when an earlier line is erased. Prices are copied into a line when it is made, so a
 * later change of level or customer has to walk the lines again. Totals aren't stored: `amounts`
 * adds the lines up anew on each call and splits the net by the request's terms.
 */
#include "data/cart.h"

#include <algorithm>

#include "data/amount_text.h"
#include "data/app_store.h"
#include "data/money.h"
#include "data/product.h"

namespace zv {

double Cart::subtotal() const {
    double s = 0;
    for (const Line& l : lines_) s += l.qty * l.price;
    return s;
}

double Cart::qtyOf(const QString& productId) const {
    for (const Line& l : lines_)
        if (l.productId == productId) return l.qty;
    return 0;
}

std::vector<QString> Cart::serialsOf(const QString& productId) const {
    for (const Line& l : lines_)
        if (l.productId == productId) return l.serials;
    return {};
}

Line* Cart::lineOf(const QString& productId) {
    for (Line& l : lines_)
        if (l.productId == productId) return &l;
    return nullptr;
}

double Cart::levelPrice(const Product& product, int level) {
    switch (level) {
        case 2:
            return product.wholesalePrice;
        case 3:
            return product.price3;
        default:
            return product.price;
    }
}

std::optional<QString> Cart::shortOf(const Product& product, double available) {
    return QStringLiteral("المتوفر من ") + product.name + QStringLiteral(": ") + amountText(available) +
           QStringLiteral(" فقط");
}

std::optional<QString> Cart::add(const Product& product, const AppStore& store) {
    const QString storeId = store.currentStore();
    Line* line = lineOf(product.id);
    const double available = product.qtyIn(storeId);
    // The unit being added counts too: with 3 in stock, a line of 2 may grow to 3, but a line of 3
    // would become 4 and is refused. The check comes before either branch changes `lines_`, so a
    // refusal leaves the cart as it was.
    if ((line ? line->qty : 0) + 1 > available) {
        if (available <= 0 && storeId != QLatin1String(AppStore::kMainStore))
            return QStringLiteral("مخزنك مافيهوش ") + product.name +
                   QStringLiteral(" — اطلب إذن تحميل من المخزن الرئيسي");
        return shortOf(product, available);
    }
    if (line)
        line->qty += 1;
    else
        lines_.emplace_back(product.id, product.name, 1, levelPrice(product, level_), product.cost);
    return std::nullopt;
}

void Cart::setDevices(const Product& product, std::vector<QString> serials) {
    if (Line* line = lineOf(product.id)) {
        if (serials.empty()) {
            std::erase_if(lines_, [&](const Line& l) { return l.productId == product.id; });
        } else {
            // Counted before the move below, after which the size of `serials` can't be relied on.
            // A serialised line's quantity is its number of devices.
            line->qty = double(serials.size());
            line->serials = std::move(serials);
        }
    } else if (!serials.empty()) {
        const double n = double(serials.size());
        lines_.emplace_back(product.id, product.name, n, levelPrice(product, level_), product.cost,
                            std::move(serials));
    }
}

void Cart::setLevel(int level, const AppStore& store) {
    level_ = level;
    // A line whose product isn't found keeps its old price, though `level_` has changed.
    for (Line& l : lines_)
        if (auto p = store.productById(l.productId)) l.price = levelPrice(*p, level_);
}

void Cart::remove(std::size_t index) {
    if (index < lines_.size()) lines_.erase(lines_.begin() + long(index));
}

CartEdit Cart::changeQty(std::size_t index, int delta, const AppStore& store) {
    if (index >= lines_.size()) return {};
    Line& line = lines_[index];
    const auto product = store.productById(line.productId);
    // A line whose product is gone is treated as unserialised, so it can still be lowered or
    // removed.
    if (!product || !product->serialized) {
        const double n = line.qty + delta;
        // Written as a negation so that a NaN also removes the line. A quantity of 1 with a delta
        // of -1 gives 0, and the line goes.
        if (!(n > 0)) {
            remove(index);
            return {std::nullopt, true};
        }
        // Lowering skips the stock check: with 2 in stock, a line of 5 may go down to 4.
        if (product && delta > 0) {
            const double available = product->qtyIn(store.currentStore());
            if (n > available) return {shortOf(*product, available)};
        }
        line.qty = n;
        return {QString()};
    }
    if (delta > 0)
        return {QStringLiteral("لإضافة جهاز تاني من ") + product->name +
                QStringLiteral(" اقفل الشاشة دي ودوس على الصنف واختار الـIMEI")};
    if (!line.serials.empty()) line.serials.pop_back();
    line.qty = double(line.serials.size());
    // Kept before `remove`, which erases the element `line` refers to; the reference must not be
    // read after that.
    const bool gone = line.serials.empty();
    if (gone) remove(index);
    return {QString(), gone};
}

CartEdit Cart::setPrice(std::size_t index, double price, bool allowBelowCost) {
    if (index >= lines_.size() || !(price > 0)) return {};
    Line& line = lines_[index];
    // A price equal to the cost passes: at a cost of 100, 100 is taken and 99 refused.
    if (!allowBelowCost && price < line.cost) return {QStringLiteral("غير مسموح بالبيع بأقل من التكلفة")};
    line.price = price;
    return {QString()};
}

int Cart::applyCustomerPrices(const QString& customerId, const AppStore& store) {
    int count = 0;
    for (Line& l : lines_) {
        std::optional<double> last;
        // Without a customer `last` stays empty, so the lines fall back to their level price,
        // which also undoes the prices of a customer chosen earlier.
        if (!customerId.isEmpty()) last = store.lastPrice(customerId, l.productId);
        if (last) {
            l.price = *last;
            ++count;
        } else if (auto p = store.productById(l.productId)) {
            l.price = levelPrice(*p, level_);
        }
    }
    return count;
}

CheckoutAmounts Cart::amounts(const CheckoutRequest& r) const {
    CheckoutAmounts a;
    a.subtotal = subtotal();
    a.discount = r.discount;
    a.net = a.subtotal - a.discount;
    a.tradeValue = r.tradeValue();
    // With a net of 900 and a trade-in of 200, a cash sale has 700 paid and 900 handed in, and
    // `financed` stays 0, so the markup is 0 too. On other terms with 300 paid, 400 is financed
    // and 500 handed in; 10 percent then makes a markup of 40.
    if (r.cash()) {
        a.paid = a.net - a.tradeValue;
        a.handedIn = a.net;  // the net itself, not the net rebuilt from its parts
    } else {
        a.paid = r.paid;
        a.financed = a.net - a.paid - a.tradeValue;
        a.handedIn = a.paid + a.tradeValue;
    }
    // The plan takes a negative percent as none; the preview says what the plan will hold.
    a.markup = round2(a.financed * std::max(0.0, r.markupPercent) / 100);
    return a;
}

}  // namespace zv
