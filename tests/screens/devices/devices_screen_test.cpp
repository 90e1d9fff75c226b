/*
 * Tests the device registry's list and the screen of a single device. SetUp stores four devices
 * with different statuses under two products, and the list tests compare which IMEIs the model
 * shows after a filter, a search or a change to the store. The detail tests build the screen on
 * one device and read its rows by object name. Records are often edited directly through the
 * shared pointers, so a commit has to follow before an open screen can be expected to show the
 * change.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <algorithm>
#include <functional>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/common/page_kit.h"
#include "screens/devices/devices_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {
namespace {

class DevicesScreenTest : public ::testing::Test {
  protected:
    // Devices are made in the order a, b, c, d and listed newest first, so the expected lists
    // below run backwards, from 111 to 356938035643809. a keeps the status the fixture gives it,
    // which the filter cases expect to be available.
    void SetUp() override {
        galaxy = f.product(QStringLiteral("GALAXY A15"), 8000, 0, true);
        note = f.product(QStringLiteral("ريدمي نوت 20"), 6000, 0, true);
        a = f.device(QStringLiteral("356938035643809"), *galaxy);
        b = f.device(QStringLiteral("356938035643817"), *note);
        // Set directly, without a sale, so b counts as sold but no invoice stands behind it. A
        // test that needs a price or a customer has to make a real sale.
        b->status = DeviceStatus::sold;
        c = f.device(QStringLiteral("SNABC"), *galaxy);
        c->status = DeviceStatus::repair;
        d = f.device(QStringLiteral("111"), *note);
        d->status = DeviceStatus::returned;
        inside(f.store).commit();
    }
    // Returns the rows' IMEIs, not their card titles, which are product names and would not tell
    // two devices of one product apart.
    static QStringList titles(DevicesScreen& s) {
        QStringList out;
        for (int r = 0; r < s.model()->rowCount(); ++r) out << s.model()->deviceAt(r)->imei;
        return out;
    }
    // A hidden row gives a marker instead of its value, so text left in a row that is not shown
    // cannot pass for visible.
    QString row(QWidget& s, const char* name) {
        auto* r = s.findChild<RowKV*>(name);
        return r->isHidden() ? QStringLiteral("<hidden>") : r->value();
    }
    test::CounterFixture f;
    std::shared_ptr<Product> galaxy, note;
    std::shared_ptr<Device> a, b, c, d;
};

TEST_F(DevicesScreenTest, SearchAndFilterTable) {
    DevicesScreen s(f.ctx);
    // A search matches either the IMEI without its separators or the product name, whatever the
    // case, outer spaces or script of the digits. Status and text must both hold: "sold" with
    // "galaxy" finds nothing, because the sold device belongs to the other product.
    const struct {
        const char* status;
        const char* text;
        QStringList imeis;
    } cases[] = {
        {"", "", {"111", "SNABC", "356938035643817", "356938035643809"}},
        {"", "3569-3803/5643 809", {"356938035643809"}},
        {"", "٣٥٦٩٣٨٠٣٥٦٤٣٨١٧", {"356938035643817"}},
        {"", "galaxy a15", {"SNABC", "356938035643809"}},
        {"", "  Galaxy A15 ", {"SNABC", "356938035643809"}},
        {"", "نوت ٢٠", {"111", "356938035643817"}},
        {"", "sn-abc", {"SNABC"}},  // the IMEI search keeps the canonical form,
        {"available", "", {"356938035643809"}},
        {"sold", "galaxy", {}},
        {"repair", "", {"SNABC"}},
        {"", "xyz", {}},
    };
    // Filter and search are both set in each round, so nothing carries over from the case before.
    for (const auto& k : cases) {
        s.setFilter(QString::fromUtf8(k.status));
        s.setSearch(QString::fromUtf8(k.text));
        EXPECT_EQ(titles(s), k.imeis) << k.status << " / " << k.text;
        EXPECT_EQ(s.findChild<QLabel*>("empty")->isHidden(), !k.imeis.isEmpty());
    }
    // Counts are over the whole registry whatever the search; "returned" only under all.
    auto chip = [&](const char* key) {
        return s.findChild<QAbstractButton*>(QStringLiteral("chip_") + QLatin1String(key))->text();
    };
    // The last case left "xyz" in the search and no rows on screen, yet all four devices are
    // counted. The three chips below add up to 3; the fourth device is the returned one.
    EXPECT_EQ(chip(""), QStringLiteral("الكل (4)"));
    EXPECT_EQ(chip("available"), QStringLiteral("متاح (1)"));
    EXPECT_EQ(chip("sold"), QStringLiteral("مباع (1)"));
    EXPECT_EQ(chip("repair"), QStringLiteral("صيانة (1)"));
}

// The search keeps its reading of the registry between keystrokes: each change the store tells,
// in place or of the lists, is in the next search. Each step builds on the ones before.
TEST_F(DevicesScreenTest, TheSearchFollowsEveryChangeOfTheRegistry) {
    DevicesScreen s(f.ctx);
    s.setSearch(QStringLiteral("galaxy"));
    // This first search matters: it makes the screen read the registry, so there is an earlier
    // reading that the steps can prove stale.
    ASSERT_EQ(titles(s), (QStringList{"SNABC", "356938035643809"}));
    const struct {
        const char* change;
        std::function<void()> make;
        const char* status;
        const char* text;
        QStringList imeis;
    } steps[] = {
        {"a product renamed in place",
         [&] {
             // Only the product changes, yet both of its devices must be found under the new name,
             // so a product change has to reach what the search knows about devices.
             note->name = QStringLiteral("GALAXY NOTE!");
             inside(f.store).commit(Changes{}.add(note));
         },
         "",
         "galaxy note",
         {"111", "356938035643817"}},
        {"an IMEI changed in place",
         [&] {
             // The number used to end in 3809, so "0000" matches only if the IMEI was read again.
             a->imei = QStringLiteral("356938035640000");
             inside(f.store).commit(Changes{}.add(a));
         },
         "",
         "0000",
         {"356938035640000"}},
        {"a status changed in place",
         [&] {
             // b joins c under repair, and the result keeps the registry's order, with the newer
             // SNABC first.
             b->status = DeviceStatus::repair;
             inside(f.store).commit(Changes{}.add(b));
         },
         "repair",
         "",
         {"SNABC", "356938035643817"}},
        {"a device moved to another product",
         [&] {
             // c leaves the first product for the renamed one, so "galaxy note" now finds three
             // devices where the first step found two.
             c->productId = note->id;
             inside(f.store).commit(Changes{}.add(c));
         },
         "",
         "galaxy note",
         {"111", "SNABC", "356938035643817"}},
        {"a device added", [&] { f.device(QStringLiteral("999"), *galaxy); }, "", "999", {"999"}},
        {"a device taken out",
         [&] {
             inside(f.store).devices.erase(
                 std::find(inside(f.store).devices.begin(), inside(f.store).devices.end(), a));
             // A plain commit, because the list itself lost an entry and there is no edited record
             // to name. The fixture still holds a, so the device exists but is no longer
             // registered.
             inside(f.store).commit();
         },
         "",
         "0000",
         {}},
        {"a product deleted", [&] { f.store.deleteProduct(galaxy); }, "", "GALAXY A15", {}},
        {"the whole registry replaced",
         [&] {
             inside(f.store).devices.clear();
             // The second product is still in the store after the deletion above, so the new
             // device can be made under it.
             f.device(QStringLiteral("777"), *note);
         },
         "",
         "",
         {"777"}},
    };
    for (const auto& k : steps) {
        k.make();
        s.setFilter(QString::fromUtf8(k.status));
        s.setSearch(QString::fromUtf8(k.text));
        // As the steps share one screen and one store, a failure here can also upset the steps
        // after it; the first one reported is the one to look at.
        EXPECT_EQ(titles(s), k.imeis) << k.change;
    }
}

TEST_F(DevicesScreenTest, RowsAndStatusColours) {
    f.store.deleteProduct(note);
    DevicesScreen s(f.ctx);
    auto* m = s.model();
    // Deleting a product leaves its devices in the registry, so there are still four rows and the
    // newest of them has no product to name.
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->index(0).data(CardRole::Title).toString(), QStringLiteral("—"));  // product gone
    EXPECT_EQ(m->index(0).data(CardRole::Pill).toString(), QStringLiteral("مرتجع"));
    EXPECT_EQ(m->index(1).data(CardRole::Title).toString(), QStringLiteral("GALAXY A15"));
    // The last entry is a status that does not exist: it falls back to the same red as a returned
    // device.
    const struct {
        const char* status;
        QColor color;
    } colours[] = {{"available", QColor(0x16, 0xA3, 0x4A)},
                   {"sold", QColor(0x14, 0x21, 0x3D)},
                   {"repair", QColor(0xF7, 0x93, 0x1E)},
                   {"returned", QColor(0xE5, 0x48, 0x4D)},
                   {"odd", QColor(0xE5, 0x48, 0x4D)}};
    for (const auto& k : colours)
        EXPECT_EQ(deviceStatusColor(QString::fromUtf8(k.status)), k.color) << k.status;
}

TEST_F(DevicesScreenTest, EmptyRegistry) {
    inside(f.store).devices.clear();
    inside(f.store).commit();
    DevicesScreen s(f.ctx);
    // The screen is built on an empty registry, so the empty text has to be set up at the start
    // and not only after a search.
    EXPECT_FALSE(s.findChild<QLabel*>("empty")->isHidden());
    EXPECT_EQ(s.findChild<QAbstractButton*>("chip_")->text(), QStringLiteral("الكل (0)"));
    EXPECT_EQ(s.findChild<QAbstractButton*>("chip_repair")->text(), QStringLiteral("صيانة (0)"));
}

TEST_F(DevicesScreenTest, TappingARowOpensTheDevice) {
    auto* s = new DevicesScreen(f.ctx);
    f.nav->push(s);
    // The list has to be laid out before the click, or the row's rectangle would not be where the
    // row is drawn.
    test::settle();
    auto* list = s->findChild<QListView*>(QStringLiteral("deviceList"));
    // Row 3 is the last of four, and with the newest first that is a, the device made first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(3, 0)).center());
    // The cast gives null if some other screen is on top, so the assertion also covers a tap that
    // opened nothing.
    auto* detail = qobject_cast<DeviceDetailScreen*>(f.nav->top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->device(), a);
}

TEST_F(DevicesScreenTest, DetailSalePriceProfitAndRights) {
    // The cost passed for the line is 0, yet the screen shows 4,000, so the profit is 3,500 -
    // 4,000 = -500 and not the full price.
    std::vector<Line> lines{Line(galaxy->id, galaxy->name, 1, 3500, 0, {a->imei})};
    auto cust = f.customer(QStringLiteral("منى"));
    SaleOptions opt;
    opt.customer = cust;
    // A real sale is needed here: the status, the history entry, the price and the customer
    // checked below all follow from it.
    f.store.saveSale(lines, 3500, opt);
    ASSERT_EQ(a->status, DeviceStatus::sold);
    DeviceDetailScreen s(f.ctx, a);
    EXPECT_EQ(s.findChild<QLabel*>("imei")->text(), a->imei);
    EXPECT_TRUE(s.findChild<QLabel*>("notImei")->isHidden());
    EXPECT_EQ(row(s, "r_place"), QStringLiteral("المخزن الرئيسي"));
    EXPECT_EQ(row(s, "r_cost"), QStringLiteral("4,000 ج.م"));
    EXPECT_EQ(row(s, "r_soldFor"), QStringLiteral("3,500 ج.م"));
    EXPECT_EQ(row(s, "r_profit"), QStringLiteral("-500 ج.م"));  // a loss, in red
    EXPECT_TRUE(
        s.findChild<RowKV*>("r_profit")->findChild<QLabel*>("value")->styleSheet().contains("#e5484d"));
    EXPECT_EQ(row(s, "r_customer"), QStringLiteral("منى"));
    // Newest history entry first.
    auto events = s.findChild<QWidget*>("history")->findChildren<QLabel*>("title");
    // Two entries: the purchase the fixture's device starts with, and the sale just saved.
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(withoutBidiMarks(events[0]->text()).startsWith(QStringLiteral("بيع — ")))
        << events[0]->text().toStdString();
    EXPECT_EQ(withoutBidiMarks(events[1]->text()), QStringLiteral("شراء"));

    // Costs hidden from the manager by the settings, and from a cashier always.
    inside(f.store).settings.showCost = false;
    // The screen is already open, so the commit is what makes it read the setting again and hide
    // the rows.
    inside(f.store).commit();
    EXPECT_EQ(row(s, "r_cost"), QStringLiteral("<hidden>"));
    EXPECT_EQ(row(s, "r_profit"), QStringLiteral("<hidden>"));
    // Switched back on before the cashier signs in, so that the role alone can explain why the
    // cost is still hidden.
    inside(f.store).settings.showCost = true;
    f.signInCashier();
    inside(f.store).commit();
    EXPECT_EQ(row(s, "r_cost"), QStringLiteral("<hidden>"));
    // The selling price is not a cost and stays visible to the cashier.
    EXPECT_EQ(row(s, "r_soldFor"), QStringLiteral("3,500 ج.م"));
}

TEST_F(DevicesScreenTest, DetailOfOddSerialAndDeletedProduct) {
    f.store.deleteProduct(galaxy);
    DeviceDetailScreen s(f.ctx, c);
    // With the product deleted there is no name for the title, so the screen falls back to the
    // plain word for a device.
    EXPECT_EQ(s.findChild<TopBar*>()->findChild<QLabel*>()->text(), QStringLiteral("جهاز"));
    EXPECT_FALSE(s.findChild<QLabel*>("notImei")->isHidden());
    // c was put under repair without ever being sold, so the sale rows are hidden instead of
    // showing a zero or a blank.
    EXPECT_EQ(row(s, "r_soldFor"), QStringLiteral("<hidden>"));
    EXPECT_EQ(row(s, "r_customer"), QStringLiteral("<hidden>"));
    // Fifteen digits with a wrong check digit are not an IMEI either.
    c->imei = QStringLiteral("356938035643808");
    inside(f.store).commit();
    EXPECT_FALSE(s.findChild<QLabel*>("notImei")->isHidden());
}

}  // namespace
}  // namespace zv
