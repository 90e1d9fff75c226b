/*
 * Checks that shop records read from JSON are written back unchanged, and that input of the wrong
 * kind is refused with ReadError. The table tests pair a kind name with a JSON text, and roundTrip
 * turns that name into the matching fromJson and toJson calls, so complete, sparse and malformed
 * records take the same path. Complete and sparse records are compared as dumped text, which makes
 * key order, number form and omitted keys part of the check. The date and number tests read their
 * own output a second time, because a written form must be readable again. The remaining tests
 * build or read single records and check figures, labels, stock per store and PIN hashing. The
 * tests share only the constant hasher and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/qt_print.h"

#include "data/cash_move.h"
#include "data/cashier.h"
#include "data/catalog.h"
#include "data/installment_plan.h"
#include "data/invoice.h"
#include "data/online_order.h"
#include "data/party.h"
#include "data/product.h"
#include "data/repair_ticket.h"
#include "data/settings.h"
#include "data/used_buy.h"

using namespace zv;

namespace {

// Handed both to Cashier::fromJson, which hashes a plain PIN while reading, and to pinMatches,
// which compares against that hash. Using one object for the two steps keeps both sides of a PIN
// check consistent.
const PinHasher kPins(2);

// Reads one record of the named kind and writes it back.
Json roundTrip(const std::string& kind, const Json& in) {
    // Settings and lines come back as values, the other kinds through a pointer, hence the change
    // between "." and "->". Nothing is caught here: a ReadError from any reader must reach the
    // caller, as WrongKindsFailTheReading waits for it.
    if (kind == "settings") return AppSettings::fromJson(in).toJson();
    if (kind == "cashier") return Cashier::fromJson(in, kPins)->toJson();
    if (kind == "company") return Company::fromJson(in)->toJson();
    if (kind == "section") return Section::fromJson(in)->toJson();
    if (kind == "category") return ProductCategory::fromJson(in)->toJson();
    if (kind == "product") return Product::fromJson(in)->toJson();
    if (kind == "party") return Party::fromJson(in)->toJson();
    if (kind == "invoice") return Invoice::fromJson(in)->toJson();
    if (kind == "line") return Line::fromJson(in).toJson();
    if (kind == "cash") return CashMove::fromJson(in)->toJson();
    if (kind == "usedBuy") return UsedBuy::fromJson(in)->toJson();
    // Not a ReadError on purpose of the tables: a misspelled kind then fails the test even where a
    // refused reading is expected, instead of passing as one.
    throw std::logic_error("unknown kind " + kind);
}

// One table row. Both pointers refer to string literals, so nothing is owned or freed. The kind
// has to be one of the names roundTrip compares against.
struct RoundTrip {
    const char* kind;
    const char* json;  // complete, in key order: written back byte for byte
};

}  // namespace

// The dump has no spaces or line breaks, so the expected texts have none either. Amounts keep a
// decimal part even when whole (4500.0), while counters and colours stay integers (7, 4281297919);
// a field changing from one number kind to the other would show up here.
TEST(Records, EveryRecordIsWrittenBackExactlyInKeyOrder) {
    // Kinds listed twice cover both sides of their optional fields. An absent partyId or
    // tradeInInvoiceId is written as null, but returnOf is left out altogether, and a line without
    // serials has no "serials" key. The colour 4281297919 is above 2^31-1, so a signed 32-bit
    // field would not keep it. The first "checks" object holds its keys in an order that sorting
    // would swap, so it also proves that the checklist keeps its stored order.
    const RoundTrip cases[] = {
        {"settings",
         R"({"storeName":"محل النور","lastBackup":"2026-02-01T09:30:00.000","setupDone":false,"shopType":"general",)"
         R"("modDevices":false,"modRepairs":true,"modInstallments":false,"modWallets":true,"phone":"0100",)"
         R"("address":"شارع التحرير","footer":"أهلاً","showCost":false,"allowBelowCost":true,"storeOpen":false,)"
         R"("themeIndex":2})"},
        {"cashier",
         R"({"id":"c-2","name":"سارة","pinSalt":"00112233445566778899aabbccddeeff","pinHash":"ab12","admin":false})"},
        {"company", R"({"id":"co-general","name":"عام","color":4281297919})"},
        {"section", R"({"id":"sec-general","companyId":"co-general","name":"عام"})"},
        {"category", R"({"id":"cat-general","sectionId":"sec-general","name":"عام","color":4281297919})"},
        {"product",
         R"({"id":"p1","name":"جالاكسي A15","description":"128 جيجا","barcode":"6221000","categoryId":"cat-general",)"
         R"("unit":"قطعة","cost":4000.5,"price":4500.0,"wholesalePrice":4400.0,"price3":4300.0,"stock":-1.0,)"
         R"("cashierStock":{"c-2":2.0,"c-3":0.5},"minStock":1.0,"online":false,"serialized":true})"},
        {"party",
         R"({"id":"cu1","supplier":true,"name":"شركة الأمل","phone":"0122","address":"الجيزة","balance":-150.25,)"
         R"("opening":100.0,"creditLimit":0.0})"},
        {"invoice",
         R"({"id":"i1","number":7,"type":"sale","partyId":null,"partyName":"عميل نقدي","lines":[)"
         R"({"productId":"p1","name":"جالاكسي A15","qty":2.0,"price":4500.0,"cost":4000.0,)"
         R"("serials":["356938035643809","356938035643817"]},)"
         R"({"productId":"__installment_markup__","name":"فائدة التقسيط","qty":1.0,"price":300.0,"cost":0.0}],)"
         R"("discount":50.0,"paid":9000.0,"date":"2026-03-01T10:15:30.123456","cashier":"النظام","source":"tovrix",)"
         R"("storeId":"c-2"})"},
        {"invoice",
         R"({"id":"r1","number":8,"type":"sale","partyId":"cu1","partyName":"محمد","lines":[],"discount":-5.0,)"
         R"("paid":-100.0,"date":"2026-03-02T00:00:00.000","cashier":"المدير","source":"pos","storeId":"main",)"
         R"("returnOf":"i1"})"},
        {"cash",
         R"({"id":"m1","date":"2026-03-01T10:00:00.001","amount":-50.0,"kind":"expense","note":"كهرباء","partyId":null})"},
        {"cash",
         R"({"id":"m2","date":"2026-03-01T10:00:00.000","amount":200.0,"kind":"receipt","note":"سند","partyId":"cu1"})"},
        {"usedBuy",
         R"({"id":"u1","number":3,"date":"2026-03-01T11:00:00.000","imei":"356938035643809","productId":"p1",)"
         R"("sellerName":"عميل","sellerPhone":"0111","sellerIdNo":"2900101","checks":{"الشاشة":true,"البطارية":false},)"
         R"("battery":87,"notes":"خدش بسيط","price":3000.0,"cashier":"المدير","tradeInInvoiceId":"i1"})"},
        {"usedBuy",
         R"({"id":"u2","number":4,"date":"2026-03-01T11:00:00.000","imei":"1","productId":"p1","sellerName":"",)"
         R"("sellerPhone":"","sellerIdNo":"","checks":{},"battery":null,"notes":"","price":0.0,"cashier":"",)"
         R"("tradeInInvoiceId":null})"},
    };
    for (const auto& c : cases) {
        // Adds the row's JSON to any failure message below. The check is an EXPECT, so the
        // remaining rows still run after a failure.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(roundTrip(c.kind, Json::parse(c.json)).dump(), c.json);
    }
}

// Here the table holds the expected output and the input comes from the sparse array beside it. A
// default therefore has to be applied by the reader and then also be written out in full.
TEST(Records, MissingKeysTakeTheReadingDefaults) {
    const RoundTrip cases[] = {
        // An empty settings object is a set-up phone shop with every module on and no footer.
        {"settings",
         R"({"storeName":"زرفيلا","lastBackup":"","setupDone":true,"shopType":"phones","modDevices":true,)"
         R"("modRepairs":true,"modInstallments":true,"modWallets":true,"phone":"","address":"","footer":"",)"
         R"("showCost":true,"allowBelowCost":false,"storeOpen":true,"themeIndex":0})"},
        {"category", R"({"id":"c","sectionId":"","name":"n","color":1})"},
        // A stored product without a threshold reads 0 (a new one has 5).
        {"product",
         R"({"id":"p","name":"n","description":"","barcode":"","categoryId":"","unit":"كرتونة","cost":0.0,)"
         R"("price":0.0,"wholesalePrice":0.0,"price3":0.0,"stock":0.0,"cashierStock":{},"minStock":0.0,)"
         R"("online":true,"serialized":false})"},
        {"party",
         R"({"id":"x","supplier":false,"name":"n","phone":"","address":"","balance":0.0,"opening":0.0,)"
         R"("creditLimit":0.0})"},
        {"invoice",
         R"({"id":"i","number":1,"type":"purchase","partyId":null,"partyName":"","lines":[],"discount":0.0,)"
         R"("paid":0.0,"date":"2026-03-01T10:00:00.000","cashier":"","source":"pos","storeId":"main"})"},
        {"line", R"({"productId":"p","name":"n","qty":0.0,"price":0.0,"cost":0.0})"},
        {"cash",
         R"({"id":"m","date":"2026-03-01T10:00:00.000","amount":0.0,"kind":"sale","note":"","partyId":null})"},
        {"usedBuy",
         R"({"id":"u","number":0,"date":"2026-03-01T10:00:00.000","imei":"1","productId":"p","sellerName":"",)"
         R"("sellerPhone":"","sellerIdNo":"","checks":{},"battery":null,"notes":"","price":0.0,"cashier":"",)"
         R"("tradeInInvoiceId":null})"},
    };
    // Paired with cases by index, so both arrays need the same order and length. The inputs also
    // show that null counts as missing (sectionId, balance, lines, battery), that an empty serial
    // list is not written back, that the unknown key "extra" is dropped, and that a date without a
    // fraction gains ".000".
    const Json sparse[] = {
        Json::object(),
        Json::parse(R"({"id":"c","name":"n","color":1,"sectionId":null})"),
        Json::parse(R"({"id":"p","name":"n"})"),
        Json::parse(R"({"id":"x","name":"n","balance":null})"),
        Json::parse(R"({"id":"i","number":1,"type":"purchase","date":"2026-03-01T10:00:00","lines":null})"),
        Json::parse(R"({"productId":"p","name":"n","serials":[]})"),
        Json::parse(R"({"id":"m","date":"2026-03-01T10:00:00.000","kind":"sale","extra":[1,2]})"),
        Json::parse(
            R"({"id":"u","date":"2026-03-01T10:00:00.000","imei":"1","productId":"p","battery":null})"),
    };
    // The bound comes from cases alone; an entry added there without its partner in sparse would
    // make sparse[i] read past the end.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].json);
        EXPECT_EQ(roundTrip(cases[i].kind, sparse[i]).dump(), cases[i].json);
    }
}

TEST(Records, ValuesOfOtherKindsReadAsTheirText) {
    // Numbers in a serial list read as their digits; a cashier store's integer quantity as a double;
    // a checklist entry passes only when it is the value true.
    const Line l =
        Line::fromJson(Json::parse(R"({"productId":"p","name":"n","serials":[356938035643809,"A-1"]})"));
    // The numeric serial has to come back as all fifteen digits, with no decimal part or exponent,
    // since serials are compared as text.
    EXPECT_EQ(l.serials, (std::vector<QString>{"356938035643809", "A-1"}));

    const auto p =
        Product::fromJson(Json::parse(R"({"id":"p","name":"n","stock":1,"cashierStock":{"c-2":2}})"));
    // The file holds the integer 2, and the store's quantity is still read as a double. Only the
    // reverse is refused: an integer field does not take 1.0.
    EXPECT_EQ(p->qtyIn("c-2"), 2.0);
    // The total adds the main stock to the cashier stores: 1 + 2 = 3.
    EXPECT_EQ(p->totalStock(), 3.0);

    const auto b = UsedBuy::fromJson(Json::parse(
        R"({"id":"u","date":"2026-03-01T10:00:00.000","imei":"1","productId":"p",)"
        R"("checks":{"الشاشة":true,"الكاميرا":1,"الشبكة":"true","البطارية":false,"الصوت":true}})"));
    // The number 1 and the text "true" both count as not passed, alongside the real false. The
    // names come back in the order of the file, not sorted.
    EXPECT_EQ(b->failed(), (QStringList{"الكاميرا", "الشبكة", "البطارية"}));
    // Writing turns each entry into a plain boolean, so 1 and "true" are stored as false from then
    // on and the next reading gives the same failed list.
    EXPECT_EQ(b->toJson()["checks"].dump(),
              R"({"الشاشة":true,"الكاميرا":false,"الشبكة":false,"البطارية":false,"الصوت":true})");
}

// Marks the line between a default and an error: a missing or null optional field is filled in,
// but a value of the wrong kind is never converted or ignored.
TEST(Records, WrongKindsFailTheReading) {
    // Some rows lack a key that has no default, such as a company's color, a section's companyId,
    // a cash move's kind or a used purchase's imei. Others hold the wrong kind: 1.0 or 80.5 for an
    // integer field, "10" for an amount, an object where a list belongs. A date must also exist in
    // the calendar, so 30 February is refused although its form is right.
    const std::pair<const char*, const char*> cases[] = {
        {"settings", R"({"themeIndex":1.0})"},
        {"settings", R"({"setupDone":"yes"})"},
        {"settings", R"({"storeName":5})"},
        {"settings", R"([])"},
        {"cashier", R"({"id":"c","name":"n"})"},                 // neither pin nor hash
        {"cashier", R"({"id":"c","name":"n","pinHash":"ab"})"},  // a hash without its salt
        {"cashier", R"({"id":"c","name":"n","pin":1234})"},
        {"cashier", R"({"id":"c","name":"n","pin":"1","admin":1})"},
        {"company", R"({"id":"c","name":"n"})"},
        {"company", R"({"id":"c","name":"n","color":"red"})"},
        {"company", R"({"id":"c","name":"n","color":4281297919.0})"},
        {"section", R"({"id":"s","name":"n"})"},
        {"product", R"({"id":"p","name":"n","price":"10"})"},
        {"product", R"({"id":"p","name":"n","cashierStock":{"c-2":"2"}})"},
        {"product", R"({"id":"p","name":"n","cashierStock":[2]})"},
        {"product", R"({"id":"p"})"},
        {"party", R"({"id":"x","name":5})"},
        {"party", R"({"id":"x","name":"n","supplier":"false"})"},
        {"invoice", R"({"id":"i","number":1.0,"type":"sale","date":"2026-03-01T10:00:00.000"})"},
        {"invoice", R"({"id":"i","number":1,"type":"sale"})"},
        {"invoice", R"({"id":"i","number":1,"type":"sale","date":"yesterday"})"},
        {"invoice", R"({"id":"i","number":1,"type":"sale","date":"2026-02-30T10:00:00.000"})"},
        {"invoice", R"({"id":"i","number":1,"type":"sale","date":"2026-03-01T10:00:00.000","lines":{}})"},
        {"invoice", R"({"id":"i","number":1,"type":"sale","date":"2026-03-01T10:00:00.000","lines":[1]})"},
        {"invoice", R"({"id":"i","number":1,"type":"sale","date":"2026-03-01T10:00:00.000","partyId":7})"},
        {"line", R"({"productId":"p","name":"n","serials":"356938035643809"})"},
        {"line", R"({"productId":"p","name":"n","qty":"1"})"},
        {"cash", R"({"id":"m","date":"2026-03-01T10:00:00.000"})"},
        {"cash", R"({"id":"m","date":20260301,"kind":"sale"})"},
        {"usedBuy", R"({"id":"u","date":"2026-03-01T10:00:00.000","productId":"p"})"},
        {"usedBuy",
         R"({"id":"u","date":"2026-03-01T10:00:00.000","imei":"1","productId":"p","battery":80.5})"},
        {"usedBuy", R"({"id":"u","date":"2026-03-01T10:00:00.000","imei":"1","productId":"p","checks":[]})"},
    };
    for (const auto& [kind, json] : cases) {
        SCOPED_TRACE(json);
        // Requires ReadError itself; a reading that succeeds, or one that fails with an unrelated
        // exception, is a test failure.
        EXPECT_THROW(roundTrip(kind, Json::parse(json)), ReadError);
    }
}

// The written fraction has three digits when the microseconds are a whole number of milliseconds,
// and six otherwise: .123000 becomes .123, while .000001 keeps all six.
TEST(Records, DatesKeepTheirMicroseconds) {
    const std::pair<const char*, const char*> cases[] = {
        {"2026-03-01T10:15:30.123456", "2026-03-01T10:15:30.123456"},
        {"2026-03-01T10:15:30.123000", "2026-03-01T10:15:30.123"},
        {"2026-03-01T10:15:30.000001", "2026-03-01T10:15:30.000001"},
        {"2026-03-01T10:15:30", "2026-03-01T10:15:30.000"},
    };
    for (const auto& [in, out] : cases) {
        // The date is put in separately for each row. It lands after the other keys, which does
        // not matter because only the written date is compared.
        Json j = Json::parse(R"({"id":"m","kind":"sale"})");
        j["date"] = in;
        EXPECT_EQ(CashMove::fromJson(j)->toJson()["date"], out) << in;
    }
}

// Whatever the reader takes in, it must be able to read again once written: a stored form that reads
// back differently, or not at all, would lose the whole shop at the next start.
TEST(Records, EveryAcceptedDateIsWrittenInAFormThatReadsBackTheSame) {
    // The second member is the expected written form, or null when the date must be refused. Dates
    // with a zone are moved to Cairo time and written without one: 08:00+0230 is 05:30 UTC, so
    // 07:30; 08:00-1400 is 22:00 UTC, so midnight of the next day. A date without a zone keeps its
    // clock time. A seventh fraction digit is cut off, not rounded: .1234567 gives .123456.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-03-01", "2026-03-01T00:00:00.000"},
        {" 2026-03-01 10:15 ", "2026-03-01T10:15:00.000"},
        {"2026-03-01t1015", "2026-03-01T10:15:00.000"},
        {"2026-03-01T10:15:30,5", "2026-03-01T10:15:30.500"},
        {"2026-03-01T10:15:30.1234567", "2026-03-01T10:15:30.123456"},
        {"2026-03-01T24:00:00", "2026-03-02T00:00:00.000"},
        {"2026-03-01T08:00:00Z", "2026-03-01T10:00:00.000"},  // Cairo, two hours ahead
        {"2026-03-01T08:00:00+0230", "2026-03-01T07:30:00.000"},
        {"2026-03-01T08:00:00-01", "2026-03-01T11:00:00.000"},
        {"0001-01-01T00:00:00.000", "0001-01-01T00:00:00.000"},
        {"9999-12-31T23:59:59.999999", "9999-12-31T23:59:59.999999"},
        {"9999-12-31T20:00:00Z", "9999-12-31T22:00:00.000"},
        {"2026-03-01T08:00:00+14:00", "2026-02-28T20:00:00.000"},
        {"2026-03-01T08:00:00-1400", "2026-03-02T00:00:00.000"},
        // Refused: a digit of another script, and dates the zone or 24:00 moves out of the years 1-9999.
        {"2026-03-01T23:59:59.\u0669", nullptr},
        {"2026-03-01T23:59:59.5\u0669", nullptr},
        {"2026-03-01T23:59:\u0665\u0669", nullptr},
        {"\u0662026-03-01", nullptr},
        {"0001-01-01T00:00:00+14:00", nullptr},
        {"9999-12-31T23:59:59-14:00", nullptr},
        {"9999-12-31T24:00:00", nullptr},
        {"2026-03-01T08:00:00+02:60", nullptr},
        // No zone lies further than 14 hours from UTC.
        {"2026-03-01T08:00:00+99:00", nullptr},
        {"2026-03-01T08:00:00+14:01", nullptr},
        {"2026-03-01T08:00:00-1430", nullptr},
        {"2026-03-01T08:00:00+15", nullptr},
        {"0000-12-31T23:00:00", nullptr},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        const Json j = Json::parse(std::string(R"({"id":"m","kind":"sale","date":")") + in + "\"}");
        // A refused date has no written form to compare, so the row ends here.
        if (!out) {
            EXPECT_THROW(CashMove::fromJson(j), ReadError);
            continue;
        }
        const Json written = CashMove::fromJson(j)->toJson();
        EXPECT_EQ(written["date"], out);
        // The record goes through text once more, as it would when saved and loaded, and is
        // compared whole. Matching the expected string alone would not prove that the reader
        // accepts it.
        EXPECT_EQ(CashMove::fromJson(Json::parse(written.dump()))->toJson(), written);
    }
}

TEST(Records, EveryAcceptedNumberIsWrittenInAFormThatReadsBackTheSame) {
    // The rows sit at the edges of the number types: the limits of signed and unsigned 64-bit
    // integers, the first integer beyond both, and the largest and smallest positive doubles. An
    // amount is a double, so integers too large for it to hold exactly are rounded, and 1e-400 is
    // too small and reads as 0.
    const std::pair<const char*, double> amounts[] = {
        {"0", 0},
        {"-0.0", -0.0},
        {"1500", 1500},
        {"1499.5", 1499.5},
        {"1e3", 1000},
        {"9223372036854775807", 9223372036854775807.0},
        {"-9223372036854775808", -9223372036854775808.0},
        {"18446744073709551615", 18446744073709551615.0},  // above 2^63-1: no wrap to -1
        {"18446744073709551616", 18446744073709551616.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9e-324", 4.9e-324},
        {"1e-400", 0},
    };
    for (const auto& [text, value] : amounts) {
        SCOPED_TRACE(text);
        // The number is inserted as text, not as a double, so that the parser sees these exact
        // digits and picks the number kind itself.
        const Json j =
            Json::parse(std::string(R"({"id":"m","kind":"sale","date":"2026-03-01","amount":)") + text + "}");
        const Json written = CashMove::fromJson(j)->toJson();
        // Checks the value in memory; the next line checks that the stored form brings the same
        // record back.
        EXPECT_EQ(CashMove::fromJson(j)->amount, value);
        EXPECT_EQ(CashMove::fromJson(Json::parse(written.dump()))->toJson(), written);
    }
    // Integer fields keep their range check.
    const Json big =
        Json::parse(R"({"id":"i","type":"sale","date":"2026-03-01","number":18446744073709551615})");
    // A try block instead of EXPECT_THROW because the message is checked too. The value is 2^64-1,
    // which would become -1 if it were forced into a signed 64-bit field.
    try {
        Invoice::fromJson(big);
        ADD_FAILURE() << "read an invoice number above 2^63-1";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), "\"number\": integer out of range");
    }
    // The highest allowed value, 2^63-1, is still accepted, so the limit is not set one too low.
    EXPECT_EQ(Invoice::fromJson(
                  Json::parse(R"({"id":"i","type":"sale","date":"2026-03-01","number":9223372036854775807})"))
                  ->number,
              std::numeric_limits<qint64>::max());
}

TEST(Records, SeriesNumbersKeepEveryStoredValue) {
    // Plan, ticket and order numbers, and the invoice numbers an order keeps, are read at full width.
    struct Field {
        const char* key;
        const char* json;  // the record without the field under test
        // The free roundTrip does not know these kinds, so each row brings its own. The function
        // wrappers let one table hold plans, tickets and orders, whose types differ.
        std::function<Json(const Json&)> roundTrip;
        // The rows for an order's invoice numbers dereference an optional, so the key must be set
        // in the JSON before this is called. When the reading itself fails, fromJson throws before
        // the dereference.
        std::function<qint64(const Json&)> read;
    };
    // The last two rows carry a "number" of 1 because the field under test is a different one; the
    // error message checked further down must then name that other key.
    const Field fields[] = {
        {"number", R"({"id":"pl","createdAt":"2026-03-01","customerId":"cu","invoiceId":"i"})",
         [](const Json& j) { return InstallmentPlan::fromJson(j)->toJson(); },
         [](const Json& j) { return InstallmentPlan::fromJson(j)->number; }},
        {"number", R"({"id":"r","createdAt":"2026-03-01"})",
         [](const Json& j) { return RepairTicket::fromJson(j)->toJson(); },
         [](const Json& j) { return RepairTicket::fromJson(j)->number; }},
        {"number", R"({"id":"o","date":"2026-03-01"})",
         [](const Json& j) { return OnlineOrder::fromJson(j)->toJson(); },
         [](const Json& j) { return OnlineOrder::fromJson(j)->number; }},
        {"invoiceNumber", R"({"id":"o","number":1,"date":"2026-03-01"})",
         [](const Json& j) { return OnlineOrder::fromJson(j)->toJson(); },
         [](const Json& j) { return *OnlineOrder::fromJson(j)->invoiceNumber; }},
        {"returnInvoiceNumber", R"({"id":"o","number":1,"date":"2026-03-01"})",
         [](const Json& j) { return OnlineOrder::fromJson(j)->toJson(); },
         [](const Json& j) { return *OnlineOrder::fromJson(j)->returnInvoiceNumber; }},
    };
    // Values just outside the 32-bit range on both sides, plus the largest 32-bit and 64-bit ones.
    // -2147483649 is one below the smallest int and would turn into 2147483647 if it were cut to
    // 32 bits.
    const std::pair<const char*, qint64> values[] = {
        {"2147483647", 2147483647},
        {"2147483648", 2147483648},  // 2^31: wrapped to -2147483648 when read as int
        {"4294967297", 4294967297},  // 2^32 + 1: wrapped to 1
        {"-2147483649", -2147483649},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
    };
    for (const Field& f : fields) {
        for (const auto& [text, value] : values) {
            SCOPED_TRACE(std::string(f.json) + " " + f.key + "=" + text);
            // Parsed anew for each value, so nothing is left over from the round before.
            Json j = Json::parse(f.json);
            // The value is parsed from text so that it has the same number kind as one read from a
            // stored file.
            j[f.key] = Json::parse(text);
            EXPECT_EQ(f.read(j), value);
            EXPECT_EQ(f.roundTrip(j)[f.key].dump(), text);  // stored bytes unchanged
        }
        // The trace inside the loop has gone out of scope by now, so the field is named again for
        // the range check.
        SCOPED_TRACE(std::string(f.json) + " " + f.key);
        Json j = Json::parse(f.json);
        j[f.key] = Json::parse("18446744073709551615");
        try {
            f.read(j);
            ADD_FAILURE() << "read a number above 2^63-1";
        } catch (const ReadError& e) {
            // The message has to name the key under test, which shows that this field was refused
            // and not some other part of the record.
            EXPECT_EQ(std::string(e.what()), std::string("\"") + f.key + "\": integer out of range");
        }
    }
}

// A constructed record and a sparse one that is read do not agree everywhere: new settings have a
// thank-you footer where a reading gives an empty one, and a new product has a minStock of 5 where
// a reading gives 0. Changing one set of defaults must not change the other.
TEST(Records, NewRecordsTakeTheirOwnDefaults) {
    EXPECT_EQ(
        AppSettings().toJson().dump(),
        R"({"storeName":"زرفيلا","lastBackup":"","setupDone":true,"shopType":"phones","modDevices":true,)"
        R"("modRepairs":true,"modInstallments":true,"modWallets":true,"phone":"","address":"",)"
        R"("footer":"شكراً لتعاملكم معنا","showCost":true,"allowBelowCost":false,"storeOpen":true,"themeIndex":0})");
    const Product p;
    EXPECT_EQ(p.unit, "كرتونة");
    EXPECT_EQ(p.minStock, 5.0);
    EXPECT_TRUE(p.online);
    const Invoice inv;
    EXPECT_EQ(inv.source, "pos");
    EXPECT_EQ(inv.storeId, "main");
    EXPECT_FALSE(inv.partyId.has_value());
}

TEST(Records, ProductStockPerStore) {
    Product p;
    p.stock = 4;
    // "main" is not an entry of cashierStock but the stock field itself: 4 - 1.5 = 2.5, seen both
    // directly and through qtyIn.
    p.addQty("main", -1.5);
    p.addQty("c-2", 3);  // a store it has never held stock in
    p.addQty("c-2", -1);
    p.addQty("c-3", -2);  // and may go below zero
    EXPECT_EQ(p.stock, 2.5);
    EXPECT_EQ(p.qtyIn("main"), 2.5);
    EXPECT_EQ(p.qtyIn("c-2"), 2.0);
    EXPECT_EQ(p.qtyIn("c-9"), 0.0);
    // 2.5 in main, 2 in c-2 and -2 in c-3. The negative store is subtracted rather than counted as
    // zero.
    EXPECT_EQ(p.totalStock(), 2.5);
    // The two entries are c-2 and c-3. Neither "main" nor the lookup of c-9 has added one.
    EXPECT_EQ(p.cashierStock.size(), 2u);  // reading a store never creates its entry
}

TEST(Records, InvoiceFiguresAndLabels) {
    Invoice inv;
    inv.type = "sale";
    // The numbers of each line are quantity, price and cost. Subtotal: 2 × 100 + 0.5 × 40 = 220;
    // less the discount of 20 gives a total of 200. Cost of goods: 2 × 60 + 0.5 × 30 = 135. Profit
    // is taken after the discount: 200 - 135 = 65.
    inv.lines = {Line("p1", "أ", 2, 100, 60), Line("p2", "ب", 0.5, 40, 30)};
    inv.discount = 20;
    EXPECT_DOUBLE_EQ(inv.subtotal(), 220);
    EXPECT_DOUBLE_EQ(inv.total(), 200);
    EXPECT_DOUBLE_EQ(inv.cogs(), 135);
    EXPECT_DOUBLE_EQ(inv.profit(), 65);

    struct Case {
        const char* type;
        std::optional<QString> returnOf;
        const char* source;
        const char* typeLabel;
        const char* sourceLabel;
        bool online;
    };
    // A set returnOf decides the type label before the type is looked at, so a returned sale is
    // labelled as a return while isSale stays true. Unknown values fall back: type "other" gets
    // the purchase label, and source "web" gets the cashier label and does not count as online.
    const Case cases[] = {
        {"sale", std::nullopt, "pos", "فاتورة بيع", "الكاشير", false},
        {"purchase", std::nullopt, "online", "فاتورة شراء", "طلب أونلاين", true},
        {"sale", QString("i1"), "tovrix", "مرتجع مبيعات", "متجر Tovrix", true},
        {"other", std::nullopt, "web", "فاتورة شراء", "الكاشير", false},
    };
    // The same invoice is reused, so each round sets all three fields; leaving one out would carry
    // over the value of the previous row.
    for (const auto& c : cases) {
        inv.type = c.type;
        inv.returnOf = c.returnOf;
        inv.source = c.source;
        EXPECT_EQ(inv.typeLabel(), QString(c.typeLabel));
        EXPECT_EQ(inv.sourceLabel(), QString(c.sourceLabel));
        EXPECT_EQ(inv.isOnline(), c.online);
        EXPECT_EQ(inv.isSale(), QString(c.type) == "sale");
    }
}

TEST(Records, InvoiceRemainingCountsDiscountPaidAndSettled) {
    Invoice inv;
    inv.lines.emplace_back(QStringLiteral("p"), QStringLiteral("كابل"), 3, 100, 60);
    inv.discount = 20;
    inv.paid = 100;
    inv.settled = 30.5;
    // 3 × 100 less 20 discount, 100 paid and 30.5 settled leaves 149.5. Settled money is held
    // apart from paid, and both reduce what is still owed.
    EXPECT_DOUBLE_EQ(invoiceRemaining(inv), 149.5);
}

TEST(Records, CopiedLineHasSerialsOfItsOwn) {
    Line a("p", "n", 1, 10, 5, {"111"});
    // Both lines are changed after the copy, one by adding a serial and the other by replacing
    // one. If they shared a list, each would show the other's change.
    Line b = a.copy();
    b.serials.push_back("222");
    a.serials[0] = "333";
    EXPECT_EQ(a.serials, (std::vector<QString>{"333"}));
    EXPECT_EQ(b.serials, (std::vector<QString>{"111", "222"}));
    EXPECT_EQ(b.toJson().dump(),
              R"({"productId":"p","name":"n","qty":1.0,"price":10.0,"cost":5.0,"serials":["111","222"]})");
}

TEST(Records, CashKindLabels) {
    // The last row is a kind with no label of its own: kindLabel hands back the kind unchanged, so
    // an unknown kind is still shown as something.
    const std::pair<const char*, const char*> cases[] = {
        {"sale", "مبيعات"},       {"purchase", "مشتريات"},     {"receipt", "سند قبض"},
        {"payment", "سداد مورد"}, {"expense", "مصروف"},        {"used_buy", "شراء مستعمل"},
        {"repair", "صيانة"},      {"late_fee", "غرامة تأخير"}, {"wallet", "محافظ"},
        {"deposit", "إيداع"},     {"refund_x", "refund_x"},
    };
    for (const auto& [kind, label] : cases) {
        CashMove m;
        m.kind = kind;
        EXPECT_EQ(m.kindLabel(), QString(label)) << kind;
    }
}

TEST(Records, LegacyPinIsHashedAndForgotten) {
    const auto c =
        Cashier::fromJson(Json::parse(R"({"id":"c","name":"n","pin":"1234","admin":true})"), kPins);
    // The plain PIN was hashed during the reading, so matching works on the salt and hash alone.
    // The near miss 1235 shows that the comparison really depends on the digits.
    EXPECT_TRUE(c->pinMatches("1234", kPins));
    EXPECT_FALSE(c->pinMatches("1235", kPins));
    const Json out = c->toJson();
    // Once the record is saved, the plain PIN is gone from storage and only the salt and hash
    // remain.
    EXPECT_FALSE(out.contains("pin"));
    EXPECT_EQ(out["pinSalt"].get<std::string>().size(), 32u);
    EXPECT_EQ(out["pinHash"].get<std::string>().size(), 64u);
    // Both texts must be lower-case hex; an upper-case A to F fails as well.
    for (const char* key : {"pinSalt", "pinHash"})
        for (char ch : out[key].get<std::string>())
            EXPECT_TRUE(std::isdigit(ch) || (ch >= 'a' && ch <= 'f')) << key;
    // Every PIN set gets a salt of its own.
    const auto d = Cashier::fromJson(Json::parse(R"({"id":"d","name":"n","pin":"1234"})"), kPins);
    // Both cashiers were given the PIN 1234, so the differing hashes come from the salts, and
    // equal PINs cannot be recognised by comparing stored records.
    EXPECT_NE(d->pinSalt, c->pinSalt);
    EXPECT_NE(d->pinHash, c->pinHash);
}
