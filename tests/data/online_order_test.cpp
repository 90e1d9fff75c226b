/*
 * Checks how an online order and its lines are read from JSON, written back and turned into the
 * values shown for them. One full platform order is the shared starting document: the round trip
 * compares it with its own output, the strict cases each spoil one value in a copy of it, and the
 * derived values are worked out from it. A much smaller local order shows the defaults and which
 * keys are then left out. Key order and the difference between whole and real numbers are part of
 * what is compared.
 */
#include <gtest/gtest.h>

#include "data/online_order.h"
#include "support/json_keys.h"

using namespace zv;
using zv::test::keysOf;
using zv::test::with;
using zv::test::without;

namespace {

// The values are chosen to be easy to lose: a date with a single microsecond, an external id of
// digits kept as text, amounts written as reals, and serials on one line but not on the other.
// Other tests rely on particular figures here, such as the total and the code, so a change has to
// be carried into them.
Json platformOrderJson() {
    return Json::parse(R"({
        "id": "o-1", "number": 1002, "customerName": "سارة", "phone": "0111", "address": "المعادي",
        "note": "بعد الساعة 5",
        "lines": [
            {"productId": "p1", "name": "شاحن", "qty": 2.0, "price": 150.0, "cost": 90.0},
            {"productId": "tovrix:77", "name": "جراب", "qty": 1.0, "price": 60.0, "cost": 0.0,
             "serials": ["A1", "B2"]}
        ],
        "date": "2026-03-01T10:00:00.000001", "status": "delivered", "invoiceNumber": 15,
        "source": "tovrix", "externalId": "9001", "code": "TX-55", "currency": "egp",
        "paymentStatus": "refunded", "gateway": "Card", "shipping": 30.0, "discount": 10.0,
        "returnInvoiceNumber": 16, "stockTracked": true, "stockApplied": true})");
}

}  // namespace

TEST(OnlineOrder, RoundTripsEveryKeyInOrder) {
    const Json in = platformOrderJson();
    const auto o = OnlineOrder::fromJson(in);
    EXPECT_EQ(o->invoiceNumber, 15);
    EXPECT_EQ(o->lines[1].serials, (std::vector<QString>{"A1", "B2"}));
    // Comparing the dumped text catches what a comparison by value could let through: keys in
    // another order, or 150.0 written back as 150.
    EXPECT_EQ(o->toJson().dump(), in.dump());
    EXPECT_EQ(keysOf(o->toJson()), (std::vector<std::string>{"id",
                                                             "number",
                                                             "customerName",
                                                             "phone",
                                                             "address",
                                                             "note",
                                                             "lines",
                                                             "date",
                                                             "status",
                                                             "invoiceNumber",
                                                             "source",
                                                             "externalId",
                                                             "code",
                                                             "currency",
                                                             "paymentStatus",
                                                             "gateway",
                                                             "shipping",
                                                             "discount",
                                                             "returnInvoiceNumber",
                                                             "stockTracked",
                                                             "stockApplied"}));
    // The first line has no serials, so the key is left out rather than written as an empty list.
    EXPECT_EQ(keysOf(o->toJson()["lines"][0]),
              (std::vector<std::string>{"productId", "name", "qty", "price", "cost"}));
}

TEST(OnlineOrder, ALocalOrderWritesOnlyItsOwnKeys) {
    const auto o = OnlineOrder::fromJson(
        Json::parse(R"({"id": "o-2", "number": 1001, "date": "2026-03-01T10:00:00.000"})"));
    EXPECT_EQ(o->status, "new");
    EXPECT_EQ(o->source, "local");
    EXPECT_FALSE(o->stockTracked);
    EXPECT_EQ(o->invoiceNumber, std::nullopt);
    const Json out = o->toJson();
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"id", "number", "customerName", "phone", "address",
                                                     "note", "lines", "date", "status", "invoiceNumber"}));
    // An order without an invoice still writes the key, with null, while the platform's keys are
    // dropped altogether.
    EXPECT_EQ(out["invoiceNumber"], nullptr);
    EXPECT_EQ(out["lines"], Json::array());
}

TEST(OnlineOrder, StrictReadingFails) {
    const Json base = platformOrderJson();
    // Works on a copy, so each case has one fault in an otherwise readable order. Passing nullptr
    // stores a JSON null under the key; it does not take the key away.
    auto withLine = [&](const char* key, Json value) {
        Json j = base;
        j["lines"][0][key] = std::move(value);
        return j;
    };
    // A whole value is not enough for the integer fields: 1002.0 and 15.0 are real numbers in JSON
    // and are refused like text.
    const std::pair<const char*, Json> cases[] = {
        {"no id", without(base, "id")},
        {"no number", without(base, "number")},
        {"number real", with(base, "number", 1002.0)},
        {"no date", without(base, "date")},
        {"invoiceNumber real", with(base, "invoiceNumber", 15.0)},
        {"invoiceNumber text", with(base, "invoiceNumber", "15")},
        {"shipping text", with(base, "shipping", "30")},
        {"stockTracked number", with(base, "stockTracked", 1)},
        {"externalId number", with(base, "externalId", 9001)},
        {"lines an object", with(base, "lines", Json::object())},
        {"line without product", withLine("productId", nullptr)},
        {"line without name", withLine("name", nullptr)},
        {"line qty text", withLine("qty", "2")},
        {"line serials text", withLine("serials", "A1")},
        {"line serial an object", withLine("serials", Json::parse(R"([{"s": 1}])"))},
    };
    for (const auto& [name, doc] : cases) EXPECT_THROW(OnlineOrder::fromJson(doc), ReadError) << name;
}

TEST(OnlineOrder, DerivedValues) {
    const auto o = OnlineOrder::fromJson(platformOrderJson());
    // Two at 150 and one at 60 make 360; shipping adds 30 and the discount takes off 10, giving
    // 380. The cost of a line plays no part.
    EXPECT_EQ(o->total(), 300 + 60 + 30 - 10.0);
    EXPECT_EQ(o->displayCode(), "TX-55");
    EXPECT_TRUE(o->isTovrix());
    EXPECT_FALSE(o->foreignCurrency());  // "egp" in any case is the home currency
    EXPECT_TRUE(o->isOpen());
    EXPECT_FALSE(o->isKept());  // refunded
    EXPECT_EQ(o->invoiceText(), "طلب Tovrix #TX-55");
    // With no code and a local source, the text falls back to the order's number and the local
    // wording.
    o->code.clear();
    o->source = "local";
    EXPECT_EQ(o->invoiceText(), "طلب أونلاين #1002");

    // An order with no gateway at all counts as cash on delivery.
    const std::pair<QString, bool> gateways[] = {
        {"", true},           {"COD", true},   {"Cash on delivery", true},
        {"paymob-cod", true}, {"Card", false}, {"wallet", false}};
    for (const auto& [g, cod] : gateways) {
        o->gateway = g;
        EXPECT_EQ(o->isCod(), cod) << g.toStdString();
    }
    // Blank text means the home currency, and spaces around the code and its letter case are
    // ignored.
    const std::pair<QString, bool> currencies[] = {
        {"", false}, {"   ", false}, {" eGp ", false}, {"USD", true}, {"sar", true}};
    for (const auto& [c, foreign] : currencies) {
        o->currency = c;
        EXPECT_EQ(o->foreignCurrency(), foreign) << c.toStdString();
    }
    // A status outside the known ones is shown as it stands and still counts as open; just
    // cancelled and returned close an order.
    const std::pair<QString, QString> statuses[] = {{"new", "جديد"},
                                                    {"preparing", "قيد التجهيز"},
                                                    {"delivering", "في الطريق"},
                                                    {"delivered", "تم التسليم"},
                                                    {"cancelled", "ملغي"},
                                                    {"returned", "مرتجع"},
                                                    {"on_hold", "on_hold"}};
    for (const auto& [s, label] : statuses) {
        o->status = s;
        EXPECT_EQ(o->statusLabel(), label);
        EXPECT_EQ(o->isOpen(), s != "cancelled" && s != "returned") << s.toStdString();
    }
}

TEST(Line, SerialsWrittenOnlyWhenPresentAndNumbersReadAsText) {
    const Line plain("p1", "شاحن", 2, 150, 90);
    EXPECT_EQ(keysOf(plain.toJson()),
              (std::vector<std::string>{"productId", "name", "qty", "price", "cost"}));

    // Price and cost may be missing, and a whole quantity is accepted where a real is kept. A
    // serial given as a number becomes text on reading and is written back as text, so the number
    // form does not survive a round trip.
    const Line read = Line::fromJson(
        Json::parse(R"({"productId": "p1", "name": "هاتف", "qty": 2, "serials": ["B", 356938035643809]})"));
    EXPECT_EQ(read.qty, 2.0);
    EXPECT_EQ(read.serials, (std::vector<QString>{"B", "356938035643809"}));
    EXPECT_EQ(read.toJson()["serials"], Json::parse(R"(["B", "356938035643809"])"));

    // One serial is replaced and one appended, so the original would show it if the copy shared
    // its list.
    Line copy = read.copy();
    copy.serials[0] = "Z";
    copy.serials.push_back("Y");
    EXPECT_EQ(read.serials, (std::vector<QString>{"B", "356938035643809"}));
}
