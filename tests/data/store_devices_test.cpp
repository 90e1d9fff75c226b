/*
 * Checks how the store finds devices by serial and how checkSerials accepts or refuses the serials
 * on sale and purchase lines. The fixture builds a small shop with two serialised products,
 * devices that are available, sold or in repair, and a cashier's store beside the main one.
 * Records are pushed straight into the lists reached through inside(), so a state needs no sale or
 * purchase to bring it about. The tests of checkSerials compare the message of the first refusal,
 * or std::nullopt when the lines pass. checkSerials also writes cleaned serials back into the
 * lines it is given.
 */
#include <gtest/gtest.h>

#include "data/store_inside.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

class DevicesTest : public StoreFixture {
  protected:
    // The shop and its cashier have to exist before the devices, because C1 needs the cashier's
    // id. p-plain is not serialised, so its lines skip the serial checks.
    void SetUp() override {
        setUpShop();
        store->addCashier(QStringLiteral("منى"), "5555", false);
        // The cashier's id doubles as the id of that cashier's own store, so a device carrying it
        // as storeId lies outside "main".
        cashierStore = inside(*store).cashiers.back()->id;
        product("p-phone", "هاتف X", true);
        product("p-other", "هاتف Y", true);
        product("p-plain", "شاحن", false);
        // Newest first, as the store keeps them.
        device("SO1", "p-other", "sold");
        device("O1", "p-other", "available");
        device("C1", "p-phone", "available", cashierStore);
        device("R1", "p-phone", "repair");
        device("S1", "p-phone", "sold");
        device("A1", "p-phone", "available");
        // The helper appends, so the calls above go from oldest to newest and the reversal leaves
        // A1, S1, R1, C1, O1, SO1. Devices a test adds later go to the back and count as the
        // oldest.
        std::reverse(inside(*store).devices.begin(), inside(*store).devices.end());
    }

    void product(const QString& id, const QString& name, bool serialized) {
        auto p = std::make_shared<Product>();
        p->id = id;
        p->name = name;
        p->serialized = serialized;
        inside(*store).products.push_back(p);
    }

    // Goes around the store's own operations and keeps the serial as given, so callers pass it in
    // canonical form: upper case, no separators. Two calls with one serial make two records, even
    // with the same id.
    std::shared_ptr<Device> device(const QString& imei, const QString& productId, const QString& status,
                                   const QString& storeId = "main") {
        auto d = std::make_shared<Device>();
        d->id = "d-" + imei;
        d->imei = imei;
        d->productId = productId;
        d->status = status;
        d->storeId = storeId;
        inside(*store).devices.push_back(d);
        return d;
    }

    // The name on the line differs from every product name here, so a message with the catalogue's
    // name shows that it was looked up through productId.
    static Line line(const QString& productId, double qty, std::vector<QString> serials) {
        return Line(productId, QStringLiteral("اسم على الفاتورة"), qty, 100, 0, std::move(serials));
    }

    QString cashierStore;
};

}  // namespace

TEST_F(DevicesTest, LookupsUseTheCanonicalSerial) {
    device("356AB", "p-phone", "available");
    auto again = device("356AB", "p-phone", "sold");  // an older duplicate further back
    // The Arabic digits become 35, the spaces, dash and slash go, and the letters turn to upper
    // case, so this text means 356AB.
    ASSERT_NE(inside(*store).deviceBySerial(QStringLiteral(" ٣٥-6/a b ")), nullptr);
    // Two records share the serial. The one nearer the front, the newer, is returned.
    EXPECT_EQ(inside(*store).deviceBySerial(QStringLiteral(" ٣٥-6/a b "))->status, "available");
    EXPECT_EQ(inside(*store).deviceBySerial("NOPE"), nullptr);
    EXPECT_EQ(inside(*store).deviceBySerial(""), nullptr);

    // S1 and the second 356AB are sold, R1 is in repair and C1 lies in the cashier's store, which
    // leaves two.
    const auto inMain = inside(*store).devicesOf("p-phone", "main");
    std::vector<QString> imeis;
    for (const auto& d : inMain) imeis.push_back(d->imei);
    EXPECT_EQ(imeis, (std::vector<QString>{"A1", "356AB"}));  // available only, list order
    EXPECT_EQ(inside(*store).devicesOf("p-phone", cashierStore).size(), 1u);
    EXPECT_TRUE(inside(*store).devicesOf("p-plain", "main").empty());
}

TEST_F(DevicesTest, SaleChecksInTheirOrder) {
    const QString mainStore = "main";
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::optional<QString> storeId;
        // std::nullopt means the lines are accepted; otherwise the whole text must match.
        std::optional<QString> message;
    };
    // Serials are cleaned before they are counted: in "duplicate in one line" the blank goes, two
    // serials fit the quantity of 2, and a1 and A-1 are then both A1. Repeats are remembered from
    // line to line. SO1 is both sold and of another product, and the product message wins. Without
    // a store id, a unit in the main store is refused as it is for a cashier.
    const std::vector<Case> cases = {
        {"fine", {line("p-phone", 1, {"a1"})}, mainStore, std::nullopt},
        {"count, rounded half up",
         {line("p-phone", 1.5, {"A1"})},
         mainStore,
         QStringLiteral("«هاتف X»: عدد السيريالات (1) لازم يساوي الكمية (2).")},
        {"count with empty serials dropped",
         {line("p-phone", 2, {"A1", "  "})},
         mainStore,
         QStringLiteral("«هاتف X»: عدد السيريالات (1) لازم يساوي الكمية (2).")},
        {"duplicate in one line",
         {line("p-phone", 2, {"a1", " ", "A-1"})},
         mainStore,
         QStringLiteral("السيريال A1 متكرر في نفس الفاتورة.")},
        {"not registered",
         {line("p-phone", 1, {"z9"})},
         mainStore,
         QStringLiteral("السيريال Z9 مش متسجل في المخزن.")},
        {"other product",
         {line("p-phone", 1, {"O1"})},
         mainStore,
         QStringLiteral("السيريال O1 تبع صنف تاني.")},
        {"other product before sold",
         {line("p-phone", 1, {"SO1"})},
         mainStore,
         QStringLiteral("السيريال SO1 تبع صنف تاني.")},
        {"sold before",
         {line("p-phone", 1, {"S1"})},
         mainStore,
         QStringLiteral("الجهاز S1 اتباع قبل كده — مينفعش يتباع مرتين.")},
        {"not available",
         {line("p-phone", 1, {"R1"})},
         mainStore,
         QStringLiteral("الجهاز R1 حالته «في الصيانة» ومش متاح للبيع.")},
        {"in a cashier's store",
         {line("p-phone", 1, {"C1"})},
         mainStore,
         QStringLiteral("الجهاز C1 موجود في مخزن كاشير منى مش في مخزنك.")},
        {"in the main store",
         {line("p-phone", 1, {"A1"})},
         cashierStore,
         QStringLiteral("الجهاز A1 موجود في المخزن الرئيسي مش في مخزنك.")},
        {"no store given",
         {line("p-phone", 1, {"A1"})},
         std::nullopt,
         QStringLiteral("الجهاز A1 موجود في المخزن الرئيسي مش في مخزنك.")},
        {"cashier sells own unit", {line("p-phone", 1, {"c1"})}, cashierStore, std::nullopt},
        {"second line repeats the first",
         {line("p-phone", 1, {"A1"}), line("p-phone", 1, {"a-1"})},
         mainStore,
         QStringLiteral("السيريال A1 متكرر في نفس الفاتورة.")},
        {"plain and deleted products are passed over",
         {line("p-plain", 3, {"x"}), line("p-gone", 1, {}), line("p-phone", 1, {"A1"})},
         mainStore,
         std::nullopt},
    };
    // Each case is copied because checkSerials rewrites the serials in place and the table is
    // const. The argument true selects the sale rules.
    for (Case c : cases) EXPECT_EQ(store->checkSerials(c.lines, true, c.storeId), c.message) << c.name;
}

// Buying turns the rule on registration round: an unknown serial is accepted, and a known one
// passes if it is sold and belongs to the same product.
TEST_F(DevicesTest, PurchaseChecks) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::optional<QString> message;
    };
    // Repeats count over the whole invoice whatever the product, so N1 under p-phone and n-1 under
    // p-other are one serial.
    const std::vector<Case> cases = {
        {"new serials", {line("p-phone", 2, {"N1", "N2"})}, std::nullopt},
        {"buying back a sold unit", {line("p-phone", 1, {"S1"})}, std::nullopt},
        {"available", {line("p-phone", 1, {"a1"})}, QStringLiteral("السيريال A1 متسجل عندك بالفعل (متاح).")},
        {"in repair",
         {line("p-phone", 1, {"R1"})},
         QStringLiteral("السيريال R1 متسجل عندك بالفعل (في الصيانة).")},
        // A sold unit of another product cannot come back under this one.
        {"sold under another product",
         {line("p-phone", 1, {"SO1"})},
         QStringLiteral("السيريال SO1 تبع صنف تاني.")},
        {"same serial on two lines",
         {line("p-phone", 1, {"N1"}), line("p-other", 1, {"n-1"})},
         QStringLiteral("السيريال N1 متكرر في نفس الفاتورة.")},
        {"count",
         {line("p-phone", 3, {"N1", "N2"})},
         QStringLiteral("«هاتف X»: عدد السيريالات (2) لازم يساوي الكمية (3).")},
    };
    for (Case c : cases) EXPECT_EQ(store->checkSerials(c.lines, false, std::nullopt), c.message) << c.name;
}

TEST_F(DevicesTest, CheckedLinesCarryCanonicalSerialsUpToTheFailingLine) {
    // Without the blank, the first line has two serials for its quantity of 2, so the check gets
    // as far as S1 and stops there. The unregistered z-9 is never reached.
    std::vector<Line> lines{line("p-phone", 2, {" a1", "", "s-1 "}), line("p-plain", 1, {"x-1"}),
                            line("p-phone", 1, {"z-9"}), line("p-phone", 1, {"n-1"})};
    EXPECT_EQ(store->checkSerials(lines, true, QString("main")),
              QStringLiteral("الجهاز S1 اتباع قبل كده — مينفعش يتباع مرتين."));
    // The refused line itself is already rewritten, so a caller finds cleaned serials in it even
    // after a refusal.
    EXPECT_EQ(lines[0].serials, (std::vector<QString>{"A1", "S1"}));
    EXPECT_EQ(lines[1].serials, (std::vector<QString>{"x-1"}));  // not serialised: left alone
    EXPECT_EQ(lines[2].serials, (std::vector<QString>{"z-9"}));  // after the failing line
    EXPECT_EQ(lines[3].serials, (std::vector<QString>{"n-1"}));

    // The catalogue's current name is used, not the line's.
    inside(*store).products[0]->name = QStringLiteral("هاتف X برو");
    std::vector<Line> short_{line("p-phone", 2, {"A1"})};
    EXPECT_EQ(store->checkSerials(short_, true, QString("main")),
              QStringLiteral("«هاتف X برو»: عدد السيريالات (1) لازم يساوي الكمية (2)."));
}

TEST_F(DevicesTest, LargePurchaseStillFindsEveryRegisteredSerial) {
    // Sold units of p-phone may be bought back, so b0 to b39 pass and the 41st serial, R1, is the
    // first one refused.
    for (int i = 0; i < 300; ++i) device(QString("B%1").arg(i), "p-phone", "sold");
    std::vector<QString> serials;
    for (int i = 0; i < 40; ++i) serials.push_back(QString("b%1").arg(i));
    serials.push_back("R1");  // past the first lookups, found through the index
    // The quantity follows the list, 41 for 41 serials, so the count check cannot refuse the line
    // first.
    std::vector<Line> lines{line("p-phone", double(serials.size()), serials)};
    EXPECT_EQ(store->checkSerials(lines, false, std::nullopt),
              QStringLiteral("السيريال R1 متسجل عندك بالفعل (في الصيانة)."));
}
