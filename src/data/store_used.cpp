// Used-phone buys: a phone bought from a walk-in seller, or taken in trade against a sale, enters
// the main store as an available used device with an averaged cost.
//
// Every refusal is decided before the first change, so a refused buy leaves no trace.

#include <stdexcept>

#include "data/money.h"
#include "data/serials.h"
#include "data/store_engine.h"
#include "data/store_errors.h"

namespace zv {

std::shared_ptr<UsedBuy> StoreEngine::saveUsedPurchase(const UsedPurchase& in) {
    // ---- Checks, in the order the form reports them.
    const QString imei = normalizeSerial(in.imei);
    if (imei.isEmpty()) throw SerialError(QStringLiteral("اكتب الـIMEI بتاع الجهاز."));
    if (!in.product) throw std::invalid_argument("saveUsedPurchase needs a product");
    const Product& product = *in.product;
    if (!product.serialized)
        throw SerialError(QStringLiteral("الصنف «") + product.name + QStringLiteral("» مش جهاز بسيريال."));
    const auto known = deviceBySerial(imei);
    // A unit the shop sold may come back; any other registered unit is still here.
    if (known && known->status != DeviceStatus::sold)
        throw SerialError(QStringLiteral("الجهاز ") + imei + QStringLiteral(" متسجل عندك بالفعل (") +
                          DeviceStatus::label(known->status) + QStringLiteral(")."));
    if (!(in.price > 0)) throw SerialError(QStringLiteral("اكتب سعر شراء الجهاز."));

    // ---- Changes, all dated by one moment.
    StoreTransaction txn(*this);
    const DateTime now = clock().now();
    auto buy = std::make_shared<UsedBuy>();
    buy->id = newId();
    buy->number = _nextUsedBuyNumber();
    buy->date = now;
    buy->imei = imei;
    buy->productId = product.id;
    buy->sellerName = in.sellerName.trimmed();
    if (buy->sellerName.isEmpty()) buy->sellerName = QStringLiteral("عميل");
    buy->sellerPhone = in.sellerPhone.trimmed();
    buy->sellerIdNo = in.sellerIdNo.trimmed();
    buy->checks = in.checks;
    buy->battery = in.battery;
    buy->notes = in.notes.trimmed();
    buy->price = in.price;
    buy->cashier = _whoName(std::nullopt);

    QString note = QStringLiteral("مستعمل من ") + buy->sellerName + QStringLiteral(" بسعر ") + _g(in.price) +
                   QStringLiteral(" ج.م");
    if (!in.payFromCash) note += QStringLiteral(" (استبدال)");
    DeviceEvent event{now, QStringLiteral("used_buy"), note,
                      QStringLiteral("مستعمل ") + QString::number(buy->number)};

    if (known) {
        // Bought back: the unit keeps its history and the purchase that first brought it in.
        txn.edit(known);
        known->status = DeviceStatus::available;
        known->storeId = QString::fromLatin1(kMainStore);
        known->cost = in.price;
        known->used = true;
        known->usedBuyId = buy->id;
        known->saleInvoiceId.reset();
        known->customerId.reset();
        known->history.push_back(std::move(event));
    } else {
        auto d = std::make_shared<Device>();
        d->id = newId();
        d->imei = imei;
        d->productId = product.id;
        d->status = DeviceStatus::available;
        d->storeId = QString::fromLatin1(kMainStore);
        d->cost = in.price;
        d->used = true;
        d->usedBuyId = buy->id;
        d->history.push_back(std::move(event));
        devices.insert(devices.begin(), d);
    }

    Product& bought = txn.edit(in.product);
    const double onHand = std::max(0.0, product.totalStock());
    bought.cost = onHand > 0 ? round4((product.cost * onHand + in.price) / (onHand + 1)) : in.price;
    bought.addQty(QString::fromLatin1(kMainStore), 1);

    if (in.payFromCash) {
        auto move = std::make_shared<CashMove>();
        move->id = newId();
        move->date = now;
        move->kind = QStringLiteral("used_buy");
        move->note = QStringLiteral("شراء مستعمل رقم ") + QString::number(buy->number) +
                     QStringLiteral(" من ") + buy->sellerName;
        move->amount = -in.price;
        cash.insert(cash.begin(), move);
    }

    // A bought-back unit keeps the product it was registered under.
    Changes changes;
    _costFromDevices({_own(in.product), known ? productById(known->productId) : nullptr}, changes);

    usedBuys.insert(usedBuys.begin(), buy);
    txn.changes().add(changes);  // the new records are first in their lists
    txn.commit();
    return buy;
}

}  // namespace zv
