/*
 * Holds the rules for an order's total, payment and currency, and carries the order to JSON and
 * back. Fields that toJson leaves out are given their defaults by fromJson, so the conditions for
 * writing in the one must agree with the defaults in the other.
 */
#include "data/online_order.h"

namespace zv {

QString OrderStatus::label(const QString& status) {
    if (status == fresh) return QStringLiteral("جديد");
    if (status == preparing) return QStringLiteral("قيد التجهيز");
    if (status == delivering) return QStringLiteral("في الطريق");
    if (status == delivered) return QStringLiteral("تم التسليم");
    if (status == cancelled) return QStringLiteral("ملغي");
    if (status == returned) return QStringLiteral("مرتجع");
    return status;
}

// Two pieces at 50 with shipping 20 and discount 10 give 2 * 50 + 20 - 10 = 110. Nothing is
// rounded here, and a discount above the rest makes the total negative.
double OnlineOrder::total() const {
    double s = 0;
    for (const Line& l : lines) s += l.qty * l.price;
    return s + shipping - discount;
}

bool OnlineOrder::isCod() const {
    // Lower case first, since the names looked for are in lower case: "Cash on Delivery" matches
    // through "cash".
    const QString g = gateway.toLower();
    return g.isEmpty() || g.contains(u"cod") || g.contains(u"cash");
}

bool OnlineOrder::foreignCurrency() const {
    // Spaces around the code and its case do not count, so " egp " is not foreign, nor is a text
    // of spaces alone.
    const QString c = currency.trimmed();
    return !c.isEmpty() && c.toUpper() != u"EGP";
}

QString OnlineOrder::invoiceText() const {
    return QStringLiteral("طلب ") + (isTovrix() ? QStringLiteral("Tovrix") : QStringLiteral("أونلاين")) +
           QStringLiteral(" #") + displayCode();
}

// A ReadError thrown by any field or line passes through, so the caller gets a whole order or
// none.
std::shared_ptr<OnlineOrder> OnlineOrder::fromJson(JsonIn j) {
    auto o = std::make_shared<OnlineOrder>();
    o->id = textReq(j, "id");
    o->number = intReq(j, "number");
    o->customerName = textOr(j, "customerName");
    o->phone = textOr(j, "phone");
    o->address = textOr(j, "address");
    o->note = textOr(j, "note");
    for (JsonIn l : maps(j, "lines")) o->lines.push_back(Line::fromJson(l));
    o->date = dateReq(j, "date");
    // The text is not checked against the known statuses; an unknown one is kept, written back as
    // it is and shown as its own label.
    o->status = sharedOr(j, "status", OrderStatus::fresh);
    if (auto n = intOpt(j, "invoiceNumber")) o->invoiceNumber = *n;
    o->source = sharedOr(j, "source", QStringLiteral("local"));
    o->externalId = textOpt(j, "externalId");
    o->code = textOr(j, "code");
    o->currency = sharedOr(j, "currency");
    o->paymentStatus = sharedOr(j, "paymentStatus");
    o->gateway = sharedOr(j, "gateway");
    o->shipping = numD(j, "shipping");
    o->discount = numD(j, "discount");
    if (auto n = intOpt(j, "returnInvoiceNumber")) o->returnInvoiceNumber = *n;
    o->stockTracked = flagOr(j, "stockTracked", false);
    o->stockApplied = flagOr(j, "stockApplied", false);
    return o;
}

Json OnlineOrder::toJson() const {
    Json j = Json::object();
    j["id"] = jtext(id);
    j["number"] = number;
    j["customerName"] = jtext(customerName);
    j["phone"] = jtext(phone);
    j["address"] = jtext(address);
    j["note"] = jtext(note);
    Json ls = Json::array();
    for (const Line& l : lines) ls.push_back(l.toJson());
    j["lines"] = std::move(ls);
    j["date"] = jdate(date);
    j["status"] = jtext(status);
    // Written as null when there is none, unlike returnInvoiceNumber below, whose key is then left
    // out; intOpt reads both forms as no number.
    j["invoiceNumber"] = invoiceNumber ? Json(*invoiceNumber) : Json(nullptr);
    // The platform's fields are written only when they say something.
    if (source != u"local") j["source"] = jtext(source);
    // Tested for presence, not for text: an external id that is set but empty is still written.
    if (externalId) j["externalId"] = jtext(*externalId);
    if (!code.isEmpty()) j["code"] = jtext(code);
    if (!currency.isEmpty()) j["currency"] = jtext(currency);
    if (!paymentStatus.isEmpty()) j["paymentStatus"] = jtext(paymentStatus);
    if (!gateway.isEmpty()) j["gateway"] = jtext(gateway);
    if (shipping != 0) j["shipping"] = shipping;
    if (discount != 0) j["discount"] = discount;
    if (returnInvoiceNumber) j["returnInvoiceNumber"] = *returnInvoiceNumber;
    // Only true is written, as a missing flag reads as false.
    if (stockTracked) j["stockTracked"] = true;
    if (stockApplied) j["stockApplied"] = true;
    return j;
}

void OnlineOrder::fingerprint(Fingerprint& f) const {
    f.all(id, number, customerName, phone, address, note, lines, date, status, invoiceNumber, source,
          externalId, code, currency, paymentStatus, gateway, shipping, discount, returnInvoiceNumber,
          stockTracked, stockApplied);
}

}  // namespace zv
