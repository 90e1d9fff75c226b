#include "data/installment_plan.h"

#include <cmath>

#include "data/money.h"

namespace zv {

namespace {

// Local midnight k months after the base, on the base's day of the month or the
// target month's last day when that is earlier. Always counted from the base.
DateTime _monthDay(const DateTime& base, int k) {
    const QDate b = base.date();
    const int months = b.year() * 12 + (b.month() - 1) + k;
    const int y = months / 12;
    const int m = months % 12 + 1;
    const QDate first(y, m, 1);
    const int day = std::min(b.day(), first.daysInMonth());
    return DateTime(QDate(y, m, day), 0);
}

// Midnight of the wall-clock day, as stored dues are; not the first real instant of
// the day, which is 01:00 on a day whose midnight is skipped by daylight saving.
DateTime midnightOf(const DateTime& t) {
    return DateTime(t.date(), 0);
}

}  // namespace

Guarantor Guarantor::fromJson(JsonIn j) {
    Guarantor g;
    g.name = textOr(j, "name");
    g.phone = textOr(j, "phone");
    g.idNo = textOr(j, "idNo");
    g.address = textOr(j, "address");
    return g;
}

Json Guarantor::toJson() const {
    Json j = Json::object();
    j["name"] = jtext(name);
    j["phone"] = jtext(phone);
    j["idNo"] = jtext(idNo);
    j["address"] = jtext(address);
    return j;
}

bool Installment::isPaid() const {
    return amount - paid <= kDueEps;
}

bool Installment::isLate(const DateTime& now) const {
    return !isPaid() && due < midnightOf(now);
}

int Installment::daysLate(const DateTime& now) const {
    if (!isLate(now)) return 0;
    // The span from the due time to today's midnight, in whole wall-clock days: a due
    // time after midnight leaves the last day incomplete.
    const qint64 days = due.date().daysTo(now.date());
    return int(due.microsOfDay() > 0 ? days - 1 : days);
}

bool Installment::isDueToday(const DateTime& now) const {
    return !isPaid() && due.date() == now.date();
}

Installment Installment::fromJson(JsonIn j) {
    Installment i;
    i.index = int(intOr(j, "index", 0));
    i.due = dateReq(j, "due");
    i.amount = numD(j, "amount");
    i.paid = numD(j, "paid");
    i.paidAt = dateOpt(j, "paidAt");
    return i;
}

Json Installment::toJson() const {
    Json j = Json::object();
    j["index"] = index;
    j["due"] = jdate(due);
    j["amount"] = amount;
    j["paid"] = paid;
    j["paidAt"] = jdateOrNull(paidAt);
    return j;
}

double InstallmentPlan::scheduleTotal() const {
    double s = 0;
    for (const Installment& i : schedule) s += i.amount;
    return s;
}

double InstallmentPlan::paidTotal() const {
    double s = 0;
    for (const Installment& i : schedule) s += i.paid;
    return s;
}

bool InstallmentPlan::closed() const {
    return remaining() <= kDueEps;
}

int InstallmentPlan::paidCount() const {
    int n = 0;
    for (const Installment& i : schedule) n += i.isPaid() ? 1 : 0;
    return n;
}

const Installment* InstallmentPlan::nextDue() const {
    for (const Installment& i : schedule)
        if (!i.isPaid()) return &i;
    return nullptr;
}

Installment* InstallmentPlan::nextDue() {
    return const_cast<Installment*>(std::as_const(*this).nextDue());
}

std::vector<const Installment*> InstallmentPlan::late(const DateTime& now) const {
    std::vector<const Installment*> out;
    for (const Installment& i : schedule)
        if (i.isLate(now)) out.push_back(&i);
    return out;
}

double InstallmentPlan::lateFeesDue(const DateTime& now) const {
    int count = 0;
    for (const Installment& i : schedule) {
        // "A day" is a calendar day of the wall clock, so a daylight-saving night neither
        // adds nor forgives a fee.
        const bool paidLate = i.isPaid() && i.paidAt && *i.paidAt > i.due.addDays(1);
        if (i.isLate(now) || paidLate) ++count;
    }
    return std::max(0.0, count * lateFee - lateFeesCollected);
}

std::shared_ptr<InstallmentPlan> InstallmentPlan::fromJson(JsonIn j) {
    auto p = std::make_shared<InstallmentPlan>();
    p->id = textReq(j, "id");
    p->number = intOr(j, "number", 0);
    p->createdAt = dateReq(j, "createdAt");
    p->customerId = sharedReq(j, "customerId");
    p->invoiceId = textReq(j, "invoiceId");
    p->customerIdNo = textOr(j, "customerIdNo");
    p->goodsTotal = numD(j, "goodsTotal");
    p->downPayment = numD(j, "downPayment");
    p->markupPercent = numD(j, "markupPercent");
    p->lateFee = numD(j, "lateFee");
    if (const auto g = objectOpt(j, "guarantor")) p->guarantor = Guarantor::fromJson(*g);
    for (JsonIn e : maps(j, "schedule")) p->schedule.push_back(Installment::fromJson(e));
    p->lateFeesCollected = numD(j, "lateFeesCollected");
    return p;
}

Json InstallmentPlan::toJson() const {
    Json j = Json::object();
    j["id"] = jtext(id);
    j["number"] = number;
    j["createdAt"] = jdate(createdAt);
    j["customerId"] = jtext(customerId);
    j["invoiceId"] = jtext(invoiceId);
    j["customerIdNo"] = jtext(customerIdNo);
    j["goodsTotal"] = goodsTotal;
    j["downPayment"] = downPayment;
    j["markupPercent"] = markupPercent;
    j["lateFee"] = lateFee;
    j["guarantor"] = guarantor.toJson();
    Json s = Json::array();
    for (const Installment& i : schedule) s.push_back(i.toJson());
    j["schedule"] = std::move(s);
    j["lateFeesCollected"] = lateFeesCollected;
    return j;
}

std::vector<Installment> buildSchedule(const DateTime& firstDue, int count, double total) {
    std::vector<Installment> out;
    if (count < 1) return out;
    // The nudge keeps a total such as 999.9999999999999 (1000 after subtractions) from
    // dropping a whole step of 5.
    const double base = std::floor(total / count / 5 + 1e-9) * 5;
    const double last = round2(total - (count - 1) * base);
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        Installment i;
        i.index = k + 1;
        i.due = _monthDay(firstDue, k);
        i.amount = k == count - 1 ? last : base;
        out.push_back(i);
    }
    return out;
}

void Guarantor::fingerprint(Fingerprint& f) const {
    f.all(name, phone, idNo, address);
}

void Installment::fingerprint(Fingerprint& f) const {
    f.all(index, due, amount, paid, paidAt);
}

void InstallmentPlan::fingerprint(Fingerprint& f) const {
    f.all(id, number, createdAt, customerId, invoiceId, customerIdNo, goodsTotal, downPayment, markupPercent,
          lateFee, guarantor, schedule, lateFeesCollected);
}

}  // namespace zv
