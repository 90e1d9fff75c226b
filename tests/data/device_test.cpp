/*
 * Holds the reading and writing of a stored device to exact results: a full document comes back
 * byte for byte, absent optional keys take fixed defaults, and values of the wrong type raise
 * ReadError. The round trip and the failure cases start from one complete sample, so a change to
 * that sample reaches both. A last test checks the Arabic labels of statuses and history kinds,
 * including what an unknown value gives.
 */
#include <gtest/gtest.h>

#include "data/device.h"
#include "support/json_keys.h"

using namespace zv;
using zv::test::keysOf;
using zv::test::with;
using zv::test::without;

namespace {

// The keys stand in the order toJson writes them, since the round trip compares the text as well
// as the values. One history event has a ref and the other a null, so both forms are carried
// through.
Json soldDeviceJson() {
    return Json::parse(R"({
        "id": "1700000000000000-3", "imei": "490154203237518", "productId": "p1",
        "status": "sold", "storeId": "c7", "cost": 7150.5,
        "buyInvoiceId": "inv-1", "saleInvoiceId": "inv-2", "customerId": "cu-1",
        "used": true, "usedBuyId": "ub-1",
        "history": [
            {"date": "2026-03-01T10:00:00.000", "kind": "purchase", "note": "من مورد بسعر 7000 ج.م", "ref": "شراء 1"},
            {"date": "2026-03-02T11:30:00.000250", "kind": "sale", "note": "لـ عميل نقدي بسعر 9000 ج.م", "ref": null}
        ]})");
}

}  // namespace

TEST(Device, RoundTripsEveryKeyInOrder) {
    const Json in = soldDeviceJson();
    const auto d = Device::fromJson(in);
    EXPECT_EQ(d->cost, 7150.5);
    ASSERT_EQ(d->history.size(), 2u);
    // The six decimals .000250 split into 0 milliseconds and 250 microseconds, the last two
    // arguments.
    EXPECT_EQ(d->history[1].date, DateTime(2026, 3, 2, 11, 30, 0, 0, 250));
    EXPECT_EQ(d->history[1].ref, std::nullopt);

    const Json out = d->toJson();
    EXPECT_EQ(out, in);
    EXPECT_EQ(out.dump(), in.dump());  // same key order, same number forms
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"id", "imei", "productId", "status", "storeId", "cost",
                                                     "buyInvoiceId", "saleInvoiceId", "customerId", "used",
                                                     "usedBuyId", "history"}));
    EXPECT_EQ(keysOf(out["history"][0]), (std::vector<std::string>{"date", "kind", "note", "ref"}));
}

TEST(Device, MissingOptionalKeysReadAsAnAvailableUnitInTheMainStore) {
    const auto d = Device::fromJson(Json::parse(
        R"({"id": "d1", "imei": "X1", "productId": "p1", "cost": 7000,
            "history": [{"date": "2026-01-05T09:00:00.000"}]})"));
    EXPECT_EQ(d->status, "available");
    EXPECT_TRUE(d->isAvailable());
    EXPECT_EQ(d->storeId, "main");
    EXPECT_EQ(d->cost, 7000.0);
    EXPECT_FALSE(d->used);
    EXPECT_EQ(d->buyInvoiceId, std::nullopt);
    EXPECT_EQ(d->history[0].kind, "note");
    EXPECT_EQ(d->history[0].label(), "ملاحظة");
    EXPECT_EQ(d->history[0].note, "");

    // Written back with every key, nulls for the empty ones.
    const Json out = d->toJson();
    EXPECT_EQ(out["buyInvoiceId"], nullptr);
    EXPECT_EQ(out["usedBuyId"], nullptr);
    EXPECT_EQ(out["status"], "available");
    // The input had the whole number 7000; the cost is still written back as a real number.
    EXPECT_TRUE(out["cost"].is_number_float());
    EXPECT_EQ(out["history"][0]["ref"], nullptr);
}

TEST(Device, StrictReadingFails) {
    const Json base = soldDeviceJson();
    // Each document differs from the valid sample in one key, so a case that fails to throw points
    // at that key's check. Where the history is replaced, its single event carries just the fault
    // under test.
    const std::pair<const char*, Json> cases[] = {
        {"no id", without(base, "id")},
        {"null imei", with(base, "imei", nullptr)},
        {"no productId", without(base, "productId")},
        {"numeric imei", with(base, "imei", 490154203237518)},
        {"cost as text", with(base, "cost", "7000")},
        {"used as text", with(base, "used", "true")},
        {"status not text", with(base, "status", 1)},
        {"history not a list", with(base, "history", Json::object())},
        {"history of texts", with(base, "history", Json::array({"x"}))},
        {"event without date", with(base, "history", Json::parse(R"([{"kind": "sale"}])"))},
        {"event date unparsable", with(base, "history", Json::parse(R"([{"date": "yesterday"}])"))},
        {"event ref a number", with(base, "history", Json::parse(R"([{"date": "2026-01-01", "ref": 5}])"))},
    };
    for (const auto& [name, doc] : cases) EXPECT_THROW(Device::fromJson(doc), ReadError) << name;
}

TEST(Device, StatusAndEventLabels) {
    // The last pair is a status with no label of its own: its text comes back unchanged.
    const std::pair<QString, QString> statuses[] = {{"available", "متاح"},
                                                    {"sold", "مباع"},
                                                    {"repair", "في الصيانة"},
                                                    {"returned", "مرتجع"},
                                                    {"lost", "lost"}};
    for (const auto& [status, label] : statuses) EXPECT_EQ(DeviceStatus::label(status), label);

    // A kind without a label of its own reads as a plain note, unlike a status, which falls back
    // to its own text.
    const std::pair<QString, QString> kinds[] = {
        {"purchase", "شراء"},  {"sale", "بيع"},     {"used_buy", "شراء مستعمل"}, {"repair", "صيانة"},
        {"transfer", "تحويل"}, {"return", "مرتجع"}, {"note", "ملاحظة"},          {"anything", "ملاحظة"}};
    for (const auto& [kind, label] : kinds) {
        DeviceEvent e;
        e.kind = kind;
        EXPECT_EQ(e.label(), label) << kind.toStdString();
    }
}
