// Orders: local orders from the customers' ordering screen, and platform orders merged from the
// online link with the main-store stock they take and the invoices and cash moves they make.

#include <stdexcept>

#include "data/store_engine.h"
#include "data/store_errors.h"
#include "data/store_texts.h"

namespace zv {

// A local order is only recorded here, and reaches stock and the books when setOrderStatus
// delivers it through _recordSale. A platform order is merged instead: _mergeExternalOrder finds
// it by source and external id, replaces its contents, moves the main store's stock by what
// changed, and hands it to _externalInvoices for a sale or return invoice. On either path
// invoiceNumber marks an order already invoiced, so repeated calls do not invoice it twice. The
// two underscore methods do not commit; the public ones gather a Changes and commit once for the
// whole operation.
std::shared_ptr<OnlineOrder> StoreEngine::placeOrder(const QString& customerName, const QString& phone,
                                                     const QString& address, const QString& note,
                                                     std::vector<Line> lines) {
    auto o = std::make_shared<OnlineOrder>();
    o->id = newId();
    o->number = _nextOrderNumber();
    o->customerName = customerName;
    o->phone = phone;
    o->address = address;
    o->note = note;
    o->lines = std::move(lines);
    o->date = clock().now();
    orders.insert(orders.begin(), o);
    _commit(Changes{});  // the order is first in its list
    return o;
}

// An ignored delivery and a status that was set both answer with std::nullopt, so the result alone
// does not tell them apart. A refusal leaves the status as it was, because it returns before the
// status is stored.
std::optional<Refusal> StoreEngine::setOrderStatus(const std::shared_ptr<const OnlineOrder>& given,
                                                   const QString& status) {
    const std::shared_ptr<OnlineOrder> order = _own(given);
    Changes changes;
    if (status == OrderStatus::delivered) {
        // Delivered once, or never: a second delivery would record the sale twice.
        if (order->invoiceNumber || order->status == OrderStatus::delivered ||
            order->status == OrderStatus::cancelled)
            return std::nullopt;
        std::vector<Line> sold;
        sold.reserve(order->lines.size());
        for (const auto& l : order->lines) {
            const auto p = productById(l.productId);
            // A product that no longer exists is refused with the same message as a short one,
            // under the name kept in the order's line.
            if (!p || p->stock < l.qty)
                return SerialError(QStringLiteral("المخزون غير كافٍ للصنف: ") + l.name);
            // The sale gets a copy carrying today's cost, so the order's own line stays as the
            // customer placed it.
            Line c = l.copy();
            c.cost = p->cost;
            sold.push_back(std::move(c));
        }
        SaleOptions opt;
        opt.source = QStringLiteral("online");
        opt.storeId = QString::fromLatin1(kMainStore);
        try {
            // The order's whole total counts as paid, so a delivered order leaves no debt. The
            // sale's changes are gathered in the same Changes as the order, for the single commit
            // below.
            const auto inv = _recordSale(sold, order->total(), opt, &changes);
            order->invoiceNumber = inv->number;
        } catch (const SerialError& e) {
            // Copied as a plain Refusal; SerialError adds no members of its own, so message and
            // detail both survive.
            return e;
        }
    }
    order->status = status;
    _commit(changes.add(order));
    return std::nullopt;
}

int StoreEngine::newOrdersCount() const {
    int n = 0;
    for (const auto& o : orders)
        if (o->status == OrderStatus::fresh) ++n;
    return n;
}

// Both parts of the key count: two platforms may use the same external id for different orders. A
// local order without an external id never matches.
std::shared_ptr<OnlineOrder> StoreEngine::externalOrder(const QString& source,
                                                        const QString& externalId) const {
    for (const auto& o : orders)
        if (o->source == source && o->externalId == externalId) return o;
    return nullptr;
}

std::shared_ptr<OnlineOrder> StoreEngine::upsertExternalOrder(const OnlineOrder& incoming,
                                                              bool stockTracked) {
    Changes changes;
    auto o = _mergeExternalOrder(incoming, stockTracked, changes);
    _commit(changes);
    return o;
}

// Stops at the first order that throws and hands the exception back in failure instead of letting
// it out. If the third of five fails, merged holds two orders, which are committed, and the last
// two are not tried.
ExternalImport StoreEngine::upsertExternalOrders(const std::vector<ExternalOrder>& page) {
    ExternalImport done;
    done.merged.reserve(page.size());
    Changes changes;
    try {
        for (const ExternalOrder& e : page)
            done.merged.push_back(_mergeExternalOrder(e.order, e.stockTracked, changes));
    } catch (...) {
        done.failure = std::current_exception();
    }
    if (!done.merged.empty()) _commit(changes);
    return done;
}

// Leaves the commit to its caller, so that a whole page can share one. An order without an
// external id is a caller's mistake and throws before anything is touched.
std::shared_ptr<OnlineOrder> StoreEngine::_mergeExternalOrder(const OnlineOrder& incoming, bool stockTracked,
                                                              Changes& changes) {
    if (!incoming.externalId) throw std::invalid_argument("a platform order needs its external id");
    // The order may need a sale or return invoice below, after it has changed: make sure a number is left.
    (void)_nextNumber(kSale);

    auto o = externalOrder(incoming.source, *incoming.externalId);
    if (!o) {
        o = std::make_shared<OnlineOrder>();
        o->id = newId();
        o->number = _nextOrderNumber();
        o->customerName = incoming.customerName;
        o->phone = incoming.phone;
        o->address = incoming.address;
        o->note = incoming.note;
        o->date = incoming.date;
        o->status = incoming.status;
        o->source = incoming.source;
        o->externalId = incoming.externalId;
        // Fixed when the order is first seen: later merges do not read their stockTracked
        // argument, so an order does not start or stop moving stock halfway.
        o->stockTracked = stockTracked;
        orders.insert(orders.begin(), o);
    }
    // These follow the platform at every merge, for new and known orders alike, while the
    // customer's details and the date keep their first values.
    o->status = incoming.status;
    o->code = incoming.code;
    o->currency = incoming.currency;
    o->paymentStatus = incoming.paymentStatus;
    o->gateway = incoming.gateway;
    o->shipping = incoming.shipping;
    o->discount = incoming.discount;

    // Give back what the old lines took, then take what the new ones ask for.
    changes.add(o);
    const QString main = QString::fromLatin1(kMainStore);
    std::vector<std::shared_ptr<Product>> moved;
    // Must run while the flag and the lines are still those of the previous merge. With 7 in stock
    // and a line going from 3 to 5, stock returns to 10 and then drops to 5.
    if (o->stockApplied)
        for (const auto& l : o->lines)
            if (const auto p = productById(l.productId)) {
                p->addQty(main, l.qty);
                changes.add(p);
                moved.push_back(p);
            }
    o->lines.clear();
    o->lines.reserve(incoming.lines.size());
    for (const auto& l : incoming.lines) o->lines.push_back(l.copy());
    o->stockApplied = o->stockTracked && o->isOpen();
    if (o->stockApplied)
        for (const auto& l : o->lines)
            if (const auto p = productById(l.productId)) {
                p->addQty(main, -l.qty);
                changes.add(p);
                moved.push_back(p);
            }
    _costFromDevices(moved, changes);

    _externalInvoices(*o);  // its invoice and cash move are first in their lists
    return o;
}

// Takes an order through at most two steps: a sale invoice, then a return of it. The invoices are
// built directly and move no stock, since the merge has already done that.
void StoreEngine::_externalInvoices(OnlineOrder& o) {
    if (!o.stockTracked || o.foreignCurrency()) return;
    const QString text = o.invoiceText();
    const QString main = QString::fromLatin1(kMainStore);

    if (!o.invoiceNumber && o.isKept() &&
        (o.status == OrderStatus::delivered || o.paymentStatus == u"paid")) {
        auto inv = std::make_shared<Invoice>();
        inv->lines.reserve(o.lines.size() + 1);
        for (const auto& l : o.lines) {
            Line c = l.copy();
            const auto p = productById(l.productId);
            c.cost = p ? p->cost : 0;
            inv->lines.push_back(std::move(c));
        }
        // Shipping has no product behind it, so it goes in as a line of quantity 1 with no cost.
        if (o.shipping > 0)
            inv->lines.emplace_back(o.source + QStringLiteral(":shipping"), QStringLiteral("مصاريف شحن"), 1.0,
                                    o.shipping, 0.0);
        inv->id = newId();
        inv->number = _nextNumber(kSale);
        inv->type = kSale;
        inv->partyName = o.customerName;
        inv->discount = o.discount;
        inv->paid = inv->total();
        inv->date = clock().now();
        inv->cashier = text;
        inv->source = o.source;
        inv->storeId = main;
        invoices.insert(invoices.begin(), inv);
        // Only cash on delivery passes through the cash box; an order paid another way gets its
        // invoice without a cash move.
        if (o.isCod() && inv->total() > 0) {
            auto move = std::make_shared<CashMove>();
            move->id = newId();
            move->date = inv->date;
            move->amount = inv->total();
            move->kind = kSale;
            move->note = QStringLiteral("فاتورة بيع رقم ") + QString::number(inv->number) +
                         QStringLiteral(" — ") + text;
            cash.insert(cash.begin(), move);
        }
        o.invoiceNumber = inv->number;
        return;
    }

    if (o.invoiceNumber && !o.returnInvoiceNumber && !o.isKept()) {
        std::shared_ptr<Invoice> sale;
        // Returns share the type and number series of sales, so returnOf is what tells them apart.
        for (const auto& inv : invoices)
            if (inv->type == kSale && !inv->returnOf && inv->number == *o.invoiceNumber &&
                inv->source == o.source) {
                sale = inv;
                break;
            }
        if (!sale) return;
        auto ret = std::make_shared<Invoice>();
        ret->id = newId();
        ret->number = _nextNumber(kSale);
        ret->type = kSale;
        ret->partyName = sale->partyName;
        ret->lines.reserve(sale->lines.size());
        // Copied from the sale rather than the order, whose lines the merge may have replaced
        // since. Quantities, discount and paid all change sign: 2 at 100 less 10 is 190, and its
        // return comes to -190.
        for (const auto& l : sale->lines) {
            Line c = l.copy();
            c.qty = -c.qty;
            ret->lines.push_back(std::move(c));
        }
        ret->discount = -sale->discount;
        ret->paid = -sale->total();
        ret->date = clock().now();
        ret->cashier = text;
        ret->source = o.source;
        ret->storeId = main;
        ret->returnOf = sale->id;
        invoices.insert(invoices.begin(), ret);
        if (o.isCod() && sale->total() > 0) {
            auto move = std::make_shared<CashMove>();
            move->id = newId();
            move->date = ret->date;
            move->amount = -sale->total();
            move->kind = kSale;
            move->note = QStringLiteral("مرتجع مبيعات رقم ") + QString::number(ret->number) +
                         QStringLiteral(" — ") + text;
            cash.insert(cash.begin(), move);
        }
        o.returnInvoiceNumber = ret->number;
    }
}

}  // namespace zv
