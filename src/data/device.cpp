/*
 * Turns devices and their history events into JSON and back, gives Arabic labels for their codes,
 * and feeds their fields to a fingerprint. For JSON, Device hands each history entry to
 * DeviceEvent and keeps the order both ways. A field added to either class has to go into
 * fromJson, toJson and fingerprint alike, or it is lost on a round trip or its changes miss the
 * fingerprint.
 */
#include "data/device.h"

namespace zv {

QString DeviceStatus::label(const QString& status) {
    if (status == available) return QStringLiteral("متاح");
    if (status == sold) return QStringLiteral("مباع");
    if (status == repair) return QStringLiteral("في الصيانة");
    if (status == returned) return QStringLiteral("مرتجع");
    return status;
}

QString DeviceEvent::label() const {
    if (kind == u"purchase") return QStringLiteral("شراء");
    if (kind == u"sale") return QStringLiteral("بيع");
    if (kind == u"used_buy") return QStringLiteral("شراء مستعمل");
    if (kind == u"repair") return QStringLiteral("صيانة");
    if (kind == u"transfer") return QStringLiteral("تحويل");
    // The event code is "return" while the device status is "returned"; the two are compared
    // separately but show the same label.
    if (kind == u"return") return QStringLiteral("مرتجع");
    return QStringLiteral("ملاحظة");
}

DeviceEvent DeviceEvent::fromJson(JsonIn j) {
    DeviceEvent e;
    e.date = dateReq(j, "date");
    e.kind = sharedOr(j, "kind", QStringLiteral("note"));
    e.note = textOr(j, "note");
    e.ref = textOpt(j, "ref");
    return e;
}

Json DeviceEvent::toJson() const {
    Json j = Json::object();
    j["date"] = jdate(date);
    j["kind"] = jtext(kind);
    j["note"] = jtext(note);
    j["ref"] = jtextOrNull(ref);
    return j;
}

std::shared_ptr<Device> Device::fromJson(JsonIn j) {
    auto d = std::make_shared<Device>();
    d->id = textReq(j, "id");
    d->imei = textReq(j, "imei");
    d->productId = sharedReq(j, "productId");
    // The fallbacks for status and storeId equal the members' initial values in the header; change
    // both places together, or a device read from JSON differs from one built in code.
    d->status = sharedOr(j, "status", DeviceStatus::available);
    d->storeId = sharedOr(j, "storeId", QStringLiteral("main"));
    d->cost = numD(j, "cost");
    d->buyInvoiceId = textOpt(j, "buyInvoiceId");
    d->saleInvoiceId = textOpt(j, "saleInvoiceId");
    d->customerId = sharedOpt(j, "customerId");
    d->used = flagOr(j, "used", false);
    d->usedBuyId = textOpt(j, "usedBuyId");
    // Entries are appended as they stand in the array, with no sorting by date, so the
    // oldest-first order rests on the document's own.
    for (JsonIn e : maps(j, "history")) d->history.push_back(DeviceEvent::fromJson(e));
    return d;
}

Json Device::toJson() const {
    Json j = Json::object();
    j["id"] = jtext(id);
    j["imei"] = jtext(imei);
    j["productId"] = jtext(productId);
    j["status"] = jtext(status);
    j["storeId"] = jtext(storeId);
    j["cost"] = cost;
    j["buyInvoiceId"] = jtextOrNull(buyInvoiceId);
    j["saleInvoiceId"] = jtextOrNull(saleInvoiceId);
    j["customerId"] = jtextOrNull(customerId);
    j["used"] = used;
    j["usedBuyId"] = jtextOrNull(usedBuyId);
    Json h = Json::array();
    for (const DeviceEvent& e : history) h.push_back(e.toJson());
    j["history"] = std::move(h);
    return j;
}

void DeviceEvent::fingerprint(Fingerprint& f) const {
    f.all(date, kind, note, ref);
}

void Device::fingerprint(Fingerprint& f) const {
    f.all(id, imei, productId, status, storeId, cost, buyInvoiceId, saleInvoiceId, customerId, used,
          usedBuyId, history);
}

}  // namespace zv
