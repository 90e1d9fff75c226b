// Repair tickets from intake to delivery or cancellation, with their cash moves, the spare parts
// they take from stock and give back, the device they hold in repair, and their history.
//
// No repair operation throws. A ticket that is delivered or cancelled is final: only its labour
// and technician can still change.

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "data/serials.h"
#include "data/store_engine.h"
#include "data/store_texts.h"

namespace zv {

namespace {
const QString kRepairKind = QStringLiteral("repair");

// A quantity as a decimal number: 0.5, and 0.0 or 3.0 for whole ones.
QString decimalText(double qty) {
    QString s = QString::number(qty, 'g', QLocale::FloatingPointShortest);
    // Only a plain run of digits gets ".0" added: 3 prints as "3" and becomes "3.0", while 0.5
    // already has its point, and an exponent form, infinity or NaN is left as it is.
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u"inf") && !s.contains(u"nan"))
        s += QStringLiteral(".0");
    return s;
}

// Compares by value, field by field, so that removeRepairPart can recognise a part handed in as a
// copy. The doubles are compared exactly, which holds for an unchanged copy.
bool samePart(const RepairPart& a, const RepairPart& b) {
    return a.productId == b.productId && a.name == b.name && a.qty == b.qty && a.price == b.price &&
           a.cost == b.cost && a.storeId == b.storeId;
}
}  // namespace

// Adds to the history in memory and does not commit; each caller commits afterwards. With no name
// passed, the entry carries the current cashier's name, or the system's word when nobody is set.
void StoreEngine::_repairNote(RepairTicket& ticket, const DateTime& date, const QString& text) {
    ticket.history.push_back(RepairEvent{date, text, _whoName(std::nullopt)});
}

// Frees the device when its ticket ends, by delivery or cancellation. Only a device still marked
// as in repair becomes available again; one with another status, such as sold, keeps it. The
// caller passes its own change set and commits it.
void StoreEngine::_releaseRepairDevice(const RepairTicket& ticket, Changes& changes) {
    if (ticket.imei.isEmpty()) return;
    if (const auto device = deviceBySerial(ticket.imei); device && device->status == DeviceStatus::repair) {
        device->status = DeviceStatus::available;
        changes.add(device);
    }
}

// Builds the ticket in full, then posts the deposit, marks the device and commits once at the end.
// A blank customer name is replaced by a general word.
std::shared_ptr<RepairTicket> StoreEngine::openRepair(const QString& customerName, const QString& deviceName,
                                                      const QString& issue, const QString& phone,
                                                      double estimate, const RepairIntake& opt) {
    auto t = std::make_shared<RepairTicket>();
    // One moment is used for the ticket, its first history entry, the deposit and the device's
    // event, so they agree even when the caller gives an earlier date.
    const DateTime date = opt.date ? *opt.date : clock_.now();
    t->id = newId();
    t->number = _nextRepairNumber();
    t->createdAt = date;
    t->customerName = customerName.trimmed();
    if (t->customerName.isEmpty()) t->customerName = QStringLiteral("عميل");
    t->phone = phone.trimmed();
    t->customerId = opt.customerId;
    t->deviceName = deviceName.trimmed();
    // Stored in normalised form, because the device lookup below and in _releaseRepairDevice uses
    // this value as it stands.
    t->imei = normalizeSerial(opt.imei);
    t->issue = issue.trimmed();
    t->accessories = opt.accessories.trimmed();
    t->passcode = opt.passcode.trimmed();
    t->estimate = estimate;
    t->deposit = opt.deposit;
    t->technician = opt.technician.trimmed();
    t->warrantyDays = opt.warrantyDays;

    QString intake = QStringLiteral("استلام الجهاز");
    if (t->deposit > 0) intake += QStringLiteral(" + مقدم ") + _g(t->deposit) + kPounds;
    _repairNote(*t, date, intake);

    if (t->deposit > 0)
        _postCash(date, kRepairKind,
                  QStringLiteral("مقدم صيانة ") + t->code() + QStringLiteral(" — ") + t->customerName,
                  t->deposit, t->customerId);

    Changes changes;  // the ticket and its deposit are first in their lists
    if (!t->imei.isEmpty()) {
        if (const auto device = deviceBySerial(t->imei)) {
            // A sold device brought in for repair stays sold, so closing the ticket will not put
            // it back among the available ones. The event below is recorded in either case.
            if (device->status == DeviceStatus::available) device->status = DeviceStatus::repair;
            device->history.push_back(
                DeviceEvent{date, kRepairKind, t->issue, QStringLiteral("صيانة ") + t->code()});
            changes.add(device);
        }
    }

    // Newest tickets go to the front, and warrantyFor relies on this order to find the latest one
    // first.
    repairs.insert(repairs.begin(), t);
    _commit(changes);
    return t;
}

// Changes the status and the history only. Settling the cash, returning parts and freeing the
// device are done by deliverRepair and cancelRepair. Setting the same status again adds no history
// entry.
void StoreEngine::setRepairStatus(const RepairTicket& given, const QString& status, const QString& note) {
    RepairTicket& ticket = _own(given);
    if (ticket.status == status || !ticket.isOpen()) return;
    ticket.status = status;
    QString text = RepairStatus::label(status);
    if (!note.isEmpty()) text += QStringLiteral(" — ") + note;
    _repairNote(ticket, clock_.now(), text);
    _commit(Changes{}.add(ticket));
}

// An empty optional leaves its field alone. There is no check for an open ticket here, since both
// fields may change after closing. A new technician is noted in the history, a new labour amount
// is not.
void StoreEngine::updateRepair(const RepairTicket& given, std::optional<double> labor,
                               std::optional<QString> technician) {
    RepairTicket& ticket = _own(given);
    if (technician && *technician != ticket.technician) {
        ticket.technician = *technician;
        _repairNote(ticket, clock_.now(), QStringLiteral("الفني: ") + *technician);
    }
    if (labor) ticket.labor = *labor;
    _commit(Changes{}.add(ticket));
}

// Puts one unit on the ticket, or returns the reason for refusing. Every refusal comes before the
// first change, so a refused call alters neither stock nor ticket; an empty result means success.
std::optional<Refusal> StoreEngine::addRepairPart(const RepairTicket& givenTicket,
                                                  const Product& givenProduct, std::optional<double> price) {
    RepairTicket& ticket = _own(givenTicket);
    Product& product = _own(givenProduct);
    if (!ticket.isOpen()) return Refusal(QStringLiteral("التذكرة مقفولة"));
    if (product.serialized)
        return Refusal(QStringLiteral("قطع الغيار لازم تكون أصناف بالعدد مش أجهزة بسيريال"));
    // Read once, so that the stock checked, the stock reduced and the store remembered on the part
    // are the same.
    const QString store = currentStore();
    const double onHand = product.qtyIn(store);
    // A whole unit is needed: with 0.5 on hand the part is refused and the message shows 0.5.
    if (onHand < 1)
        return Refusal(QStringLiteral("المتوفر من ") + product.name + QStringLiteral(": ") +
                       decimalText(onHand) + QStringLiteral(" بس"));

    product.addQty(store, -1);
    RepairPart part;
    part.productId = product.id;
    // Name, price and cost are copied, so a later change to the product does not alter this
    // ticket. A given price replaces the product's own, even when it is zero.
    part.name = product.name;
    part.qty = 1;
    part.price = price ? *price : product.price;
    part.cost = product.cost;
    part.storeId = store;
    ticket.parts.push_back(part);
    _repairNote(ticket, clock_.now(), QStringLiteral("تركيب ") + product.name);
    _commit(Changes{}.add(ticket).add(product));
    return std::nullopt;
}

void StoreEngine::removeRepairPart(const RepairTicket& given, const RepairPart& part) {
    RepairTicket& ticket = _own(given);
    if (!ticket.isOpen()) return;
    // Identity is tried first, so the very entry passed in is the one removed. Failing that, the
    // first entry with equal values is taken; among identical entries it makes no difference which
    // one goes.
    auto it = std::find_if(ticket.parts.begin(), ticket.parts.end(),
                           [&](const RepairPart& p) { return &p == &part; });
    if (it == ticket.parts.end())
        it = std::find_if(ticket.parts.begin(), ticket.parts.end(),
                          [&](const RepairPart& p) { return samePart(p, part); });
    if (it == ticket.parts.end()) return;
    // Copied before the erase, which invalidates the iterator and may leave the caller's reference
    // on a different part.
    const RepairPart removed = *it;
    ticket.parts.erase(it);
    Changes changes;
    changes.add(ticket);
    // Back to the store it was taken from, whoever removes it.
    if (const auto product = productById(removed.productId)) {
        product->addQty(removed.storeId, removed.qty);
        changes.add(product);
    }
    _repairNote(ticket, clock_.now(),
                QStringLiteral("فك ") + removed.name + QStringLiteral(" ورجوعها المخزن"));
    _commit(changes);
}

void StoreEngine::deliverRepair(const RepairTicket& given, std::optional<DateTime> date) {
    RepairTicket& ticket = _own(given);
    if (!ticket.isOpen()) return;
    const DateTime when = date ? *date : clock_.now();
    // With labour 200, a parts total of 150 and a deposit of 100, 250 is still due. With a deposit
    // of 400 the result is -50, posted as a negative move that pays the customer back.
    const double remaining = ticket.labor + ticket.partsTotal() - ticket.deposit;
    // Differences up to 0.001 count as settled, so rounding in the doubles creates no cash move.
    if (std::abs(remaining) > 0.001) {
        const QString note = remaining > 0 ? QStringLiteral("تسليم صيانة ") + ticket.code() +
                                                 QStringLiteral(" — ") + ticket.customerName
                                           : QStringLiteral("رد باقي مقدم صيانة ") + ticket.code();
        _postCash(when, kRepairKind, note, remaining, ticket.customerId);
    }
    ticket.status = RepairStatus::delivered;
    ticket.deliveredAt = when;
    _repairNote(ticket, when,
                QStringLiteral("تسليم للعميل — الحساب ") + _g(ticket.total()) +
                    QStringLiteral(" ج.م، ضمان ") + QString::number(ticket.warrantyDays) +
                    QStringLiteral(" يوم"));
    Changes changes;  // a cash move is first in its list
    changes.add(ticket);
    _releaseRepairDevice(ticket, changes);
    _commit(changes);
}

void StoreEngine::cancelRepair(const RepairTicket& given, const QString& reason) {
    RepairTicket& ticket = _own(given);
    if (!ticket.isOpen()) return;
    const DateTime now = clock_.now();
    Changes changes;  // a cash move is first in its list
    changes.add(ticket);
    // Every part goes back to the store it was taken from; a part whose product is gone is dropped.
    for (const RepairPart& p : ticket.parts)
        if (const auto product = productById(p.productId)) {
            product->addQty(p.storeId, p.qty);
            changes.add(product);
        }
    // Cleared only after the loop has returned the stock, as the parts hold the quantities and
    // stores it needs.
    ticket.parts.clear();
    if (ticket.deposit > 0)
        _postCash(now, kRepairKind,
                  QStringLiteral("رد مقدم صيانة ") + ticket.code() + QStringLiteral(" (إلغاء)"),
                  -ticket.deposit, ticket.customerId);
    // Labour and deposit are zeroed after the refund is posted, because the refund takes its
    // amount from the deposit: 300 taken at intake goes out as -300.
    ticket.labor = 0;
    ticket.deposit = 0;
    ticket.status = RepairStatus::cancelled;
    QString text = QStringLiteral("إلغاء");
    if (!reason.isEmpty()) text += QStringLiteral(" — ") + reason;
    _repairNote(ticket, now, text);
    _releaseRepairDevice(ticket, changes);
    _commit(changes);
}

std::shared_ptr<RepairTicket> StoreEngine::warrantyFor(const QString& imei) const {
    const QString wanted = normalizeSerial(imei);
    // Without this, an empty serial would match tickets that were opened with none.
    if (wanted.isEmpty()) return nullptr;
    const DateTime now = clock_.now();
    // Runs from the newest ticket to the oldest and returns the first one for this serial that is
    // under warranty now, so an expired newer repair does not hide an older one still covered.
    for (const auto& t : repairs)
        if (normalizeSerial(t->imei) == wanted && t->underWarranty(now)) return t;
    return nullptr;
}

}  // namespace zv
