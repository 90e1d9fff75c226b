/*
 * Pins down how a repair ticket is read from JSON, written back and billed. One full sample ticket
 * feeds the tests: it is read and written again for a text comparison, broken one key at a time to
 * see the reader refuse it, and used as the starting point for the money and warranty sums. The
 * billing test changes one ticket object step by step, so its checks depend on the order of the
 * assignments before them. The last test covers the status table that ticket openness is checked
 * against.
 */
#include <gtest/gtest.h>

#include "data/repair_ticket.h"
#include "support/json_keys.h"

using namespace zv;
using zv::test::keysOf;
using zv::test::with;
using zv::test::without;

namespace {

// Keys stand in the order toJson writes them, because the round trip compares whole texts. The
// first part leaves out storeId and the second names c7, so both forms of a part are covered.
// Changing an amount here also changes the sums expected in BillAndWarranty.
Json ticketJson() {
    return Json::parse(R"({
        "id": "r-1", "number": 1001, "createdAt": "2026-03-01T10:00:00.000",
        "customerName": "عميل", "phone": "0100", "customerId": null,
        "deviceName": "Nexa 12", "imei": "490154203237518", "issue": "شاشة مكسورة",
        "accessories": "جراب", "passcode": "1234", "estimate": 500.0, "deposit": 100.0,
        "labor": 200.0, "technician": "مينا", "status": "delivered", "warrantyDays": 30,
        "deliveredAt": "2026-03-05T18:00:00.000",
        "parts": [
            {"productId": "p-screen", "name": "شاشة", "qty": 1.0, "price": 150.0, "cost": 90.0},
            {"productId": "p-glue", "name": "غراء", "qty": 2.0, "price": 10.0, "cost": 4.0, "storeId": "c7"}
        ],
        "history": [{"date": "2026-03-01T10:00:00.000", "text": "استلام الجهاز + مقدم 100 ج.م", "by": "النظام"}]
    })");
}

}  // namespace

TEST(RepairTicket, RoundTripsEveryKeyInOrder) {
    const Json in = ticketJson();
    const auto t = RepairTicket::fromJson(in);
    ASSERT_EQ(t->parts.size(), 2u);
    EXPECT_EQ(t->parts[0].storeId, "main");
    EXPECT_EQ(t->parts[1].storeId, "c7");

    const Json out = t->toJson();
    // Comparing the dumped text is stricter than comparing values: a key out of order, or 1.0
    // written as 1, would fail here.
    EXPECT_EQ(out.dump(), in.dump());
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{
                               "id",         "number",       "createdAt",   "customerName", "phone",
                               "customerId", "deviceName",   "imei",        "issue",        "accessories",
                               "passcode",   "estimate",     "deposit",     "labor",        "technician",
                               "status",     "warrantyDays", "deliveredAt", "parts",        "history"}));
    // The part's store is written only when it is not the main store.
    EXPECT_EQ(keysOf(out["parts"][0]),
              (std::vector<std::string>{"productId", "name", "qty", "price", "cost"}));
    EXPECT_EQ(keysOf(out["parts"][1]),
              (std::vector<std::string>{"productId", "name", "qty", "price", "cost", "storeId"}));
    EXPECT_EQ(keysOf(out["history"][0]), (std::vector<std::string>{"date", "text", "by"}));
}

TEST(RepairTicket, MissingKeysTakeTheirDefaults) {
    // Only the keys without a default are given: id and createdAt for the ticket, productId for a
    // part and date for a history event. StrictReadingFails shows that leaving out any of these
    // throws.
    const auto t = RepairTicket::fromJson(Json::parse(
        R"({"id": "r-1", "createdAt": "2026-03-01", "parts": [{"productId": "p1"}],
            "history": [{"date": "2026-03-01"}]})"));
    EXPECT_EQ(t->number, 0);
    EXPECT_EQ(t->status, "received");
    EXPECT_TRUE(t->isOpen());
    EXPECT_EQ(t->warrantyDays, 30);
    EXPECT_EQ(t->customerId, std::nullopt);
    EXPECT_EQ(t->deliveredAt, std::nullopt);
    EXPECT_EQ(t->parts[0].qty, 1.0);
    EXPECT_EQ(t->parts[0].name, "");
    EXPECT_EQ(t->parts[0].storeId, "main");
    EXPECT_EQ(t->history[0].by, "");

    const Json out = t->toJson();
    // An unset optional is written as null, so its key stays in the output, whereas a part's main
    // store is left out altogether.
    EXPECT_EQ(out["customerId"], nullptr);
    EXPECT_EQ(out["deliveredAt"], nullptr);
    EXPECT_FALSE(out["parts"][0].contains("storeId"));
}

TEST(RepairTicket, StrictReadingFails) {
    const Json base = ticketJson();
    // Works on a copy of base, so each case carries a single fault and the cases cannot affect one
    // another.
    auto withPart = [&](const char* key, Json value) {
        Json j = base;
        j["parts"][0][key] = std::move(value);
        return j;
    };
    // The JSON type counts as well as the value: 1001.0 is refused for number although it is
    // whole, and a null productId is refused like a missing one.
    const std::pair<const char*, Json> cases[] = {
        {"no id", without(base, "id")},
        {"no createdAt", without(base, "createdAt")},
        {"number real", with(base, "number", 1001.0)},
        {"warrantyDays real", with(base, "warrantyDays", 30.5)},
        {"deposit as text", with(base, "deposit", "100")},
        {"customerId a number", with(base, "customerId", 7)},
        {"deliveredAt garbage", with(base, "deliveredAt", "tomorrow")},
        {"parts an object", with(base, "parts", Json::object())},
        {"part without product", withPart("productId", nullptr)},
        {"part qty as text", withPart("qty", "1")},
        {"part store a number", withPart("storeId", 3)},
        {"event without date", with(base, "history", Json::parse(R"([{"text": "x"}])"))},
    };
    for (const auto& [name, doc] : cases) EXPECT_THROW(RepairTicket::fromJson(doc), ReadError) << name;
}

TEST(RepairTicket, BillAndWarranty) {
    const auto t = RepairTicket::fromJson(ticketJson());
    EXPECT_EQ(t->code(), "R-1001");
    EXPECT_FALSE(t->isOpen());
    // Quantity times price over the parts: 1 x 150 + 2 x 10 = 170. The cost below goes the same
    // way, 1 x 90 + 2 x 4 = 98.
    EXPECT_EQ(t->partsTotal(), 170.0);
    EXPECT_EQ(t->partsCost(), 98.0);
    // Labor 200 plus parts 170 gives 370. Taking off the deposit of 100 leaves 270, and taking off
    // the parts cost of 98 leaves a profit of 272.
    EXPECT_EQ(t->total(), 370.0);  // the estimate is not billed
    EXPECT_EQ(t->remaining(), 270.0);
    EXPECT_EQ(t->profit(), 272.0);

    // Delivered 2026-03-05 18:00: covered up to 2026-04-04 18:00 on the wall clock.
    ASSERT_TRUE(t->warrantyUntil());
    EXPECT_EQ(*t->warrantyUntil(), DateTime(2026, 4, 4, 18, 0));
    EXPECT_TRUE(t->underWarranty(DateTime(2026, 4, 4, 18, 0)));
    // The end itself is still covered; the last argument puts this time just past it.
    EXPECT_FALSE(t->underWarranty(DateTime(2026, 4, 4, 18, 0, 0, 0, 1)));

    t->deposit = 500;
    // 370 - 500 = -130: a deposit above the bill gives a negative remainder and is not cut off at
    // zero.
    EXPECT_EQ(t->remaining(), -130.0);

    // Days of 24 hours: around Cairo's clock changes the wall-clock end moves by the hour.
    const struct {
        DateTime delivered;
        int days;
        DateTime until;
    } spans[] = {
        {DateTime(2026, 4, 20, 18, 0), 7, DateTime(2026, 4, 27, 19, 0)},     // clocks forward 24 April
        {DateTime(2026, 10, 20, 18, 0), 30, DateTime(2026, 11, 19, 17, 0)},  // clocks back 29 October
        {DateTime(2026, 4, 20, 18, 0), 0, DateTime(2026, 4, 20, 18, 0)},
    };
    for (const auto& s : spans) {
        // The end is worked out from the current fields at each call, so assigning them is enough
        // to test another span.
        t->deliveredAt = s.delivered;
        t->warrantyDays = s.days;
        EXPECT_EQ(t->warrantyUntil(), s.until) << s.delivered.toIso().toStdString();
    }
    // The loop leaves a zero-day span in April. Putting back one that covers 6 March makes the
    // false below come from the status and not from the dates.
    t->deliveredAt = DateTime(2026, 3, 5, 18, 0);
    t->warrantyDays = 30;

    t->status = "cancelled";
    EXPECT_FALSE(t->underWarranty(DateTime(2026, 3, 6)));
    t->status = "delivered";
    t->deliveredAt.reset();
    EXPECT_EQ(t->warrantyUntil(), std::nullopt);
    EXPECT_FALSE(t->underWarranty(DateTime(2026, 3, 6)));
}

TEST(RepairStatus, LabelsCustomerTextsAndOpenSet) {
    struct Row {
        QString value, label, text;
        bool open;
    };
    // Rows stand in the order RepairStatus::all() must return. The last one is an unknown status:
    // it comes back unchanged as its own label and text, and counts as not open.
    const Row rows[] = {
        {"received", "اتستلم", "استلمنا جهازك وهيدخل الفحص قريب", true},
        {"diagnosing", "بيتفحص", "جهازك بيتفحص دلوقتي", true},
        {"waiting_part", "مستني قطعة", "جهازك مستني قطعة غيار، وهنبلغك أول ما توصل", true},
        {"repairing", "بيتصلح", "جهازك بيتصلح دلوقتي", true},
        {"ready", "جاهز للتسليم", "جهازك جاهز! تقدر تيجي تستلمه", true},
        {"delivered", "اتسلّم", "تم تسليم جهازك، شكرًا لثقتك", false},
        {"cancelled", "اتلغى", "تم إلغاء طلب الصيانة، تقدر تستلم جهازك", false},
        {"lost", "lost", "lost", false},
    };
    QStringList order;
    for (const Row& r : rows) {
        EXPECT_EQ(RepairStatus::label(r.value), r.label);
        EXPECT_EQ(RepairStatus::customerText(r.value), r.text);
        EXPECT_EQ(RepairStatus::isOpen(r.value), r.open) << r.value.toStdString();
        if (r.value != "lost") order << r.value;
    }
    EXPECT_EQ(RepairStatus::all(), order);
}
