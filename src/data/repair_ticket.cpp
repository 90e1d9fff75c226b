/*
 * Gives repair states their texts, and reads, writes and sums repair tickets. A status is plain
 * text compared with the constants of RepairStatus, so a text outside them is possible and each
 * method has an answer for it. A ticket reads and writes its parts and history through their own
 * fromJson() and toJson(), in list order. The totals and the warranty end are worked out from the
 * fields at each call, so they follow any change of these.
 */
#include "data/repair_ticket.h"

#include "data/line.h"

namespace zv {

// Built at the first call and shared by reference afterwards. A status added here needs its place
// in isOpen(), label() and customerText() too: without it, it counts as closed and shows as its
// raw text.
const QStringList& RepairStatus::all() {
    static const QStringList values{received, diagnosing, waitingPart, repairing,
                                    ready,    delivered,  cancelled};
    return values;
}

// Ready still counts as open, because the device has not been handed over. Delivered, cancelled
// and unknown texts do not.
bool RepairStatus::isOpen(const QString& status) {
    return status == received || status == diagnosing || status == waitingPart || status == repairing ||
           status == ready;
}

// An unknown status comes back unchanged, so it shows as stored rather than as a blank.
QString RepairStatus::label(const QString& status) {
    if (status == received) return QStringLiteral("اتستلم");
    if (status == diagnosing) return QStringLiteral("بيتفحص");
    if (status == waitingPart) return QStringLiteral("مستني قطعة");
    if (status == repairing) return QStringLiteral("بيتصلح");
    if (status == ready) return QStringLiteral("جاهز للتسليم");
    if (status == delivered) return QStringLiteral("اتسلّم");
    if (status == cancelled) return QStringLiteral("اتلغى");
    return status;
}

// The same choice as label(), but in whole sentences addressed to the device's owner.
QString RepairStatus::customerText(const QString& status) {
    if (status == received) return QStringLiteral("استلمنا جهازك وهيدخل الفحص قريب");
    if (status == diagnosing) return QStringLiteral("جهازك بيتفحص دلوقتي");
    if (status == waitingPart) return QStringLiteral("جهازك مستني قطعة غيار، وهنبلغك أول ما توصل");
    if (status == repairing) return QStringLiteral("جهازك بيتصلح دلوقتي");
    if (status == ready) return QStringLiteral("جهازك جاهز! تقدر تيجي تستلمه");
    if (status == delivered) return QStringLiteral("تم تسليم جهازك، شكرًا لثقتك");
    if (status == cancelled) return QStringLiteral("تم إلغاء طلب الصيانة، تقدر تستلم جهازك");
    return status;
}

RepairPart RepairPart::fromJson(JsonIn j) {
    RepairPart p;
    p.productId = sharedReq(j, "productId");
    p.name = sharedOr(j, "name");
    // A missing quantity means one piece, while a stored 0 stays 0. numD() alone would read the
    // missing key as 0 and drop the part from both totals.
    p.qty = absent(j, "qty") ? 1.0 : numD(j, "qty");
    p.price = numD(j, "price");
    p.cost = numD(j, "cost");
    p.storeId = sharedOr(j, "storeId", QStringLiteral("main"));
    return p;
}

Json RepairPart::toJson() const {
    Json j = goodsJson(productId, name, qty, price, cost);
    // The main store is left out, and fromJson() puts "main" back when the key is missing.
    if (storeId != u"main") j["storeId"] = jtext(storeId);
    return j;
}

RepairEvent RepairEvent::fromJson(JsonIn j) {
    RepairEvent e;
    e.date = dateReq(j, "date");
    e.text = sharedOr(j, "text");
    e.by = sharedOr(j, "by");
    return e;
}

Json RepairEvent::toJson() const {
    Json j = Json::object();
    j["date"] = jdate(date);
    j["text"] = jtext(text);
    j["by"] = jtext(by);
    return j;
}

// Parts alone, without labor or deposit: 2 at 150 and 1 at 80 give 380.
double RepairTicket::partsTotal() const {
    double s = 0;
    for (const RepairPart& p : parts) s += p.qty * p.price;
    return s;
}

// Uses the unit cost kept in each part, so a later change of the product's own cost leaves this
// sum as it was.
double RepairTicket::partsCost() const {
    double s = 0;
    for (const RepairPart& p : parts) s += p.qty * p.cost;
    return s;
}

// No value until there is a delivery date. The days are widened to 64 bits before multiplying: 30
// days are 2,592,000 seconds, but from 24,856 days on the product would overflow a 32-bit int.
std::optional<DateTime> RepairTicket::warrantyUntil() const {
    if (!deliveredAt) return std::nullopt;
    // Whole days of 24 real hours: across a clock change the wall-clock end moves by that hour.
    return deliveredAt->addSecs(qint64(warrantyDays) * 24 * 3600);
}

// The last moment is still covered, as `now` equal to the end passes. The status is checked
// besides the date, so a ticket that has a delivery date but another status is not under warranty.
bool RepairTicket::underWarranty(const DateTime& now) const {
    const auto until = warrantyUntil();
    return status == RepairStatus::delivered && until && !(now > *until);
}

std::shared_ptr<RepairTicket> RepairTicket::fromJson(JsonIn j) {
    auto t = std::make_shared<RepairTicket>();
    t->id = textReq(j, "id");
    t->number = intOr(j, "number", 0);
    t->createdAt = dateReq(j, "createdAt");
    t->customerName = textOr(j, "customerName");
    t->phone = textOr(j, "phone");
    t->customerId = sharedOpt(j, "customerId");
    t->deviceName = sharedOr(j, "deviceName");
    t->imei = textOr(j, "imei");
    t->issue = textOr(j, "issue");
    t->accessories = textOr(j, "accessories");
    t->passcode = textOr(j, "passcode");
    t->estimate = numD(j, "estimate");
    t->deposit = numD(j, "deposit");
    t->labor = numD(j, "labor");
    t->technician = sharedOr(j, "technician");
    t->status = sharedOr(j, "status", RepairStatus::received);
    // 30 days when the key is missing. A stored 0 stays 0, which puts the warranty's end at the
    // moment of delivery.
    t->warrantyDays = int(intOr(j, "warrantyDays", 30));
    t->deliveredAt = dateOpt(j, "deliveredAt");
    for (JsonIn e : maps(j, "parts")) t->parts.push_back(RepairPart::fromJson(e));
    for (JsonIn e : maps(j, "history")) t->history.push_back(RepairEvent::fromJson(e));
    return t;
}

Json RepairTicket::toJson() const {
    Json j = Json::object();
    j["id"] = jtext(id);
    j["number"] = number;
    j["createdAt"] = jdate(createdAt);
    j["customerName"] = jtext(customerName);
    j["phone"] = jtext(phone);
    j["customerId"] = jtextOrNull(customerId);
    j["deviceName"] = jtext(deviceName);
    j["imei"] = jtext(imei);
    j["issue"] = jtext(issue);
    j["accessories"] = jtext(accessories);
    j["passcode"] = jtext(passcode);
    j["estimate"] = estimate;
    j["deposit"] = deposit;
    j["labor"] = labor;
    j["technician"] = jtext(technician);
    j["status"] = jtext(status);
    j["warrantyDays"] = warrantyDays;
    j["deliveredAt"] = jdateOrNull(deliveredAt);
    // Both lists are written even when empty, as empty arrays. Each is filled first and then moved
    // in, which spares a copy of all its elements.
    Json ps = Json::array();
    for (const RepairPart& p : parts) ps.push_back(p.toJson());
    j["parts"] = std::move(ps);
    Json h = Json::array();
    for (const RepairEvent& e : history) h.push_back(e.toJson());
    j["history"] = std::move(h);
    return j;
}

// Covers `storeId` for the main store as well, though toJson() leaves it out there.
void RepairPart::fingerprint(Fingerprint& f) const {
    f.all(productId, name, qty, price, cost, storeId);
}

void RepairEvent::fingerprint(Fingerprint& f) const {
    f.all(date, text, by);
}

// The same fields that toJson() writes, so a new one belongs in both.
void RepairTicket::fingerprint(Fingerprint& f) const {
    f.all(id, number, createdAt, customerName, phone, customerId, deviceName, imei, issue, accessories,
          passcode, estimate, deposit, labor, technician, status, warrantyDays, deliveredAt, parts, history);
}

}  // namespace zv
