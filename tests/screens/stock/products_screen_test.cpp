/*
 * Exercises the stock screens: the product list with its filters, badges and bulk repricing, the
 * product form, the catalogue tree and the picker's search. Tests set up products through the
 * fixture, open a screen in the navigator, then click or type by object name and read either the
 * list model's roles or the store. Fields written directly need a commit() or upsertProduct()
 * before an open list is expected to follow. The last two tests run a series of changes against
 * one open list, each step starting from the state the one before left.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <limits>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/secure_storage.h"
#include "screens/stock/catalog_screen.h"
#include "screens/stock/product_form_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "screens/stock/products_screen.h"
#include "support/counter_fixture.h"
#include "support/painted_rows.h"
#include "support/wait.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/views.h"

namespace zv {
namespace {

// The stock pill is red at or below the product's minimum and green above it.
const QColor kRed(0xE5, 0x48, 0x4D), kGreen(0x16, 0xA3, 0x4A);

class ProductsScreenTest : public ::testing::Test {
  protected:
    // A blank home page gives pushed forms something to lie on; closing the last form brings
    // depth() back to 0.
    ProductsScreenTest() { f.nav->setHome(new QWidget); }
    // Has to run before names(), row() or card(), which use the screen pointer it sets.
    ProductsScreen* open() {
        screen = new ProductsScreen(f.ctx);
        f.nav->setHome(screen);
        test::settle();
        return screen;
    }
    // Reads the model in row order with the current filters applied, so comparisons check the
    // order as well as the content.
    QStringList names() {
        QStringList out;
        for (int i = 0; i < screen->model()->rowCount(); ++i)
            out << screen->model()->index(i, 0).data(CardRole::Title).toString();
        return out;
    }
    // A name that is not listed gives an invalid index, whose data reads as an empty string or
    // false instead of failing.
    QModelIndex row(const QString& name) {
        for (int i = 0; i < screen->model()->rowCount(); ++i)
            if (screen->model()->index(i, 0).data(CardRole::Title) == name)
                return screen->model()->index(i, 0);
        return {};
    }
    StatCard* card(const char* name) { return screen->findChild<StatCard*>(name); }
    // A null product opens the form for a new one. Each call pushes another form on top of those
    // already open.
    ProductFormScreen* openForm(std::shared_ptr<Product> p) {
        auto* form = new ProductFormScreen(f.ctx, std::move(p));
        f.nav->push(form);
        test::settle();
        return form;
    }

    test::CounterFixture f;  // manager signed in; company "سامسونج" with category `phones`
    ProductsScreen* screen = nullptr;
};

TEST_F(ProductsScreenTest, EmptyShopShowsZeroChipsAndTheEmptyMessage) {
    open();
    EXPECT_EQ(card("countCard")->value(), QStringLiteral("0"));
    EXPECT_FALSE(screen->findChild<EmptyState*>("empty")->isHidden());
    EXPECT_TRUE(screen->findChild<QListView*>("list")->isHidden());
    EXPECT_TRUE(screen->findChild<QPushButton*>("company_all")->isChecked());
    EXPECT_EQ(screen->findChild<QPushButton*>("company_co-general")->text(), QStringLiteral("عام"));
}

TEST_F(ProductsScreenTest, LowStockPillAndFilters) {
    auto atMin = f.product(QStringLiteral("عند الحد"), 100, 5);  // minStock 5
    auto above = f.product(QStringLiteral("فوق الحد"), 100, 6);
    auto elsewhere = f.product(QStringLiteral("عند الكاشير"), 100, 0);
    // The main stock is 0 and the cashier holds 10. The pill shows the total of 10 but is red,
    // because the colour and the low filter compare only the main stock with the minimum.
    elsewhere->addQty(inside(f.store).cashiers.back()->id, 10);
    auto offline = f.product(QStringLiteral("غير معروض"), 100, 50);
    offline->online = false;
    inside(f.store).commit();
    open();
    struct Case {
        QString name;
        QString pill;
        QColor color;
    };
    for (const Case& c : {Case{QStringLiteral("عند الحد"), QStringLiteral("5 كرتونة"), kRed},
                          Case{QStringLiteral("فوق الحد"), QStringLiteral("6 كرتونة"), kGreen},
                          Case{QStringLiteral("عند الكاشير"), QStringLiteral("10 كرتونة"), kRed}}) {
        const QModelIndex i = row(c.name);
        ASSERT_TRUE(i.isValid()) << c.name.toStdString();
        EXPECT_EQ(i.data(CardRole::Pill).toString(), c.pill);
        EXPECT_EQ(i.data(CardRole::PillColor).value<QColor>(), c.color);
    }
    QTest::mouseClick(screen->findChild<QAbstractButton*>("chip_low"), Qt::LeftButton);
    // The product added later is listed first. The other two, with 6 and 50 in stock, are above
    // the minimum of 5.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("عند الكاشير"), QStringLiteral("عند الحد")}));
    atMin->stock = 6;  // one more unit and it leaves the list
    inside(f.store).commit();
    EXPECT_EQ(names(), QStringList{QStringLiteral("عند الكاشير")});
    QTest::mouseClick(screen->findChild<QAbstractButton*>("chip_online"), Qt::LeftButton);
    EXPECT_FALSE(names().contains(QStringLiteral("غير معروض")));
    // Three of the four products are flagged online; the low stock of two of them no longer
    // matters under this filter.
    EXPECT_EQ(names().size(), 3);
    QTest::mouseClick(screen->findChild<QAbstractButton*>("chip_all"), Qt::LeftButton);
    EXPECT_EQ(names().size(), 4);
}

TEST_F(ProductsScreenTest, OnlineBadgeFollowsTheLinkAndSelectionNotTheFlag) {
    MemorySecureStorage secrets;
    TovrixSync sync(f.store, f.fx.prefs, secrets, f.fx.clock);
    f.ctx.tovrix = &sync;
    auto shown = f.product(QStringLiteral("مربوط ومختار"), 100, 3);
    shown->online = false;  // the product form's switch is off, the link still shows it
    auto flagged = f.product(QStringLiteral("معروض بس مش مربوط"), 100, 3);
    auto unchosen = f.product(QStringLiteral("مربوط مش مختار"), 100, 3);
    auto unlinked = f.product(QStringLiteral("مختار مش مربوط"), 100, 3);
    // The four products cover each mix of linked and selected: both, neither, linked only and
    // selected only. The badge needs both.
    for (const auto& p : {shown, unchosen})
        sync.links.set(p->id, TovrixLink{QStringLiteral("on-") + p->id, std::nullopt, false});
    for (const auto& p : {shown, unlinked}) sync.selected.insert(p->id);
    inside(f.store).commit();
    open();
    const std::pair<QString, bool> cases[] = {
        {shown->name, true}, {flagged->name, false}, {unchosen->name, false}, {unlinked->name, false}};
    for (const auto& [name, marked] : cases)
        EXPECT_EQ(row(name).data(CardRole::Marked).toBool(), marked) << name.toStdString();
    // The filter still goes by the product's own flag.
    QTest::mouseClick(screen->findChild<QAbstractButton*>("chip_online"), Qt::LeftButton);
    EXPECT_FALSE(names().contains(shown->name));
    EXPECT_TRUE(names().contains(flagged->name));
    QTest::mouseClick(screen->findChild<QAbstractButton*>("chip_all"), Qt::LeftButton);

    // Choosing a linked product online changes nothing in the store: the engine's notice redraws.
    // The rows stay the same ones, so they are drawn again without a reset.
    QSignalSpy reset(screen->model(), &QAbstractItemModel::modelReset);
    // The spies are in place before the choice is made, and either signal is accepted, so the test
    // does not depend on how the model announces the redraw.
    QSignalSpy redrawn(screen->model(), &QAbstractItemModel::dataChanged);
    test::wait(sync.setSelected({unchosen->id}, true));
    EXPECT_GE(reset.count() + redrawn.count(), 1);
    EXPECT_TRUE(row(unchosen->name).data(CardRole::Marked).toBool());
    f.ctx.tovrix = nullptr;
    f.nav->setHome(new QWidget);  // the screen goes before the engine it reads
    test::settle();
    // That screen has been replaced as home, so the fixture must not keep pointing at it.
    screen = nullptr;
}

TEST_F(ProductsScreenTest, CompanyChipAndSearchCombine) {
    // The two barcodes share only their ending, so searching for 1234 shows that a match may lie
    // inside a barcode. The third product names a category that does not exist.
    auto a = f.product(QStringLiteral("جالاكسي"), 9000, 3, false, f.phones->id);
    a->barcode = QStringLiteral("551234");
    auto b = f.product(QStringLiteral("شاحن"), 100, 3);
    b->barcode = QStringLiteral("771234");
    auto lost = f.product(QStringLiteral("يتيم"), 100, 3, false, QStringLiteral("cat-gone"));
    inside(f.store).commit();
    open();
    f.type(screen, "search", QStringLiteral("1234"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("شاحن"), QStringLiteral("جالاكسي")}));
    const QString samsung = f.store.companyOfCategory(f.phones->id)->id;
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("company_") + samsung), Qt::LeftButton);
    // The search text is still in force here, so both conditions apply: the charger matches 1234
    // but belongs to another company.
    EXPECT_EQ(names(), QStringList{QStringLiteral("جالاكسي")});
    f.type(screen, "search", QString());
    EXPECT_EQ(names(), QStringList{QStringLiteral("جالاكسي")});  // the orphan is hidden under a company
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("company_") + samsung), Qt::LeftButton);
    EXPECT_EQ(screen->companyFilter(), samsung);  // tapping the chosen chip keeps it
    QTest::mouseClick(screen->findChild<QPushButton*>("company_all"), Qt::LeftButton);
    const QModelIndex orphan = row(QStringLiteral("يتيم"));
    // With no category to lead to a company, the row shows placeholder texts and a default lead
    // colour; it is listed only while all companies are shown.
    EXPECT_EQ(orphan.data(CardRole::Subtitle).toString(), QStringLiteral("بدون شركة  •  بدون تصنيف"));
    EXPECT_EQ(orphan.data(CardRole::LeadColor).value<QColor>(), QColor(0x2F, 0x6B, 0xFF));
    EXPECT_EQ(row(QStringLiteral("جالاكسي")).data(CardRole::Trailing).toString(),
              QStringLiteral("9,000 ج.م"));
}

TEST_F(ProductsScreenTest, StockValueForManagersLowCountForCashiers) {
    auto p = f.product(QStringLiteral("صنف"), 100, 2);  // cost 50
    open();
    EXPECT_FALSE(card("valueCard")->isHidden());
    EXPECT_TRUE(card("lowCard")->isHidden());
    // Stock is valued at cost: 2 units at 50 make 100, where the selling price would have given
    // 200.
    EXPECT_EQ(card("valueCard")->value(), QStringLiteral("100 ج.م"));
    EXPECT_FALSE(screen->findChild<QToolButton*>("bulkPrices")->isHidden());
    // The role changes while the list is open, and the cards and the bulk price button must swap
    // without reopening it. The low count is 1 because 2 in stock is under the minimum of 5.
    f.signInCashier();
    EXPECT_TRUE(card("valueCard")->isHidden());
    EXPECT_EQ(card("lowCard")->value(), QStringLiteral("1"));
    EXPECT_TRUE(screen->findChild<QToolButton*>("bulkPrices")->isHidden());
}

TEST_F(ProductsScreenTest, PercentReadingAndItsText) {
    struct Case {
        QString text;
        std::optional<double> value;
    };
    // Zero, blanks, letters and a decimal comma all read as no percentage. Overflow is kept as
    // infinity so that the caller can refuse it with a message, while 1e-999 underflows to zero
    // and so counts as nothing entered.
    for (const Case& c : {Case{QStringLiteral("10"), 10.0}, Case{QStringLiteral(" -5 "), -5.0},
                          Case{QStringLiteral("2.5"), 2.5}, Case{QStringLiteral("0"), std::nullopt},
                          Case{QString(), std::nullopt}, Case{QStringLiteral("abc"), std::nullopt},
                          Case{QStringLiteral("1,5"), std::nullopt},
                          Case{QStringLiteral("1e999"), std::numeric_limits<double>::infinity()},
                          Case{QStringLiteral("-1e999"), -std::numeric_limits<double>::infinity()},
                          Case{QStringLiteral("1e-999"), std::nullopt}})
        EXPECT_EQ(readPercent(c.text), c.value) << c.text.toStdString();
    // Whole numbers keep one decimal, which is why the confirmation further down says -5.0%.
    EXPECT_EQ(decimalText(10), QStringLiteral("10.0"));
    EXPECT_EQ(decimalText(-5), QStringLiteral("-5.0"));
    EXPECT_EQ(decimalText(2.5), QStringLiteral("2.5"));
}

TEST_F(ProductsScreenTest, BulkPricesAsksConfirmsAndReprices) {
    auto a = f.product(QStringLiteral("أ"), 101, 1);  // prices 101, 91, 81
    open();
    const Json before = inside(f.store)._toJson();
    // Input that reads as no percentage ends quietly: the dialog closes with neither a
    // confirmation nor a message.
    for (const QString& text : {QStringLiteral("letters"), QStringLiteral("0"), QString()}) {
        f.click(screen, "bulkPrices");
        ASSERT_TRUE(f.answerDialog("bulkPricesDialog", {{"percent", text}}));
        EXPECT_FALSE(f.openDialog("confirm"));
        EXPECT_EQ(f.toastText(), QString());
    }
    // A cut of the whole price and a number no double holds are refused with one message.
    for (const QString& text : {QStringLiteral("1e999"), QStringLiteral("-1e999"), QStringLiteral("-100")}) {
        // The three refusals share one text, so a toast left from the previous round would satisfy
        // the check below; it is removed first.
        qDeleteAll(
            f.nav->window()->findChildren<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly));
        f.click(screen, "bulkPrices");
        ASSERT_TRUE(f.answerDialog("bulkPricesDialog", {{"percent", text}}));
        EXPECT_FALSE(f.openDialog("confirm")) << text.toStdString();
        EXPECT_EQ(f.toastText(), QStringLiteral("النسبة غير صحيحة")) << text.toStdString();
        EXPECT_EQ(inside(f.store)._toJson(), before);
    }

    f.click(screen, "bulkPrices");
    ASSERT_TRUE(f.answerDialog("bulkPricesDialog", {{"percent", QStringLiteral("-5")}}));
    auto* ask = f.openDialog<KitDialog>("confirm");
    ASSERT_TRUE(ask);
    QStringList texts;
    // The question is searched for among all the dialog's labels, so the check does not depend on
    // which label holds it.
    for (auto* l : ask->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("هيتم تعديل أسعار 1 منتج بنسبة -5.0%")));
    f.click(ask, "yes");
    EXPECT_EQ(f.toastText(), QStringLiteral("تم تعديل الأسعار بنسبة -5.0%"));
    EXPECT_EQ(a->price, 96);  // 95.95 to the nearest quarter
    // The other two prices follow the same rounding: 91 less 5% is 86.45, which becomes 86.5, and
    // 81 gives 76.95, which becomes 77. The cost stays at 50.5, since only selling prices are
    // adjusted.
    EXPECT_EQ(a->wholesalePrice, 86.5);
    EXPECT_EQ(a->price3, 77);
    EXPECT_EQ(a->cost, 50.5);
}

TEST_F(ProductsScreenTest, NewProductSaveMappingAndDefaults) {
    auto* form = openForm(nullptr);
    f.click(form, "save");
    const QString refusal = QStringLiteral("اكتب اسم المنتج وسعر أول واختر الشركة والقسم والتصنيف");
    EXPECT_EQ(f.toastText(), refusal);
    f.type(form, "name", QStringLiteral("  سماعة  "));
    f.type(form, "price1", QStringLiteral("1,250"));
    f.click(form, "save");
    EXPECT_EQ(f.toastText(), refusal);  // no category yet
    // The pickers are filled from the top down, because choosing a company empties the section and
    // category below it.
    form->chooseCompany(QStringLiteral("co-general"));
    form->chooseSection(QStringLiteral("sec-general"));
    form->chooseCategory(QStringLiteral("cat-general"));
    // A second price of 0 counts as not given and takes the first price, 1250. The third is kept
    // as typed, even though it is higher than the first.
    f.type(form, "price2", QStringLiteral("0"));
    f.type(form, "price3", QStringLiteral("1300"));
    // A cleared unit falls back to the default one at saving.
    f.type(form, "unit", QString());
    f.click(form, "save");
    EXPECT_EQ(f.toastText(), QStringLiteral("تم حفظ المنتج"));
    ASSERT_EQ(inside(f.store).products.size(), 1u);
    const Product& p = *f.store.products.front();
    EXPECT_EQ(p.name, QStringLiteral("سماعة"));
    EXPECT_EQ(p.price, 1250);
    EXPECT_EQ(p.wholesalePrice, 1250);
    EXPECT_EQ(p.price3, 1300);
    EXPECT_EQ(p.unit, QStringLiteral("كرتونة"));
    EXPECT_EQ(p.minStock, 5);
    EXPECT_TRUE(p.online);
    EXPECT_FALSE(p.serialized);
    EXPECT_EQ(p.cost, 0);
    EXPECT_EQ(p.stock, 0);
    // The default barcode is derived from the time, and the fixture's clock makes it repeatable.
    EXPECT_EQ(p.barcode, defaultBarcode(f.fx.clock.now().toEpochMillis()));
    EXPECT_EQ(p.barcode.size(), 9);
    EXPECT_EQ(p.categoryId, QStringLiteral("cat-general"));
}

TEST_F(ProductsScreenTest, EditingKeepsTheBarcodeAndAnUnknownCategory) {
    auto p = f.product(QStringLiteral("قديم"), 2750.5, 4, false, QStringLiteral("cat-gone"));
    p->barcode = QStringLiteral("999");
    auto* form = openForm(p);
    EXPECT_EQ(form->findChild<QLineEdit*>("price1")->text(), QStringLiteral("2750.5"));
    // The product's category has no record, so no company can be selected and the category picker
    // has nothing to offer.
    EXPECT_EQ(form->findChild<QComboBox*>("company")->currentIndex(), -1);
    EXPECT_EQ(form->findChild<QComboBox*>("category")->count(), 0);
    // The two cleared fields are treated differently: an empty barcode keeps the old one, while an
    // empty minimum is saved as 0.
    f.type(form, "barcode", QString());
    f.type(form, "minStock", QString());
    f.click(form, "save");
    EXPECT_EQ(inside(f.store).products.size(), 1u);
    EXPECT_EQ(p->barcode, QStringLiteral("999"));
    // Saving is allowed although the pickers show nothing, because an untouched form keeps the
    // category id the product came with.
    EXPECT_EQ(p->categoryId, QStringLiteral("cat-gone"));
    EXPECT_EQ(p->minStock, 0);
    EXPECT_EQ(p->stock, 4);  // stock is never edited here

    // Choosing a company empties the lower pickers and asks for a category again.
    auto* again = openForm(p);
    again->chooseCompany(QStringLiteral("co-general"));
    EXPECT_EQ(again->chosenCategory(), QString());
    f.click(again, "save");
    EXPECT_EQ(f.toastText(), QStringLiteral("اكتب اسم المنتج وسعر أول واختر الشركة والقسم والتصنيف"));
}

TEST_F(ProductsScreenTest, SerialSwitchLocksOnceADeviceNamesTheProduct) {
    auto plain = f.product(QStringLiteral("بمخزون"), 100, 9);
    auto* form = openForm(plain);
    EXPECT_TRUE(form->findChild<ToggleSwitch*>("serialized")->isEnabled());
    auto phone = f.product(QStringLiteral("هاتف"), 5000, 0, true);
    auto d = f.device(QStringLiteral("356938035643809"), *phone);
    // Even a sold device keeps the switch locked: it is the record naming the product that counts,
    // not whether the unit is still available.
    d->status = DeviceStatus::sold;
    auto* locked = openForm(phone);
    EXPECT_FALSE(locked->findChild<ToggleSwitch*>("serialized")->isEnabled());

    auto* fresh = openForm(nullptr);
    auto* opening = fresh->findChild<QLineEdit*>("openingQty");
    EXPECT_FALSE(opening->isHidden());
    fresh->findChild<ToggleSwitch*>("serialized")->setChecked(true);
    // The opening quantity is only for products counted by number, so turning the serial switch on
    // hides it.
    EXPECT_TRUE(opening->isHidden());
}

TEST_F(ProductsScreenTest, MarginAndAverageCostForManagersOnly) {
    auto* form = openForm(nullptr);
    auto* margin = form->findChild<Pill*>("margin");
    EXPECT_TRUE(margin->isHidden());
    f.type(form, "cost", QStringLiteral("120"));
    f.type(form, "price1", QStringLiteral("100"));
    EXPECT_FALSE(margin->isHidden());
    // The margin is the first price less the cost, 100 - 120 = -20, and a loss is shown as a
    // negative number.
    EXPECT_EQ(margin->text(), QStringLiteral("هامش الربح على السعر الأول: -20 ج.م للوحدة"));
    f.type(form, "price1", QString());
    // Without a first price there is nothing to compare with the cost, so the pill goes away
    // again.
    EXPECT_TRUE(margin->isHidden());

    auto p = f.product(QStringLiteral("صنف"), 300, 3);
    auto* edit = openForm(p);
    EXPECT_TRUE(edit->findChild<RowKV*>("averageCost"));
    EXPECT_EQ(edit->findChild<RowKV*>("totalStock")->value(), QStringLiteral("3 كرتونة"));
    f.nav->popAll();
    f.signInCashier();
    auto* asCashier = openForm(p);
    // For a cashier these two widgets are not created at all, so the lookup returns null. The
    // margin pill does exist and simply stays hidden when a price is typed.
    EXPECT_FALSE(asCashier->findChild<RowKV*>("averageCost"));
    EXPECT_FALSE(asCashier->findChild<QToolButton*>("delete"));
    f.type(asCashier, "price1", QStringLiteral("10"));
    EXPECT_TRUE(asCashier->findChild<Pill*>("margin")->isHidden());
    auto* newAsCashier = openForm(nullptr);
    // A cashier entering a new product still gets the cost field.
    EXPECT_TRUE(newAsCashier->findChild<QLineEdit*>("cost"));
}

TEST_F(ProductsScreenTest, DeleteAsksFirst) {
    auto p = f.product(QStringLiteral("للحذف"), 100, 1);
    auto* form = openForm(p);
    f.click(form, "delete");
    // The false answers no: the product stays and so does the form, which lets the button be
    // pressed a second time.
    f.answerDialog("confirm", {}, false);
    EXPECT_EQ(inside(f.store).products.size(), 1u);
    f.click(form, "delete");
    f.answerDialog("confirm", {});
    EXPECT_TRUE(inside(f.store).products.empty());
    // A confirmed deletion also closes the form that showed the product.
    EXPECT_EQ(f.nav->depth(), 0);
}

TEST_F(ProductsScreenTest, FormAddsCatalogueEntriesOnTheSpot) {
    auto* form = openForm(nullptr);
    // A section needs a company to belong to, so its button is disabled until one is chosen.
    EXPECT_FALSE(form->findChild<QToolButton*>("add_section")->isEnabled());
    f.click(form, "add_company");
    ASSERT_TRUE(f.answerDialog("askText", {{"field", QStringLiteral(" شاومي ")}}));
    ASSERT_EQ(inside(f.store).companies.back()->name, QStringLiteral("شاومي"));
    // The new company is chosen at once, which is what lets the section be added next; the section
    // and category follow the same path.
    EXPECT_EQ(form->chosenCompany(), inside(f.store).companies.back()->id);
    EXPECT_EQ(form->findChild<QComboBox*>("company")->currentText(), QStringLiteral("شاومي"));
    f.click(form, "add_section");
    ASSERT_TRUE(f.answerDialog("askText", {{"field", QStringLiteral("أجهزة")}}));
    f.click(form, "add_category");
    ASSERT_TRUE(f.answerDialog("askText", {{"field", QString()}}));  // empty: nothing
    f.click(form, "add_category");
    ASSERT_TRUE(f.answerDialog("askText", {{"field", QStringLiteral("هواتف")}}));
    EXPECT_EQ(form->findChild<QComboBox*>("category")->currentText(), QStringLiteral("هواتف"));
    EXPECT_EQ(inside(f.store).categories.back()->name, QStringLiteral("هواتف"));
    // Left without saving: the entries stay.
    f.nav->pop();
    // The additions go to the store when their dialogs are answered, not when the product is
    // saved.
    EXPECT_EQ(inside(f.store).sections.back()->name, QStringLiteral("أجهزة"));
}

TEST_F(ProductsScreenTest, CatalogTreeCountsAndAdds) {
    f.product(QStringLiteral("جالاكسي"), 9000, 3, false, f.phones->id);
    auto* cat = new CatalogScreen(f.ctx);
    f.nav->push(cat);
    test::settle();
    auto* general = cat->findChild<QFrame*>("company_co-general");
    ASSERT_TRUE(general);
    // The products are counted through the sections and categories beneath each company: the only
    // product is in the phones category, so this company has 0 and the other 1.
    EXPECT_EQ(general->findChild<QLabel*>("subtitle")->text(), QStringLiteral("1 قسم  •  0 صنف"));
    const QString samsung = f.store.companyOfCategory(f.phones->id)->id;
    EXPECT_EQ(
        cat->findChild<QFrame*>(QStringLiteral("company_") + samsung)->findChild<QLabel*>("subtitle")->text(),
        QStringLiteral("1 قسم  •  1 صنف"));

    cat->setExpanded(QStringLiteral("co-general"), true);
    // The card is looked up again after each change, so the test does not rely on the old widget
    // outliving a rebuild of the tree.
    general = cat->findChild<QFrame*>("company_co-general");
    EXPECT_EQ(general->findChild<QLabel*>("chip")->text(), QStringLiteral("عام (0)"));
    f.click(general, "addSection");
    auto* dlg = f.openDialog<KitDialog>("askText");
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("قسم جديد في عام"));
    f.answerDialog("askText", {{"field", QStringLiteral("إكسسوارات")}});
    general = cat->findChild<QFrame*>("company_co-general");
    // The pattern matches object names that begin with section_, which leaves out the other child
    // widgets. The two blocks are the section already there and the new one, which comes last and
    // has no categories yet.
    const auto blocks = general->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^section_")));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks.back()->findChild<QLabel*>("title")->text(), QStringLiteral("قسم إكسسوارات"));
    EXPECT_TRUE(blocks.back()->findChild<QLabel*>("noCategories"));

    f.click(cat, "fab");
    f.answerDialog("askText", {{"field", QStringLiteral("عام")}});  // repeats are allowed
    int named = 0;
    // Each comparison adds 0 or 1, so the total is the number of companies with this name: the
    // original and its repeat.
    for (const auto& c : inside(f.store).companies) named += c->name == QStringLiteral("عام");
    EXPECT_EQ(named, 2);
}

// The stock list and the picker search names and barcodes read once; they follow every kind of
// change of the products: one added, one edited in place, one removed, and a restored backup.
TEST_F(ProductsScreenTest, TheSearchFollowsEveryChangeOfTheProducts) {
    auto charger = f.product(QStringLiteral("شاحن"), 100, 3);
    auto cable = f.product(QStringLiteral("كابل"), 50, 3);
    cable->barcode = QStringLiteral("7001");
    inside(f.store).commit();
    // Taken while the two products still have their first names, so after the restore only the
    // charger matches the search.
    const QString backup = f.store.exportBackup().text;
    open();
    PickerModel picker(f.store);
    f.type(screen, "search", QStringLiteral("شاحن"));
    picker.setQuery(QStringLiteral("شاحن"));
    const auto pickerNames = [&] {
        QStringList out;
        for (int i = 0; i < picker.rowCount(); ++i)
            out << picker.index(i, 0).data(CardRole::Title).toString();
        return out;
    };
    // Changes the same object the store already holds, so neither the list nor the picker can
    // detect the edit from a new pointer; they must follow the announced change.
    const auto edit = [&](const std::shared_ptr<Product>& p, const QString& name, const QString& barcode) {
        p->name = name;
        p->barcode = barcode;
        inside(f.store).upsertProduct(p);
    };
    // The steps run in order and build on one another, and expected[i] below is the result after
    // step i.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"added",
         [&] {
             auto fast = std::make_shared<Product>();
             fast->id = QStringLiteral("p-fast");
             fast->name = QStringLiteral("شاحن سريع");
             fast->categoryId = QStringLiteral("cat-general");
             inside(f.store).upsertProduct(fast);
         }},
        {"renamed out", [&] { edit(charger, QStringLiteral("سماعة"), QString()); }},
        {"renamed in", [&] { edit(cable, QStringLiteral("كابل شاحن"), cable->barcode); }},
        {"barcode in", [&] { edit(charger, charger->name, QStringLiteral("شاحن-1")); }},
        {"removed", [&] { f.store.deleteProduct(cable); }},
        {"restored", [&] { EXPECT_FALSE(test::wait(f.store.importBackup(backup))); }},
    };
    // In the fourth row the renamed charger returns under a name that lacks the search word,
    // because its new barcode contains it. The last row has one name, as the restore also drops
    // the product added in the first step.
    const std::vector<QStringList> expected = {
        {QStringLiteral("شاحن سريع"), QStringLiteral("شاحن")},
        {QStringLiteral("شاحن سريع")},
        {QStringLiteral("شاحن سريع"), QStringLiteral("كابل شاحن")},
        {QStringLiteral("شاحن سريع"), QStringLiteral("سماعة"), QStringLiteral("كابل شاحن")},
        {QStringLiteral("شاحن سريع"), QStringLiteral("سماعة")},
        {QStringLiteral("شاحن")},
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i].second();
        test::settle();
        // The order of the store's list, whatever it is.
        QStringList inStore;
        for (const auto& p : inside(f.store).products)
            if (expected[i].contains(p->name)) inStore << p->name;
        // A product missing from the store would be missing from inStore as well, so the size is
        // checked before the lists are compared.
        EXPECT_EQ(inStore.size(), expected[i].size()) << changes[i].first;
        EXPECT_EQ(names(), inStore) << changes[i].first;
        EXPECT_EQ(pickerNames(), inStore) << changes[i].first;
    }
}

// A row's texts are copied from pictures made once: each change a row shows (its name, price,
// stock and unit, category and company colour) is painted, as the row looks drawn directly.
TEST_F(ProductsScreenTest, TheListPaintsEveryChangeOfItsRows) {
    auto charger = f.product(QStringLiteral("شاحن"), 100, 5);
    f.product(QStringLiteral("كابل"), 50, 3);
    auto company = inside(f.store).addCompany(QStringLiteral("سامسونج"));
    auto section = inside(f.store).addSection(company->id, QStringLiteral("إكسسوار"));
    auto category = inside(f.store).addCategory(section->id, QStringLiteral("شواحن"));
    open();
    auto* list = screen->findChild<QListView*>(QStringLiteral("list"));
    // The rows as the list paints them (from the pictures) or, under a scale a hair off one,
    // drawn directly as a print is.
    const auto painted = [&](bool direct) { return test::paintedRows(list, direct, Qt::RightToLeft); };
    const auto save = [&](std::function<void(Product&)> edit) {
        edit(*charger);
        inside(f.store).upsertProduct(charger);
    };
    // The order matters: the company's colour can show on the charger only after the category step
    // has moved it there, and the final search finds it by the name given in the first step.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"renamed", [&] { save([](Product& p) { p.name = QStringLiteral("جراب"); }); }},
        {"repriced", [&] { f.store.adjustPrices(std::nullopt, 10); }},
        {"sold out", [&] { save([](Product& p) { p.stock = 0; }); }},
        {"unit", [&] { save([](Product& p) { p.unit = QStringLiteral("علبة"); }); }},
        {"category", [&] { save([&](Product& p) { p.categoryId = category->id; }); }},
        {"company colour",
         [&] {
             company->color = 0xFF2F6BFF;
             inside(f.store).commit(Changes{}.add(company));
         }},
        {"searched", [&] { f.type(screen, "search", QStringLiteral("ج")); }},
    };
    QImage before = painted(false);
    for (const auto& [what, change] : changes) {
        change();
        test::settle();
        const QImage now = painted(false);
        // Each picture is compared with the one from the step before, not with the first, so a
        // change that left the rows as they were would be caught at its own step.
        EXPECT_NE(now, before) << what;
        // The two ways of drawing run at slightly different scales, so a small difference is
        // tolerated; an outdated text or colour should exceed it.
        EXPECT_LT(test::visiblyDiffering(now, painted(true)), 40) << what;
        before = now;
    }
}

}  // namespace
}  // namespace zv
