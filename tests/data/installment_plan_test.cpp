/*
 * Pins down installment plans from three sides: how they are read and written as JSON, how
 * buildSchedule splits a sum into monthly dues, and how the paid, late and owed figures follow
 * from a schedule. Lateness and fees take the current time as an argument, so they are checked
 * against fixed dates, some chosen around Cairo's clock changes. Small helpers reduce schedules to
 * plain lists of amounts or days, which keeps the expected values in tables.
 */
#include <gtest/gtest.h>

#include "data/installment_plan.h"
#include "support/json_keys.h"

using namespace zv;
using zv::test::keysOf;
using zv::test::with;
using zv::test::without;

namespace {

// A plan cut short: 9000 less 2000 leaves 7000, and 20 percent on top makes 8400, or ten times
// 840, but just two of those installments are in the schedule. Totals taken from this sample
// therefore come to 1680, not 8400.
Json planJson() {
    return Json::parse(R"({
        "id": "pl-1", "number": 3, "createdAt": "2026-01-10T12:00:00.000123",
        "customerId": "cu-1", "invoiceId": "inv-9", "customerIdNo": "29001011234567",
        "goodsTotal": 9000.0, "downPayment": 2000.0, "markupPercent": 20.0, "lateFee": 50.0,
        "guarantor": {"name": "حسن", "phone": "0100", "idNo": "2800", "address": ""},
        "schedule": [
            {"index": 1, "due": "2026-02-10T00:00:00.000", "amount": 840.0, "paid": 840.0,
             "paidAt": "2026-02-12T09:00:00.000"},
            {"index": 2, "due": "2026-03-10T00:00:00.000", "amount": 840.0, "paid": 100.0, "paidAt": null}
        ],
        "lateFeesCollected": 0.0})");
}

std::vector<double> amounts(const std::vector<Installment>& s) {
    std::vector<double> out;
    for (const Installment& i : s) out.push_back(i.amount);
    return out;
}

std::vector<QDate> dues(const std::vector<Installment>& s) {
    std::vector<QDate> out;
    for (const Installment& i : s) {
        // Checked in the helper, so each test that compares days also proves that the time of day
        // is dropped.
        EXPECT_EQ(i.due.microsOfDay(), 0) << "dues fall at local midnight";
        out.push_back(i.due.date());
    }
    return out;
}

Installment due(QDate day, double amount = 100, double paid = 0) {
    Installment i;
    i.due = DateTime(day, 0);
    i.amount = amount;
    i.paid = paid;
    return i;
}

}  // namespace

TEST(InstallmentPlan, RoundTripsEveryKeyInOrder) {
    const Json in = planJson();
    const auto p = InstallmentPlan::fromJson(in);
    EXPECT_EQ(p->guarantor.name, "حسن");
    ASSERT_EQ(p->schedule.size(), 2u);
    EXPECT_EQ(p->schedule[1].paidAt, std::nullopt);

    const Json out = p->toJson();
    EXPECT_EQ(out.dump(), in.dump());
    EXPECT_EQ(keysOf(out),
              (std::vector<std::string>{"id", "number", "createdAt", "customerId", "invoiceId",
                                        "customerIdNo", "goodsTotal", "downPayment", "markupPercent",
                                        "lateFee", "guarantor", "schedule", "lateFeesCollected"}));
    EXPECT_EQ(keysOf(out["guarantor"]), (std::vector<std::string>{"name", "phone", "idNo", "address"}));
    EXPECT_EQ(keysOf(out["schedule"][0]),
              (std::vector<std::string>{"index", "due", "amount", "paid", "paidAt"}));
}

TEST(InstallmentPlan, MissingKeysTakeTheirDefaults) {
    const auto p = InstallmentPlan::fromJson(Json::parse(
        R"({"id": "pl-1", "createdAt": "2026-01-10", "customerId": "c", "invoiceId": "i",
            "goodsTotal": 500, "schedule": [{"due": "2026-02-10"}]})"));
    EXPECT_EQ(p->number, 0);
    EXPECT_EQ(p->goodsTotal, 500.0);
    EXPECT_EQ(p->lateFee, 0.0);
    EXPECT_TRUE(p->guarantor.isEmpty());
    EXPECT_EQ(p->guarantor.address, "");
    EXPECT_EQ(p->schedule[0].index, 0);
    EXPECT_EQ(p->schedule[0].amount, 0.0);
    EXPECT_EQ(p->toJson()["schedule"][0]["paidAt"], nullptr);
}

TEST(InstallmentPlan, StrictReadingFails) {
    const Json base = planJson();
    auto withInstallment = [&](const char* key, Json value) {
        Json j = base;
        j["schedule"][0][key] = std::move(value);
        return j;
    };
    const std::pair<const char*, Json> cases[] = {
        {"no id", without(base, "id")},
        {"no createdAt", without(base, "createdAt")},
        {"no customerId", without(base, "customerId")},
        {"no invoiceId", with(base, "invoiceId", nullptr)},
        {"number real", with(base, "number", 3.0)},
        {"amount as text", with(base, "goodsTotal", "9000")},
        {"guarantor a text", with(base, "guarantor", "حسن")},
        {"guarantor name a number", with(base, "guarantor", Json::parse(R"({"name": 1})"))},
        {"schedule an object", with(base, "schedule", Json::object())},
        {"installment without due", withInstallment("due", nullptr)},
        {"installment index real", withInstallment("index", 1.5)},
        {"installment paidAt garbage", withInstallment("paidAt", "soon")},
        {"installment paid as flag", withInstallment("paid", true)},
    };
    for (const auto& [name, doc] : cases) EXPECT_THROW(InstallmentPlan::fromJson(doc), ReadError) << name;
}

TEST(BuildSchedule, AmountsAreMultiplesOfFiveAndTheLastTakesTheRest) {
    struct Case {
        double total;
        int count;
        std::vector<double> expected;
    };
    // A share is rounded down to a multiple of five: 8400 over 9 is 933.33, so eight installments
    // of 930 make 7440 and the last takes 960. 12 over 3 is 4 each, which rounds down to nothing,
    // so the last carries all 12. A single installment takes the whole sum, rounded to two
    // decimals, and a count of zero or less gives an empty schedule. The sum just under 1000 has
    // to give 500 twice; rounding its raw half down would give 495 and 505.
    const Case cases[] = {
        {8400, 10, std::vector<double>(10, 840)},
        {8400, 9, {930, 930, 930, 930, 930, 930, 930, 930, 960}},
        {1000, 3, {330, 330, 340}},
        {1000, 1, {1000}},
        {12, 3, {0, 0, 12}},
        {1000.126, 1, {1000.13}},
        {1000.1 - 0.1, 2, {500, 500}},  // 999.9999999999999 in binary
        {500, 0, {}},
        {500, -2, {}},
    };
    for (const Case& c : cases) {
        const auto s = buildSchedule(DateTime(2026, 2, 10), c.count, c.total);
        EXPECT_EQ(amounts(s), c.expected) << c.total << " over " << c.count;
        for (size_t k = 0; k < s.size(); ++k) {
            EXPECT_EQ(s[k].index, int(k) + 1);
            EXPECT_EQ(s[k].paid, 0.0);
            EXPECT_EQ(s[k].paidAt, std::nullopt);
        }
    }
}

TEST(BuildSchedule, DuesKeepTheFirstDaysDayOfMonthClampedToTheMonthsEnd) {
    // Each due is counted from the first day rather than from the one before it. Stepping on from
    // 28 February would give 28 March, and the 31st would be lost for the rest of the plan.
    EXPECT_EQ(
        dues(buildSchedule(DateTime(2026, 1, 31, 15, 20), 5, 500)),
        (std::vector<QDate>{{2026, 1, 31}, {2026, 2, 28}, {2026, 3, 31}, {2026, 4, 30}, {2026, 5, 31}}));
    // 2028 is a leap year, so the 30th is clamped to 29 February.
    EXPECT_EQ(dues(buildSchedule(DateTime(2028, 1, 30), 3, 300)),
              (std::vector<QDate>{{2028, 1, 30}, {2028, 2, 29}, {2028, 3, 30}}));
    EXPECT_EQ(dues(buildSchedule(DateTime(2026, 12, 15), 3, 300)),
              (std::vector<QDate>{{2026, 12, 15}, {2027, 1, 15}, {2027, 2, 15}}));
    // The day whose midnight daylight saving skips still gets a midnight due.
    EXPECT_EQ(dues(buildSchedule(DateTime(2026, 3, 24), 2, 200)),
              (std::vector<QDate>{{2026, 3, 24}, {2026, 4, 24}}));
}

TEST(InstallmentPlan, DerivedFigures) {
    InstallmentPlan p;
    p.number = 3;
    p.goodsTotal = 1000;
    p.downPayment = 0;
    // Splits into 0, 0 and 12, which is why the third installment is the next one due although no
    // payment was made.
    p.schedule = buildSchedule(DateTime(2026, 2, 10), 3, 12);
    EXPECT_EQ(p.code(), "T-3");
    EXPECT_EQ(p.paidCount(), 2);  // the two zero installments count as paid
    ASSERT_NE(p.nextDue(), nullptr);
    EXPECT_EQ(p.nextDue()->index, 3);
    // Markup is the schedule's total less the financed part, which is goods less down payment: 12
    // - (1000 - 0). A negative result is kept as it is.
    EXPECT_EQ(p.markup(), 12 - 1000.0);

    const auto full = InstallmentPlan::fromJson(planJson());
    EXPECT_EQ(full->scheduleTotal(), 1680.0);
    EXPECT_EQ(full->paidTotal(), 940.0);
    EXPECT_EQ(full->remaining(), 740.0);
    EXPECT_FALSE(full->closed());
    // The financed part is 9000 - 2000 = 7000, so the shortened schedule gives a markup of -5320.
    EXPECT_EQ(full->markup(), 1680 - 7000.0);
    full->schedule[1].paid = 839.995;  // within 0.009 counts as paid
    EXPECT_TRUE(full->schedule[1].isPaid());
    EXPECT_TRUE(full->closed());
    EXPECT_EQ(full->nextDue(), nullptr);
    // A gap of 0.01 is beyond the 0.009 tolerance, so one missing hundredth keeps the installment
    // open.
    full->schedule[1].paid = 839.99;
    EXPECT_FALSE(full->schedule[1].isPaid());
}

TEST(Installment, LatenessCountsCalendarDays) {
    struct Case {
        const char* name;
        Installment inst;
        DateTime now;
        bool late, dueToday;
        int daysLate;
    };
    // Lateness goes by calendar date and not by hours: at 23:59 on the due day nothing is late,
    // and one second into the next day it is one day late. daysLate gives 0, not a negative count,
    // for a due still to come, and 0 for one paid in full, however old.
    const Case cases[] = {
        {"due today", due({2026, 3, 10}), DateTime(2026, 3, 10, 23, 59), false, true, 0},
        {"due yesterday", due({2026, 3, 9}), DateTime(2026, 3, 10, 0, 0, 1), true, false, 1},
        {"due tomorrow", due({2026, 3, 11}), DateTime(2026, 3, 10, 12), false, false, 0},
        {"paid and old", due({2026, 1, 1}, 100, 100), DateTime(2026, 3, 10), false, false, 0},
        // 2026-04-24 starts at 01:00 in Cairo: a due at its midnight is still due today, not late.
        {"due on the skipped midnight", due({2026, 4, 24}), DateTime(2026, 4, 24, 10), false, true, 0},
        // Seven calendar days although only 7 × 24 − 1 hours passed.
        {"across the spring change", due({2026, 4, 20}), DateTime(2026, 4, 27, 9), true, false, 7},
        {"across the autumn change", due({2026, 10, 27}), DateTime(2026, 11, 3, 9), true, false, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.inst.isLate(c.now), c.late) << c.name;
        EXPECT_EQ(c.inst.isDueToday(c.now), c.dueToday) << c.name;
        EXPECT_EQ(c.inst.daysLate(c.now), c.daysLate) << c.name;
    }
}

TEST(InstallmentPlan, LateFeesDueOncePerLateInstallment) {
    InstallmentPlan p;
    p.lateFee = 50;
    // Each installment stands for one case: unpaid and late, paid two days late, paid on its day,
    // due today, still to come.
    p.schedule = {due({2026, 3, 1}), due({2026, 3, 2}, 100, 100), due({2026, 3, 3}, 100, 100),
                  due({2026, 3, 10}), due({2026, 3, 20})};
    p.schedule[1].paidAt = DateTime(2026, 3, 4, 9);   // two days late: counts for ever
    p.schedule[2].paidAt = DateTime(2026, 3, 3, 23);  // within a day: no fee
    const DateTime now(2026, 3, 10, 12);              // [3] is due today, [4] later

    EXPECT_EQ(p.late(now).size(), 1u);
    // late() hands back pointers into the plan's own schedule, so they go stale if the schedule is
    // reassigned or grows.
    EXPECT_EQ(p.late(now)[0], &p.schedule[0]);
    // 50 for the unpaid [0] and 50 for [1], which was paid late. late() leaves [1] out because
    // nothing is left to pay on it, while its fee stays owed.
    EXPECT_EQ(p.lateFeesDue(now), 100.0);
    // [3] and [4] are late by then as well, which makes four fees of 50.
    EXPECT_EQ(p.lateFeesDue(DateTime(2026, 3, 25)), 200.0);  // a month later still one fee each
    p.lateFeesCollected = 60;
    EXPECT_EQ(p.lateFeesDue(now), 40.0);
    p.lateFeesCollected = 500;
    // Collecting more than was charged gives zero, not a credit of 400.
    EXPECT_EQ(p.lateFeesDue(now), 0.0);
}
