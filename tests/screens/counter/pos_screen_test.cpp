/*
 * Drives the point-of-sale screen from catalog to cart: stock limits, price levels, filtering and
 * search, barcode entry, picking devices by serial and emptying the cart. Products are set up
 * first, then open() builds the screen and makes it the home page; the helpers work on that screen
 * through `pos`. Tests add products through the screen's add() and then read the cart, the catalog
 * model, the labels and the toast text. Dialogs are fetched by object name after a tap and
 * answered by clicking their buttons.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QRegularExpression>
#include <QToolButton>
#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/common/device_dialogs.h"
#include "screens/counter/pos_screen.h"
#include "support/counter_fixture.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {
namespace {

class PosScreenTest : public ::testing::Test {
  protected:
    // Must run before search(), shownNames() or tap(), which all dereference `pos`. The screen is
    // handed to the navigator, and the fixture keeps only a plain pointer to it.
    PosScreen* open() {
        pos = new PosScreen(f.ctx);
        f.nav->setHome(pos);
        test::settle();
        return pos;
    }
    QLineEdit* search() { return pos->findChild<QLineEdit*>("search"); }
    // Reads the names from the catalog model in its own order, so comparisons with a list check
    // filtering and order together.
    QStringList shownNames() {
        QStringList out;
        for (int i = 0; i < pos->catalog()->productCount(); ++i) out << pos->catalog()->productAt(i)->name;
        return out;
    }
    // Calls add() directly instead of clicking a tile, so the stock checks and the device picker
    // are reached without depending on the layout.
    void tap(const std::shared_ptr<Product>& p) { pos->add(p); }

    test::CounterFixture f;
    PosScreen* pos = nullptr;
};

TEST_F(PosScreenTest, StockChecksOfAdd) {
    auto two = f.product(QStringLiteral("شاحن"), 100, 2);
    auto half = f.product(QStringLiteral("كابل"), 50, 0.5);
    auto none = f.product(QStringLiteral("سماعة"), 80, 0);
    open();
    EXPECT_FALSE(pos->findChild<QLabel*>("storeLine")->isVisibleTo(pos));  // the main store names no store
    tap(two);
    tap(two);
    ASSERT_EQ(pos->cart().size(), 1u);
    EXPECT_EQ(pos->cart()[0].qty, 2);
    EXPECT_EQ(f.toastText(), QString());
    // The cart already holds 2 of the 2 in stock, so a third is refused and the line stays as it
    // was.
    tap(two);
    EXPECT_EQ(f.toastText(), QStringLiteral("المتوفر من شاحن: 2 فقط"));
    EXPECT_EQ(pos->cart()[0].qty, 2);
    // One tap asks for a whole unit: 1 is more than 0.5, so even the first tap is refused.
    tap(half);
    EXPECT_EQ(f.toastText(), QStringLiteral("المتوفر من كابل: 0.5 فقط"));
    tap(none);  // a manager sells from the main store
    EXPECT_EQ(f.toastText(), QStringLiteral("المتوفر من سماعة: 0 فقط"));
    EXPECT_EQ(pos->cart().size(), 1u);

    f.signInCashier();
    // Emptied so that the pieces added by the manager play no part in the cashier's check.
    pos->cart().clear();
    // The main store still has 2, but the cashier sells from a store of their own that has none.
    // The refusal therefore suggests a loading permit instead of giving an available quantity.
    tap(two);
    EXPECT_EQ(f.toastText(), QStringLiteral("مخزنك مافيهوش شاحن — اطلب إذن تحميل من المخزن الرئيسي"));
    EXPECT_TRUE(pos->cart().empty());
    EXPECT_EQ(pos->findChild<QLabel*>("storeLine")->text(), QStringLiteral("البيع من: مخزن كاشير سارة"));
    EXPECT_TRUE(pos->findChild<QLabel*>("storeLine")->isVisibleTo(pos));
}

TEST_F(PosScreenTest, CartLineTakesLevelPriceAndCostAndTheButtonShowsTheTotal) {
    auto p = f.product(QStringLiteral("شاحن"), 100, 5);
    open();
    // The bar around the button is what gets hidden while the cart is empty, so the check goes to
    // the parent widget.
    EXPECT_TRUE(pos->findChild<QPushButton*>("cartButton")->parentWidget()->isHidden());
    tap(p);
    tap(p);
    const Line& l = pos->cart()[0];
    EXPECT_EQ(l.productId, p->id);
    EXPECT_EQ(l.name, QStringLiteral("شاحن"));
    EXPECT_EQ(l.price, 100);
    EXPECT_EQ(l.cost, 50);
    EXPECT_TRUE(l.serials.empty());
    // The text counts cart lines, not pieces: two taps on one product make 1 item, with a total of
    // 2 × 100 = 200.
    EXPECT_EQ(pos->findChild<QLabel*>("cartText")->text(), QStringLiteral("السلة (1 صنف)"));
    EXPECT_EQ(pos->findChild<QLabel*>("cartTotal")->text(), QStringLiteral("200 ج.م"));
    EXPECT_FALSE(pos->findChild<QPushButton*>("cartButton")->parentWidget()->isHidden());
    // The tile shows the cart quantity and the stock.
    EXPECT_EQ(pos->catalog()->data(pos->catalog()->index(0, 0), PosCatalogModel::CartQtyRole).toDouble(), 2);
    // The tile keeps showing the full stock of 5 although 2 are in the cart; a stock of 5 already
    // counts as low.
    EXPECT_EQ(pos->catalog()->data(pos->catalog()->index(0, 0), PosCatalogModel::StockTextRole).toString(),
              QStringLiteral("متوفر 5"));
    EXPECT_TRUE(pos->catalog()->data(pos->catalog()->index(0, 0), PosCatalogModel::LowStockRole).toBool());
}

// Changing the level prices all the lines anew, so the hand-edited 75 is overwritten by the
// second-level price of 90. A price of 0 is a valid level price and does not fall back to the
// first one.
TEST_F(PosScreenTest, LevelsRepriceEveryLineAndNameTheTitle) {
    auto a = f.product(QStringLiteral("شاحن"), 100, 5);
    auto b = f.product(QStringLiteral("جراب"), 30, 5);
    b->wholesalePrice = 0;  // a level price of 0 is used as it is
    open();
    tap(a);
    tap(b);
    pos->cart().setPrice(0, 75, true);  // as if edited in the checkout
    pos->setLevel(2);
    EXPECT_EQ(pos->cart()[0].price, 90);
    EXPECT_EQ(pos->cart()[1].price, 0);
    QStringList titles;
    for (auto* l : pos->findChild<TopBar*>()->findChildren<QLabel*>()) titles << l->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("المبيعات — سعر ثاني")));
    pos->setLevel(3);
    EXPECT_EQ(pos->cart()[0].price, 80);
    EXPECT_EQ(pos->catalog()->data(pos->catalog()->index(0, 0), PosCatalogModel::PriceTextRole).toString(),
              QStringLiteral("10 ج.م"));  // b is first: newest first
    EXPECT_EQ(levelLabel(3), QStringLiteral("سعر ثالث"));
}

// Company and category narrow the catalog only while the search field is empty. A query looks
// through all companies by name or part of a barcode, and clearing it brings the earlier choice
// back.
TEST_F(PosScreenTest, CatalogFilterByCompanyCategoryAndQuery) {
    // The category sits under a second company, so its product shows up only if a filter or query
    // reaches beyond the chosen company.
    auto other = inside(f.store).addCategory(
        f.store.addSection(f.store.addCompany(QStringLiteral("شاومي"))->id, QStringLiteral("إكسسوار"))->id,
        QStringLiteral("شواحن"));
    auto general = f.product(QStringLiteral("كارت ذاكرة"), 50, 5);
    auto phone = f.product(QStringLiteral("جالاكسي A15"), 7000, 5, false, f.phones->id);
    auto charger = f.product(QStringLiteral("شاحن سريع"), 200, 5, false, other->id);
    charger->barcode = QStringLiteral("622100");
    open();
    // The first company, the general one, is chosen at first.
    EXPECT_EQ(pos->selectedCompany(), QStringLiteral("co-general"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("كارت ذاكرة")});

    pos->selectCompany(f.store.companyOfCategory(f.phones->id)->id);
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("جالاكسي A15")});
    pos->selectCategory(other->id);  // a category of another company still filters by itself
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("شاحن سريع")});
    // An empty id means all categories of the chosen company, which is still the one of the
    // phones.
    pos->selectCategory(QString());

    // "2210" lies inside "622100", starting at its second digit, so this is not a match from the
    // beginning only.
    QTest::keyClicks(search(), QStringLiteral("2210"));  // part of a barcode, any company
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("شاحن سريع")});
    search()->clear();  // back to the chosen company and category
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("جالاكسي A15")});
    // The surrounding spaces are trimmed from the query; left in, they would keep the name from
    // matching.
    search()->setText(QStringLiteral(" شاحن "));
    EXPECT_EQ(pos->query(), QStringLiteral("شاحن"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("شاحن سريع")});
    search()->setText(QStringLiteral("a15"));  // letter case counts
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_FALSE(pos->findChild<EmptyState*>("empty")->isHidden());
    EXPECT_EQ(pos->findChild<EmptyState*>("empty")->message(), QStringLiteral("لا توجد منتجات"));

    // Enter with no exact barcode keeps the query; choosing a company clears it.
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_EQ(search()->text(), QStringLiteral("a15"));
    pos->selectCompany(QStringLiteral("co-general"));
    EXPECT_EQ(search()->text(), QString());
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("كارت ذاكرة")});
    (void)general;
    (void)phone;
}

TEST_F(PosScreenTest, ExactBarcodeOnEnterAddsAndClears) {
    auto p = f.product(QStringLiteral("شاحن"), 100, 5);
    p->barcode = QStringLiteral("622100");
    open();
    QTest::keyClicks(search(), QStringLiteral("622100"));
    // Typing alone only filters; Enter compares the whole text with the barcodes. After a hit both
    // the field and the query are empty, ready for the next code.
    QTest::keyClick(search(), Qt::Key_Return);
    ASSERT_EQ(pos->cart().size(), 1u);
    EXPECT_EQ(search()->text(), QString());
    EXPECT_EQ(pos->query(), QString());
}

TEST_F(PosScreenTest, NoCompaniesShowsOnlyAllAndNoProducts) {
    inside(f.store).companies.clear();
    inside(f.store).sections.clear();
    inside(f.store).categories.clear();
    // The category id matches nothing, so the product belongs to no company. Browsing cannot reach
    // it, but a search by name still finds it.
    f.product(QStringLiteral("شاحن"), 100, 5, false, QStringLiteral("none"));
    open();
    EXPECT_NE(pos->findChild<QPushButton*>("category_all"), nullptr);
    // Counts the category buttons by their name prefix: the "all" button found above must be the
    // only one.
    EXPECT_EQ(pos->findChildren<QPushButton*>(QRegularExpression("^category_")).size(), 1);
    EXPECT_TRUE(shownNames().isEmpty());
    search()->setText(QStringLiteral("شاحن"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("شاحن")});
}

TEST_F(PosScreenTest, SerialisedProductGoesThroughThePicker) {
    auto phone = f.product(QStringLiteral("جالاكسي A15"), 7000, 3, true);
    f.device(QStringLiteral("356938035643809"), *phone);
    f.device(QStringLiteral("356938035643817"), *phone);
    f.device(QStringLiteral("490154203237518"), *phone);
    f.device(QStringLiteral("352099001761481"), *phone, QStringLiteral("elsewhere"));  // not offered
    open();
    tap(phone);
    auto* dlg = f.openDialog<PickDevicesDialog>("pickDevices");
    ASSERT_NE(dlg, nullptr);
    // Four devices are registered, but the one kept in another store is left out.
    EXPECT_EQ(dlg->model()->rowCount(), 3);
    dlg->model()->setData(dlg->model()->index(0), Qt::Checked, Qt::CheckStateRole);
    dlg->model()->setData(dlg->model()->index(1), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(dlg->findChild<QPushButton*>("add"), Qt::LeftButton);
    test::settle();
    ASSERT_EQ(pos->cart().size(), 1u);
    EXPECT_EQ(pos->cart()[0].qty, 2);
    // The picker lists the device registered last first: row 0 is the third one and row 1 the
    // second. The line's serials follow that order, and its quantity is the number of devices
    // picked.
    const std::vector<QString> two{QStringLiteral("490154203237518"), QStringLiteral("356938035643817")};
    EXPECT_EQ(pos->cart()[0].serials, two);

    // Tapping again opens the picker with the line's devices ticked; cancelling changes nothing.
    tap(phone);
    dlg = f.openDialog<PickDevicesDialog>("pickDevices");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->selection(), two);
    QTest::mouseClick(dlg->findChild<QPushButton*>("cancel"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(pos->cart()[0].serials, two);

    tap(phone);
    dlg = f.openDialog<PickDevicesDialog>("pickDevices");
    // Row 2 is the device registered first. It joins the two already ticked, so the line grows to
    // 3 and this serial comes last.
    dlg->model()->setData(dlg->model()->index(2), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(dlg->findChild<QPushButton*>("add"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(pos->cart()[0].qty, 3);
    EXPECT_EQ(pos->cart()[0].serials.back(), QStringLiteral("356938035643809"));
}

// The button opens a confirmation: "no" leaves the cart as it was, and only "yes" empties it,
// after which the button itself is hidden.
TEST_F(PosScreenTest, ClearingTheCartAsksFirst) {
    auto p = f.product(QStringLiteral("شاحن"), 100, 5);
    open();
    tap(p);
    QTest::mouseClick(pos->findChild<QToolButton*>("clearCart"), Qt::LeftButton);
    auto* dlg = f.openDialog<QDialog>("confirm");
    ASSERT_NE(dlg, nullptr);
    QTest::mouseClick(dlg->findChild<QPushButton*>("no"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(pos->cart().size(), 1u);
    QTest::mouseClick(pos->findChild<QToolButton*>("clearCart"), Qt::LeftButton);
    QTest::mouseClick(f.openDialog<QDialog>("confirm")->findChild<QPushButton*>("yes"), Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(pos->cart().empty());
    EXPECT_TRUE(pos->findChild<QToolButton*>("clearCart")->isHidden());
}

// The icon is an action inside the search field. Triggering it shows an ordinary message, not an
// error, and adds nothing to the cart.
TEST_F(PosScreenTest, ScannerIconOnlyExplainsItself) {
    open();
    auto* scanner = search()->findChild<QAction*>("scanner");
    ASSERT_NE(scanner, nullptr);
    scanner->trigger();
    auto* toast = f.nav->window()->findChild<QLabel*>("toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(
        toast->text(),
        QStringLiteral("قارئ الباركود بالكاميرا متاح في نسخة الأندرويد — والقارئ الخارجي يكتب هنا مباشرة"));
    EXPECT_FALSE(toast->property("error").toBool());
    EXPECT_TRUE(pos->cart().empty());
}

TEST_F(PosScreenTest, LevelMenuChecksTheCurrentLevel) {
    open();
    auto* menu = pos->findChild<QToolButton*>("levelMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->toolTip(), QStringLiteral("مستوى السعر"));
    // Collects all ticked entries, so comparing with a one-element list also proves that the
    // previous level lost its tick.
    auto checked = [&] {
        QStringList out;
        for (QAction* a : menu->menu()->actions())
            if (a->isChecked()) out << a->text();
        return out;
    };
    EXPECT_EQ(checked(), QStringList{QStringLiteral("سعر أول")});
    // Actions count from 0 and levels from 1, so index 2 is level 3.
    menu->menu()->actions()[2]->trigger();
    EXPECT_EQ(pos->level(), 3);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("سعر ثالث")});
}

}  // namespace
}  // namespace zv
