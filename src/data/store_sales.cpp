// Sales and purchases: the two operations that move goods, the last price a customer paid, and
// the amount text of the store's notes.
//
// Both operations decide everything that can fail (serials, the devices they name) before the
// first change, so a refused sale or purchase leaves no trace but the canonical serials that the
// check writes into the caller's lines.

#include <QStringList>

#include "data/money.h"
#include "data/store_engine.h"
#include "data/store_errors.h"
#include "data/store_texts.h"

namespace zv {

QString StoreEngine::_g(double amount) {
    if (amount == 0) amount = 0;  // no "-0"
    return QString::number(amount, 'f', amount == std::round(amount) ? 0 : 2);
}

QString StoreEngine::_whoName(const std::optional<QString>& cashierName) const {
    if (cashierName) return *cashierName;
    return currentCashier ? currentCashier->name : QStringLiteral("النظام");
}

// The devices named by the serial lines. In a sale only a line of an existing serialised product
// names devices; a serial on any other line is kept on the invoice as text and touches no device.
// A purchase registers every serial it carries, whatever its line.
std::vector<StoreEngine::LineDevices> StoreEngine::_lineDevices(const std::vector<Line>& lines,
                                                                bool everyLine) const {
    std::vector<LineDevices> out(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto product = productById(lines[i].productId);
        if (!everyLine && (!product || !product->serialized)) continue;
        for (const auto& serial : lines[i].serials) out[i].push_back(deviceBySerial(serial));
    }
    return out;
}

std::shared_ptr<Invoice> StoreEngine::saveSale(std::vector<Line>& lines, double paid,
                                               const SaleOptions& opt) {
    StoreTransaction txn(*this);
    auto inv = _recordSale(lines, paid, opt, &txn.changes());
    txn.commit();
    return inv;
}

std::shared_ptr<Invoice> StoreEngine::_recordSale(std::vector<Line>& lines, double paid,
                                                  const SaleOptions& opt, Changes* changes) {
    Changes ignored;
    Changes& changed = changes ? *changes : ignored;
    const QString storeId = opt.storeId ? *opt.storeId : currentStore();

    // ---- Checks: nothing has changed until they all pass.
    if (auto msg = checkSerials(lines, true, storeId)) throw SerialError(*msg);
    const auto named = _lineDevices(lines, false);

    // ---- Changes.
    // A serialised line costs what its devices cost, on average.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double sum = 0;
        int found = 0;
        for (const auto& d : named[i])
            if (d) sum += d->cost, ++found;
        if (found > 0) lines[i].cost = sum / found;
    }

    auto inv = std::make_shared<Invoice>();
    inv->id = newId();
    inv->number = _nextNumber(kSale);
    inv->type = kSale;
    const auto& customer = opt.customer;
    if (customer) inv->partyId = customer->id;
    inv->partyName = customer ? customer->name : QStringLiteral("عميل نقدي");
    inv->lines.reserve(lines.size());
    for (const auto& l : lines) inv->lines.push_back(l.copy());
    inv->discount = opt.discount;
    inv->paid = paid;
    inv->date = opt.date ? *opt.date : clock().now();
    inv->cashier = _whoName(opt.cashierName);
    inv->source = opt.source;
    inv->storeId = storeId;

    std::vector<std::shared_ptr<Product>> moved;
    for (const auto& l : inv->lines)
        if (const auto p = productById(l.productId)) {
            _edit(p).addQty(storeId, -l.qty);
            changed.add(p);
            moved.push_back(p);
        }

    const QString saleRef = QStringLiteral("بيع ") + QString::number(inv->number);
    for (std::size_t i = 0; i < inv->lines.size(); ++i) {
        const auto& l = inv->lines[i];
        for (const auto& d : named[i]) {
            if (!d) continue;
            changed.add(d);
            _edit(d).status = DeviceStatus::sold;
            d->saleInvoiceId = inv->id;
            d->customerId = customer ? std::optional<QString>(customer->id) : std::nullopt;
            d->history.push_back(DeviceEvent{
                inv->date, kSale,
                QStringLiteral("لـ ") + inv->partyName + QStringLiteral(" بسعر ") + _g(l.price) + kPounds,
                saleRef});
        }
    }

    _costFromDevices(moved, changed);

    if (customer) _edit(customer).balance += inv->total() - inv->paid;
    changed.add(customer);

    const double tradeValue = opt.tradeIn ? opt.tradeIn->price : 0;
    if (opt.tradeIn) _edit(opt.tradeIn).tradeInInvoiceId = inv->id;
    changed.add(opt.tradeIn);

    const double cashAmount = paid - tradeValue;
    if (cashAmount > 0) {
        auto move = std::make_shared<CashMove>();
        move->id = newId();
        move->date = inv->date;
        move->amount = cashAmount;
        move->kind = kSale;
        move->note = QStringLiteral("فاتورة بيع رقم ") + QString::number(inv->number);
        if (opt.tradeIn)
            move->note +=
                QStringLiteral(" (بعد خصم استبدال ") + _g(tradeValue) + kPounds + QStringLiteral(")");
        if (customer) move->partyId = customer->id;
        cash.insert(cash.begin(), move);
    }

    invoices.insert(invoices.begin(), inv);
    if (customer) _allocate(*customer, changes);
    return inv;
}

std::shared_ptr<Invoice> StoreEngine::savePurchase(std::vector<Line>& lines,
                                                   const std::shared_ptr<const Party>& given, double paid,
                                                   const PurchaseOptions& opt) {
    const std::shared_ptr<Party> supplier = _own(given);
    // ---- Checks: nothing has changed until they all pass.
    if (auto msg = checkSerials(lines, false, std::nullopt)) throw SerialError(*msg);
    // A sold unit bought back comes back only under its own product (the check refuses others).
    const auto named = _lineDevices(lines, true);

    // ---- Changes.
    StoreTransaction txn(*this);
    Changes& changes = txn.changes();
    auto inv = std::make_shared<Invoice>();
    inv->id = newId();
    inv->number = _nextNumber(kPurchase);
    inv->type = kPurchase;
    inv->partyId = supplier->id;
    inv->partyName = supplier->name;
    inv->lines.reserve(lines.size());
    for (const auto& l : lines) inv->lines.push_back(l.copy());
    inv->paid = paid;
    inv->date = opt.date ? *opt.date : clock().now();
    inv->cashier = _whoName(opt.cashierName);
    inv->storeId = QString::fromLatin1(kMainStore);

    // Weighted average over what is on hand in every store; a purchase always goes into "main".
    std::vector<std::shared_ptr<Product>> moved;
    for (const auto& l : inv->lines) {
        const auto p = productById(l.productId);
        if (!p) continue;
        moved.push_back(p);
        txn.edit(p);
        const double onHand = std::max(0.0, p->totalStock());
        p->cost =
            onHand + l.qty > 0 ? round4((onHand * p->cost + l.price * l.qty) / (onHand + l.qty)) : l.price;
        p->stock += l.qty;
        changes.add(p);
    }

    const QString buyRef = QStringLiteral("شراء ") + QString::number(inv->number);
    for (std::size_t i = 0; i < inv->lines.size(); ++i) {
        const auto& l = inv->lines[i];
        for (std::size_t k = 0; k < named[i].size(); ++k) {
            DeviceEvent ev{
                inv->date, kPurchase,
                QStringLiteral("من ") + supplier->name + QStringLiteral(" بسعر ") + _g(l.price) + kPounds,
                buyRef};
            if (const auto& d = named[i][k]) {
                // A unit the shop sold and now buys back.
                txn.edit(d);
                moved.push_back(productById(d->productId));
                d->status = DeviceStatus::available;
                d->storeId = QString::fromLatin1(kMainStore);
                d->cost = l.price;
                d->buyInvoiceId = inv->id;
                d->saleInvoiceId.reset();
                d->customerId.reset();
                d->history.push_back(std::move(ev));
            } else {
                auto nd = std::make_shared<Device>();
                nd->id = newId();
                nd->imei = l.serials[k];
                nd->productId = l.productId;
                nd->storeId = QString::fromLatin1(kMainStore);
                nd->cost = l.price;
                nd->buyInvoiceId = inv->id;
                nd->history.push_back(std::move(ev));
                devices.insert(devices.begin(), nd);
            }
        }
    }

    // A serialised product whose devices cover its stock costs what they cost instead.
    _costFromDevices(moved, changes);

    txn.edit(supplier).balance += inv->total() - inv->paid;

    if (paid > 0) {
        auto move = std::make_shared<CashMove>();
        move->id = newId();
        move->date = inv->date;
        move->amount = -paid;
        move->kind = kPurchase;
        move->note = QStringLiteral("فاتورة شراء رقم ") + QString::number(inv->number);
        move->partyId = supplier->id;
        cash.insert(cash.begin(), move);
    }

    invoices.insert(invoices.begin(), inv);
    _allocate(*supplier, &changes);
    txn.commit();
    return inv;
}

std::optional<double> StoreEngine::lastPrice(const QString& customerId, const QString& productId) const {
    const Line* kept = nullptr;
    DateTime keptDate;
    for (const auto& inv : invoices) {
        if (inv->type != kSale || inv->partyId != customerId) continue;
        for (const auto& l : inv->lines) {
            if (l.productId != productId) continue;
            if (!kept || inv->date > keptDate) kept = &l, keptDate = inv->date;
            break;
        }
    }
    if (!kept) return std::nullopt;
    return kept->price;
}

}  // namespace zv
