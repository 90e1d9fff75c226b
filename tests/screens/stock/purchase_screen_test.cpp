/*
 * Drives the purchase screen, the product picker and the product movement screen the way a user
 * would, by clicking, typing and answering dialogs found through their object names, and then
 * checks the widgets, the toast and the store. A line starts at the add button, goes through the
 * picker and ends in a line dialog, with a second dialog for products that carry serials. Saving
 * replaces the purchase screen with the detail of the new invoice. Input goes through the live
 * widgets, so the tests settle the event loop after a step before they look at its result.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/counter/invoices_screen.h"
#include "screens/stock/product_movement_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "screens/stock/purchase_screen.h"
#include "support/counter_fixture.h"
#include "ui/card_list.h"
#include "ui/views.h"

namespace zv {
namespace {

// Three distinct 15-digit serials with a valid Luhn check digit: the first fourteen digits of the
// first one add up to 58, so it ends in 2.
const QString kImei1 = QStringLiteral("356938035643502");
const QString kImei2 = QStringLiteral("356938035643510");
const QString kImei3 = QStringLiteral("356938035643528");

// Every test starts with one supplier, a plain product and a serialised product, both with no
// stock, and an empty purchase screen on top of a home widget.
class PurchaseScreenTest : public ::testing::Test {
  protected:
    PurchaseScreenTest() {
        // The home widget goes in first. It isn't counted in the depth, so closing the purchase
        // screen brings the depth back to 0.
        f.nav->setHome(new QWidget);
        supplier = std::make_shared<Party>();
        supplier->id = f.store.newId();
        supplier->supplier = true;
        supplier->name = QStringLiteral("الوكيل");
        inside(f.store).upsertParty(supplier);
        cable = f.product(QStringLiteral("كابل"), 60, 0);  // cost 30
        cable->barcode = QStringLiteral("6221234");
        phone = f.product(QStringLiteral("هاتف"), 8000, 0, true);
        screen = new PurchaseScreen(f.ctx);
        f.nav->push(screen);
        test::settle();
    }
    // The sheet is looked up from the window and not from the purchase screen, so the same helper
    // serves the movement screen too. It returns null when no picker exists.
    ProductPickerSheet* picker() { return f.nav->window()->findChild<ProductPickerSheet*>("productPicker"); }
    // Picks the product in the open picker by typing the query and tapping the first row.
    void pickIn(const QString& query) {
        auto* sheet = picker();
        // A failed ASSERT leaves only this helper; the calling test runs on, so a later failure
        // there may just follow from this one.
        ASSERT_TRUE(sheet);
        sheet->search()->setText(query);
        auto* list = sheet->findChild<QListView*>("list");
        ASSERT_GT(list->model()->rowCount(), 0);
        test::settle();
        // visualRect answers in viewport coordinates, so the click must go to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        test::settle();
    }
    // Quantity and price are passed as text so that tests can type bad values. The assertion
    // covers answering the dialog, not getting a line: a quantity of 0 passes here and adds
    // nothing.
    void addPlain(const QString& query, const QString& q, const QString& price) {
        f.click(screen, "addLine");
        pickIn(query);
        ASSERT_TRUE(f.answerDialog("lineDialog", {{"field_0", q}, {"field_1", price}}));
    }
    // A serialised product is asked for its price only. The quantity comes from the serials typed
    // in the second dialog, one on each line, so two serials make a quantity of 2.
    void addPhones(const QString& price, const QString& serials) {
        f.click(screen, "addLine");
        pickIn(QStringLiteral("هاتف"));
        ASSERT_TRUE(f.answerDialog("lineDialog", {{"field_0", price}}));
        auto* dlg = f.openDialog("enterSerials");
        ASSERT_TRUE(dlg);
        dlg->findChild<QPlainTextEdit*>("serials")->setPlainText(serials);
        f.click(dlg, "ok");
    }
    void chooseSupplier() { screen->chooseSupplier(supplier); }

    // Declared first and so destroyed last, after the shared pointers below have been released.
    test::CounterFixture f;
    std::shared_ptr<Party> supplier;
    std::shared_ptr<Product> cable, phone;
    // A plain pointer to a screen handed to the navigator. Tests stop using it once a successful
    // save or a confirmed Escape has taken the screen off the stack.
    PurchaseScreen* screen = nullptr;
};

TEST_F(PurchaseScreenTest, PickerListsEveryProductAndFindsByBarcode) {
    f.click(screen, "addLine");
    auto* sheet = picker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->model()->rowCount(), 2);  // zero stock and serialised alike
    // 1234 is the end of the cable's barcode 6221234, so the search has to drop the outer spaces
    // and match part of a barcode.
    sheet->search()->setText(QStringLiteral(" 1234 "));
    ASSERT_EQ(sheet->model()->rowCount(), 1);
    EXPECT_EQ(sheet->model()->index(0, 0).data(CardRole::Subtitle).toString(),
              QStringLiteral("متوفر: 0  •  تكلفة 30 ج.م"));
    f.signInCashier();  // costs are for managers
    // The sheet stayed open during the sign-in, so the same row must answer for the new user
    // without a new search.
    EXPECT_EQ(sheet->model()->index(0, 0).data(CardRole::Subtitle).toString(), QStringLiteral("متوفر: 0"));
    // Closing the picker without a choice must leave the purchase as it was.
    sheet->dismiss();
    test::settle();
    EXPECT_TRUE(screen->lines().empty());
}

TEST_F(PurchaseScreenTest, EnterInThePickerPicksTheOnlyMatchAndNothingElse) {
    f.click(screen, "addLine");
    auto* sheet = picker();
    ASSERT_TRUE(sheet);
    sheet->search()->setText(QStringLiteral("ا"));  // both products: Enter chooses neither
    ASSERT_EQ(sheet->model()->rowCount(), 2);
    QTest::keyClick(sheet->search(), Qt::Key_Return);
    test::settle();
    // With two matches the same sheet stays open and no line dialog appears.
    EXPECT_EQ(picker(), sheet);
    EXPECT_EQ(f.openDialog("lineDialog"), nullptr);

    sheet->search()->setText(QStringLiteral("6221234"));  // a scanned barcode
    QTest::keyClick(sheet->search(), Qt::Key_Return);
    test::settle();
    auto* dlg = f.openDialog("lineDialog");
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("كابل"));
    // Only the quantity is answered. The price field opens already filled with the product's cost,
    // so the line can be accepted without typing one.
    f.answerDialog("lineDialog", {{"field_0", QStringLiteral("2")}});
    ASSERT_EQ(screen->lines().size(), 1u);
    EXPECT_EQ(screen->lines()[0].name, QStringLiteral("كابل"));
}

TEST_F(PurchaseScreenTest, EscapeAsksBeforeDroppingTheLinesAdded) {
    // Only a visible dialog counts, because one that was already answered may still exist as a
    // child of the navigator.
    auto confirmShown = [&] {
        for (auto* d : f.nav->findChildren<QDialog*>(QStringLiteral("confirm")))
            if (d->isVisible()) return d;
        // The cast gives both returns the type QDialog*; a bare nullptr would make the lambda's
        // return type ambiguous.
        return static_cast<QDialog*>(nullptr);
    };
    addPlain(QStringLiteral("كابل"), QStringLiteral("3"), QStringLiteral("25"));
    ASSERT_EQ(screen->lines().size(), 1u);
    QTest::keyClick(screen, Qt::Key_Escape);
    test::settle();
    auto* ask = confirmShown();
    ASSERT_TRUE(ask);
    f.click(ask, "no");
    EXPECT_EQ(f.nav->top(), screen);
    EXPECT_EQ(screen->lines().size(), 1u);
    // Having answered no once must not switch the question off: the second Escape asks again.
    QTest::keyClick(screen, Qt::Key_Escape);
    test::settle();
    ask = confirmShown();
    ASSERT_TRUE(ask);
    f.click(ask, "yes");
    EXPECT_EQ(f.nav->depth(), 0);
    // Dropping the lines must not leave an invoice behind in the store.
    EXPECT_TRUE(inside(f.store).invoices.empty());

    // An untouched purchase closes at once.
    auto* empty = new PurchaseScreen(f.ctx);
    f.nav->push(empty);
    test::settle();
    QTest::keyClick(empty, Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(confirmShown(), nullptr);
    EXPECT_EQ(f.nav->depth(), 0);
}

TEST_F(PurchaseScreenTest, LineDialogsAddWhatTheyShould) {
    // A quantity of zero or one that isn't a number adds no line and shows no message. These cases
    // run before the bad price, whose toast would spoil the check for an empty one.
    addPlain(QStringLiteral("كابل"), QStringLiteral("0"), QStringLiteral("25"));
    addPlain(QStringLiteral("كابل"), QStringLiteral("abc"), QStringLiteral("25"));
    EXPECT_TRUE(screen->lines().empty());
    EXPECT_EQ(f.toastText(), QString());
    addPlain(QStringLiteral("كابل"), QStringLiteral("4"), QStringLiteral("-1"));
    EXPECT_EQ(f.toastText(), QStringLiteral("سعر الشراء غير صحيح"));
    EXPECT_TRUE(screen->lines().empty());

    f.click(screen, "addLine");
    pickIn(QStringLiteral("كابل"));
    auto* dlg = f.openDialog("lineDialog");
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("كابل"));
    // The dialog opens with a quantity of 1 and the product's current cost, 30, as the price.
    EXPECT_EQ(dlg->findChild<QLineEdit*>("field_0")->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg->findChild<QLineEdit*>("field_1")->text(), QStringLiteral("30"));
    f.answerDialog("lineDialog", {{"field_0", QStringLiteral("10")}, {"field_1", QStringLiteral("0")}});
    ASSERT_EQ(screen->lines().size(), 1u);
    EXPECT_EQ(screen->lines()[0].qty, 10);
    EXPECT_EQ(screen->lines()[0].price, 0);  // a free unit is accepted
    // Line cards are named by their position, so the first line is line_0.
    auto* card = screen->findChild<QWidget*>("line_0");
    EXPECT_EQ(card->findChild<QLabel*>("subtitle")->text(), QStringLiteral("10 × 0 ج.م"));
}

TEST_F(PurchaseScreenTest, SerialLinesRefuseSerialsAlreadyOnTheInvoice) {
    addPhones(QStringLiteral("7000"), kImei1 + u'\n' + kImei2);
    ASSERT_EQ(screen->lines().size(), 1u);
    EXPECT_EQ(screen->lines()[0].qty, 2);
    EXPECT_EQ(screen->lines()[0].cost, 7000);
    // One repeated serial refuses the whole entry: the third serial is new, yet no line is added
    // for it, and it can still be entered on its own below.
    addPhones(QStringLiteral("7000"), kImei3 + u'\n' + kImei2);
    EXPECT_EQ(f.toastText(),
              QStringLiteral("السيريال ") + kImei2 + QStringLiteral(" مضاف بالفعل في الفاتورة"));
    EXPECT_EQ(screen->lines().size(), 1u);
    // The same product entered again gets a line of its own and isn't merged into the first one.
    addPhones(QStringLiteral("7100"), kImei3);
    EXPECT_EQ(screen->lines().size(), 2u);
    // Removing a line frees its serials.
    f.click(screen->findChild<QWidget*>("line_0"), "remove");
    ASSERT_EQ(screen->lines().size(), 1u);
    addPhones(QStringLiteral("7000"), kImei1);
    EXPECT_EQ(screen->lines().size(), 2u);
}

TEST_F(PurchaseScreenTest, SaveChecksInOrder) {
    f.click(screen, "save");
    EXPECT_EQ(f.toastText(), QStringLiteral("اختر المورد وأضف صنف واحد على الأقل"));
    chooseSupplier();
    f.click(screen, "save");
    // A supplier without lines gets the same message as having neither.
    EXPECT_EQ(f.toastText(), QStringLiteral("اختر المورد وأضف صنف واحد على الأقل"));
    addPlain(QStringLiteral("كابل"), QStringLiteral("10"), QStringLiteral("25"));
    // Snapshot of the whole store, compared after each refused save to show that nothing was
    // written.
    const Json before = inside(f.store)._toJson();
    // The box starts ticked, so this click unticks it and brings up the field for the amount paid.
    screen->findChild<QCheckBox*>("payFull")->click();
    EXPECT_FALSE(screen->findChild<QLineEdit*>("paid")->isHidden());
    struct Case {
        QString paid;
        bool ok;
    };
    // The total is 10 × 25 = 250, so the two amounts lie just outside the accepted range: one
    // below zero and one a hundredth above the total. Exactly 250 is accepted further down.
    for (const Case& c : {Case{QStringLiteral("-1"), false}, Case{QStringLiteral("250.01"), false}}) {
        f.type(screen, "paid", c.paid);
        f.click(screen, "save");
        EXPECT_EQ(f.toastText(), QStringLiteral("المبلغ المدفوع غير صحيح")) << c.paid.toStdString();
        EXPECT_EQ(inside(f.store)._toJson(), before);
    }
    EXPECT_EQ(f.nav->top(), screen);
    // Turning the box off and on keeps what was typed.
    screen->findChild<QCheckBox*>("payFull")->click();
    screen->findChild<QCheckBox*>("payFull")->click();
    EXPECT_EQ(screen->findChild<QLineEdit*>("paid")->text(), QStringLiteral("250.01"));
    f.type(screen, "paid", QStringLiteral("250"));
    f.click(screen, "save");
    auto* detail = qobject_cast<InvoiceDetailScreen*>(f.nav->top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(f.nav->depth(), 1);  // the purchase screen is gone
    EXPECT_EQ(detail->invoice()->type, QStringLiteral("purchase"));
    EXPECT_EQ(detail->invoice()->paid, 250);
    // Stock goes from 0 to the 10 bought, and the supplier is owed 250 - 250 = 0.
    EXPECT_EQ(cable->stock, 10);
    EXPECT_EQ(supplier->balance, 0);
}

TEST_F(PurchaseScreenTest, AStoreRefusalKeepsTheInputAndAnEmptyPaidIsAllOnCredit) {
    chooseSupplier();
    addPhones(QStringLiteral("7000"), kImei1);
    // The amount field is never filled in, so it is still empty when the save goes through.
    screen->findChild<QCheckBox*>("payFull")->setChecked(false);
    // The phone reached the shop another way after it was typed here: the store refuses it.
    f.device(kImei1, *phone);
    // Taken after the device was added, so that the comparison covers only what the refused save
    // might change.
    const Json before = inside(f.store)._toJson();
    f.click(screen, "save");
    // The store's own sentence, as it stands, in red.
    EXPECT_EQ(f.toastText(),
              QStringLiteral("السيريال ") + kImei1 + QStringLiteral(" متسجل عندك بالفعل (متاح)."));
    // The toast added last is the newest, so its error flag belongs to the refusal just read.
    const auto toasts = f.nav->window()->findChildren<QLabel*>("toast", Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_TRUE(toasts.back()->property("error").toBool());
    EXPECT_EQ(f.nav->top(), screen);
    EXPECT_EQ(inside(f.store)._toJson(), before);
    EXPECT_EQ(screen->lines().size(), 1u);
    EXPECT_EQ(screen->supplier(), supplier);

    // With the device gone from the store, the same screen saves at the second try with nothing
    // typed again.
    inside(f.store).devices.clear();
    inside(f.store).commit();
    f.click(screen, "save");
    auto* detail = qobject_cast<InvoiceDetailScreen*>(f.nav->top());
    ASSERT_TRUE(detail);
    // An empty amount counts as 0, so the full price of 7000 lands on the supplier's balance.
    EXPECT_EQ(detail->invoice()->paid, 0);
    EXPECT_EQ(supplier->balance, 7000);
    ASSERT_TRUE(f.store.deviceBySerial(kImei1));
    EXPECT_EQ(f.store.deviceBySerial(kImei1)->storeId, QStringLiteral("main"));
    // The serial bought becomes the one unit in stock, and the product's cost becomes the price
    // paid for it.
    EXPECT_EQ(phone->stock, 1);
    EXPECT_EQ(phone->cost, 7000);
}

TEST_F(PurchaseScreenTest, MovementFiguresAndSignedEffects) {
    chooseSupplier();
    addPlain(QStringLiteral("كابل"), QStringLiteral("5"), QStringLiteral("25"));
    f.click(screen, "save");
    // Two units at 60, sold at the purchase cost of 25 and paid in full: 2 × 60 = 120.
    std::vector<Line> sale{Line(cable->id, cable->name, 2, 60, 25)};
    auto inv = inside(f.store).saveSale(sale, 120);
    // A return is saved as a sale with a negative quantity and a negative payment, here -1 × 60 =
    // -60.
    std::vector<Line> back{Line(cable->id, cable->name, -1, 60, 25)};
    SaleOptions ret;
    auto r = inside(f.store).saveSale(back, -60, ret);
    // The link to the original sale is set by hand after saving, and so needs a commit of its own.
    // The link is what makes the title that of a return.
    r->returnOf = inv->id;
    inside(f.store).commit();

    auto* moves = new ProductMovementScreen(f.ctx, cable);
    f.nav->push(moves);
    test::settle();
    auto* model = moves->model();
    ASSERT_EQ(model->rowCount(), 3);
    struct Row {
        QString title;
        QString effect;
        Icon arrow;
    };
    // Expected rows, newest first. The effect is the signed change in stock, with the minus
    // written as U+2212 and not as a hyphen; the arrow points down-left for goods coming in and
    // up-right for goods going out.
    const Row rows[] = {
        {QStringLiteral("مرتجع مبيعات #") + QString::number(r->number), QStringLiteral("+1"),
         Icon::ArrowDownLeft},
        {QStringLiteral("فاتورة بيع #") + QString::number(inv->number), QStringLiteral("\u22122"),
         Icon::ArrowUpRight},
        {QStringLiteral("فاتورة شراء #1"), QStringLiteral("+5"), Icon::ArrowDownLeft},
    };
    for (int i = 0; i < 3; ++i) {
        const QModelIndex x = model->index(i, 0);
        EXPECT_EQ(x.data(CardRole::Title).toString(), rows[i].title);
        EXPECT_EQ(x.data(CardRole::Trailing).toString(), rows[i].effect);
        EXPECT_EQ(x.data(CardRole::LeadIcon).toInt(), int(rows[i].arrow));
    }
    // Returns reduce the sold figure, so 2 - 1 = 1, while the movement count still includes all
    // three invoices. Stock is 5 - 2 + 1 = 4.
    EXPECT_EQ(moves->findChild<StatCard*>("soldCard")->value(), QStringLiteral("1"));
    EXPECT_EQ(moves->findChild<StatCard*>("boughtCard")->value(), QStringLiteral("5"));
    EXPECT_EQ(moves->findChild<StatCard*>("countCard")->value(), QStringLiteral("3"));
    EXPECT_EQ(moves->findChild<StatCard*>("stockCard")->value(), QStringLiteral("4 كرتونة"));

    // An online sale is titled by its source.
    Invoice online;
    online.type = QStringLiteral("sale");
    online.source = QStringLiteral("tovrix");
    online.number = 9;
    EXPECT_EQ(movementTitle(online), QStringLiteral("متجر Tovrix #9"));
    // Being a return outranks the source: the same invoice loses its online title as soon as it
    // refers to another one.
    online.returnOf = QStringLiteral("x");
    EXPECT_EQ(movementTitle(online), QStringLiteral("مرتجع مبيعات #9"));
}

TEST_F(PurchaseScreenTest, MovementScreenWithoutAProductThenPicked) {
    auto* moves = new ProductMovementScreen(f.ctx);
    f.nav->push(moves);
    test::settle();
    EXPECT_FALSE(moves->findChild<EmptyState*>("noProduct")->isHidden());
    QTest::mouseClick(moves->findChild<LinkCard*>("pickCard"), Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(picker());
    // Dismissing the picker must leave the screen without a product and let it be opened again.
    picker()->dismiss();
    test::settle();
    EXPECT_FALSE(moves->product());
    QTest::mouseClick(moves->findChild<LinkCard*>("pickCard"), Qt::LeftButton);
    test::settle();
    pickIn(QStringLiteral("هاتف"));
    EXPECT_EQ(moves->product(), phone);
    EXPECT_TRUE(moves->findChild<EmptyState*>("noProduct")->isHidden());
    // Two separate empty states: the first one, for no product, gives way to this one, for a
    // product with no movements.
    EXPECT_FALSE(moves->findChild<QWidget*>("noMovements")->isHidden());
    EXPECT_EQ(moves->findChild<StatCard*>("countCard")->value(), QStringLiteral("0"));
}

}  // namespace
}  // namespace zv
