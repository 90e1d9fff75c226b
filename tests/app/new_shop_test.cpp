// A shop set up from nothing runs through the real screens: setup, sign-in, its catalogue, a
// plain and a serialised product, a supplier, a purchase with stock, a customer on credit, a sale,
// a settlement, the product's movements and sign-out. The stored document is checked at the end.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/birsa_app.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/common/device_dialogs.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "screens/counter/pos_screen.h"
#include "screens/parties/parties_screen.h"
#include "screens/shell/home_shell.h"
#include "screens/shell/more_screen.h"
#include "screens/stock/catalog_screen.h"
#include "screens/stock/product_form_screen.h"
#include "screens/stock/product_movement_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "screens/stock/products_screen.h"
#include "screens/stock/purchase_screen.h"
#include "support/app_fixture.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/navigator.h"
#include "ui/views.h"

namespace zv {
namespace {

// Drives one application window like a user, finding widgets by object name, acting on them and
// letting the window settle before the next lookup. The test is a single chain in which records
// and ids read from the store through inside() feed later steps, so its sections can't be
// reordered. Amounts carry forward too: what the purchase and the sale leave unpaid comes back as
// balances on the account screens, then in the stored JSON and the cash total. Helpers that fail
// with ASSERT leave only themselves, and the test goes on with the failure recorded.
const QString kImeis[] = {QStringLiteral("356938035643502"), QStringLiteral("356938035643510"),
                          QStringLiteral("356938035643528")};

class NewShopTest : public ::testing::Test {
  protected:
    NewShopTest() : app(*fx.ctx) {
        app.resize(1000, 760);
        app.show();
        test::settle();
    }
    // This body runs before the members are destroyed, so leftover dialogs go while the window and
    // the store still exist. The window itself is skipped because it is a member and is destroyed
    // on its own.
    ~NewShopTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &app && w->inherits("QDialog")) delete w;
    }

    Navigator& nav() { return *app.navigator(); }
    // Asked afresh at each use, because a push, a pop or a save changes which screen is on top.
    QWidget* top() { return nav().top(); }
    // Null while the home is another screen, such as setup or sign-in, so the test also uses it to
    // tell whether the shop is open.
    HomeShell* shell() { return qobject_cast<HomeShell*>(nav().home()); }
    template <class T>
    T* child(QWidget* root, const char* name) {
        T* w = root->findChild<T*>(QLatin1String(name));
        // EXPECT and not ASSERT, since a function that returns a value can't use ASSERT. The null
        // still reaches the caller, which is why click, type and choose test it.
        EXPECT_TRUE(w) << name;
        return w;
    }
    void click(QWidget* root, const char* name) {
        if (auto* b = child<QAbstractButton>(root, name)) QTest::mouseClick(b, Qt::LeftButton);
        test::settle();
    }
    void tapWidget(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton);
        test::settle();
    }
    // Replaces the whole text at once. setText emits textChanged but neither textEdited nor key
    // events, and nothing is settled here.
    void type(QWidget* root, const char* name, const QString& text) {
        if (auto* f = child<QLineEdit>(root, name)) f->setText(text);
    }
    // Dialogs are windows of their own, so they are looked for among the top-level widgets. The
    // visibility test passes over a closed dialog of the same name that still exists, as askText
    // is opened several times.
    QWidget* dialog(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
        ADD_FAILURE() << "no dialog " << name;
        return nullptr;
    }
    // Fills the fields before pressing "yes". It suits only dialogs made of line edits and
    // confirmed by that button.
    void answer(const char* name, const QList<std::pair<const char*, QString>>& fields) {
        QWidget* d = dialog(name);
        if (!d) return;
        for (const auto& [f, text] : fields) type(d, f, text);
        click(d, "yes");
    }
    // Chooses the entry of that text in a drop-down, as a tap on it would.
    void choose(QWidget* root, const char* name, const QString& text) {
        auto* box = child<QComboBox>(root, name);
        if (!box) return;
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so
        // the next line emits it for whatever listens to that signal.
        box->setCurrentIndex(i);
        emit box->activated(i);
        test::settle();
    }
    // Taps the row of a card list whose title is the text.
    void tapRow(QListView* list, const QString& title) {
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex i = list->model()->index(r, 0);
            if (i.data(CardRole::Title).toString() != title) continue;
            // visualRect is in viewport coordinates, so a row outside the visible part has to be
            // scrolled in first or the click would miss it.
            list->scrollTo(i);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(i).center());
            test::settle();
            // Leaves at the first match, because the tap may already have changed the list or the
            // screen.
            return;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    }
    // The sheet is found under the window, unlike the dialogs. The search narrows its list first,
    // then the row with exactly that title is tapped.
    void pickProduct(const QString& name) {
        auto* sheet = app.findChild<ProductPickerSheet*>("productPicker");
        ASSERT_TRUE(sheet);
        sheet->search()->setText(name);
        test::settle();
        tapRow(sheet->findChild<QListView*>("list"), name);
    }
    // Positions used here: 1 the counter, 2 the products, 3 the customers, 4 the "more" list.
    void tab(int i) {
        shell()->selectTab(i);
        test::settle();
    }
    MoreScreen* more() { return qobject_cast<MoreScreen*>(shell()->tabScreen(4)); }

    // Must stay declared before app, which is built from its context; destruction in reverse order
    // then takes the window down before the store.
    test::AppFixture fx;
    BirsaApp app;
};

TEST_F(NewShopTest, FromSetupToSignOutWithoutDemonstrationData) {
    AppStore& store = *fx.store;
    // First-run setup, then the manager signs out and in again.
    type(&app, "shopName", QStringLiteral("موبايلات النور"));
    type(&app, "phone", QStringLiteral("01012345678"));
    type(&app, "managerName", QStringLiteral("أحمد"));
    type(&app, "pin", QStringLiteral("2468"));
    type(&app, "pinAgain", QStringLiteral("2468"));
    click(&app, "chip_phones");
    click(&app, "start");
    ASSERT_TRUE(shell());
    tab(4);
    tapWidget(child<LinkCard>(more(), "signOut"));
    ASSERT_FALSE(store.currentCashier);
    type(&app, "pin", QStringLiteral("2468"));
    click(&app, "login");
    ASSERT_TRUE(shell());
    ASSERT_TRUE(store.isAdmin());

    // The catalogue: a company, its section and a category.
    tab(2);
    auto* products = qobject_cast<ProductsScreen*>(shell()->tabScreen(2));
    ASSERT_TRUE(products);
    click(products, "catalog");
    auto* catalog = qobject_cast<CatalogScreen*>(top());
    ASSERT_TRUE(catalog);
    click(catalog, "fab");
    answer("askText", {{"field", QStringLiteral("شاومي")}});
    // The store makes the id, and the object name of the company's card is built from it, so it is
    // read back before the card can be found.
    const QString xiaomi = inside(store).companies.back()->id;
    catalog->setExpanded(xiaomi, true);
    test::settle();
    // The lookup starts at this company's card, so the button found is the one that adds to this
    // company.
    click(child<QWidget>(catalog, qPrintable(QStringLiteral("company_") + xiaomi)), "addSection");
    answer("askText", {{"field", QStringLiteral("هواتف")}});
    const QString section = inside(store).sections.back()->id;
    click(child<QWidget>(catalog, qPrintable(QStringLiteral("section_") + section)), "addCategory");
    answer("askText", {{"field", QStringLiteral("ريدمي")}});
    ASSERT_EQ(inside(store).categories.back()->name, QStringLiteral("ريدمي"));
    nav().pop();

    // A plain product and a serialised one through the form.
    auto addProduct = [&](const QString& name, const QString& price, bool serialized) {
        click(products, "fab");
        auto* form = qobject_cast<ProductFormScreen*>(top());
        ASSERT_TRUE(form);
        type(form, "name", name);
        type(form, "price1", price);
        choose(form, "company", QStringLiteral("شاومي"));
        choose(form, "section", QStringLiteral("هواتف"));
        choose(form, "category", QStringLiteral("ريدمي"));
        if (serialized) child<ToggleSwitch>(form, "serialized")->setChecked(true);
        click(form, "save");
        // A form that refused the save would still be on top.
        EXPECT_EQ(top(), shell());
    };
    addProduct(QStringLiteral("جراب"), QStringLiteral("50"), false);
    addProduct(QStringLiteral("ريدمي 13"), QStringLiteral("8000"), true);
    ASSERT_EQ(inside(store).products.size(), 2u);
    // Products are kept newest first, so the phone, added second, is at the front; the check of
    // serialized below confirms it.
    auto phone = inside(store).products.front();
    auto cover = inside(store).products.back();
    EXPECT_TRUE(phone->serialized);
    EXPECT_EQ(products->model()->rowCount(), 2);

    // A supplier, from the suppliers' list.
    nav().push(new PartiesScreen(*fx.ctx, true, true));
    test::settle();
    // The first top() is the list, the next two are the form opened over it, and after the save
    // the list is back for pop() to remove.
    click(top(), "fab");
    type(top(), "name", QStringLiteral("الوكيل"));
    click(top(), "save");
    nav().pop();
    ASSERT_EQ(inside(store).suppliers.size(), 1u);
    auto supplier = inside(store).suppliers.front();

    // The purchase from the more tab: 10 covers and 3 phones, paid in part.
    tab(4);
    tapWidget(more()->card(MoreTarget::Purchase));
    auto* purchase = qobject_cast<PurchaseScreen*>(top());
    ASSERT_TRUE(purchase);
    choose(purchase, "supplier", QStringLiteral("الوكيل"));
    click(purchase, "addLine");
    pickProduct(QStringLiteral("جراب"));
    // Quantity, then unit cost: 10 × 20 = 200.
    answer("lineDialog", {{"field_0", QStringLiteral("10")}, {"field_1", QStringLiteral("20")}});
    click(purchase, "addLine");
    pickProduct(QStringLiteral("ريدمي 13"));
    // For a serialised product the first field is the unit cost. The quantity comes from the
    // serials entered next: 3 × 6,000 = 18,000.
    answer("lineDialog", {{"field_0", QStringLiteral("6000")}});
    // Handled by hand because this dialog has a multi-line field and an "ok" button, which
    // answer() doesn't cover.
    QWidget* serials = dialog("enterSerials");
    ASSERT_TRUE(serials);
    child<QPlainTextEdit>(serials, "serials")
        ->setPlainText(kImeis[0] + u'\n' + kImeis[1] + u'\n' + kImeis[2]);
    click(serials, "ok");
    ASSERT_EQ(purchase->lines().size(), 2u);
    // 200 for the covers and 18,000 for the phones.
    EXPECT_EQ(child<QLabel>(purchase, "total")->text(), QStringLiteral("18,200 ج.م"));
    // Paying in full is switched off before the smaller amount is typed; 18,200 − 15,000 leaves
    // 3,200 owed to the supplier.
    child<QAbstractButton>(purchase, "payFull")->click();
    type(purchase, "paid", QStringLiteral("15000"));
    click(purchase, "save");
    // The invoice takes the place of the purchase form, so a single pop leads back to the shell.
    auto* bought = qobject_cast<InvoiceDetailScreen*>(top());
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->invoice()->type, QStringLiteral("purchase"));
    nav().pop();
    EXPECT_EQ(top(), shell());

    // A customer with a credit limit.
    tab(3);
    auto* customers = qobject_cast<PartiesScreen*>(shell()->tabScreen(3));
    ASSERT_TRUE(customers);
    click(customers, "fab");
    type(top(), "name", QStringLiteral("منى"));
    type(top(), "phone", QStringLiteral("01099998888"));
    // Well above the 6,000 that the sale below leaves owing, so the limit isn't reached.
    type(top(), "creditLimit", QStringLiteral("10000"));
    click(top(), "save");
    ASSERT_EQ(inside(store).customers.size(), 1u);
    auto mona = inside(store).customers.front();
    EXPECT_EQ(mona->creditLimit, 10000);

    // One phone sold to her on credit at the counter, 2,000 paid.
    tab(1);
    auto* pos = qobject_cast<PosScreen*>(shell()->tabScreen(1));
    ASSERT_TRUE(pos);
    pos->add(phone);
    test::settle();
    // Adding a serialised product asks which device is sold before anything enters the cart.
    auto* picker = qobject_cast<PickDevicesDialog*>(dialog("pickDevices"));
    ASSERT_TRUE(picker);
    picker->model()->setData(picker->model()->index(0), Qt::Checked, Qt::CheckStateRole);
    click(picker, "add");
    ASSERT_EQ(pos->cart().size(), 1u);
    // Read from the cart, not assumed from the order of the picker, and used at the end to tell
    // which stored device must be sold.
    const QString soldImei = pos->cart()[0].serials.at(0);
    click(pos, "cartButton");
    auto* sheet = app.findChild<CheckoutSheet*>("checkoutSheet");
    ASSERT_TRUE(sheet);
    sheet->setCustomer(mona);
    sheet->setMode(1);
    // 8,000 − 2,000 leaves 6,000 on her account.
    type(sheet, "paid", QStringLiteral("2000"));
    click(sheet, "save");
    auto* sold = qobject_cast<InvoiceDetailScreen*>(top());
    ASSERT_TRUE(sold);
    nav().pop();

    // Her statement shows the sale; she settles 1,000.
    tab(3);
    tapRow(child<QListView>(customers, "list"), QStringLiteral("منى"));
    auto* account = qobject_cast<PartyDetailScreen*>(top());
    ASSERT_TRUE(account);
    // The sale and its down payment make one row, which shows the unpaid 6,000 and not the price
    // of 8,000.
    ASSERT_EQ(account->ledger()->rowCount(), 1);
    EXPECT_EQ(account->ledger()->index(0, 0).data(CardRole::Trailing).toString(),
              QStringLiteral("6,000 ج.م"));
    // The label may hold invisible direction marks around the number, which would spoil a plain
    // comparison.
    EXPECT_EQ(withoutBidiMarks(child<QLabel>(account, "balance")->text()), QStringLiteral("6,000 ج.م"));
    click(account, "settle");
    answer("askAmount", {{"field", QStringLiteral("1000")}});
    EXPECT_EQ(withoutBidiMarks(child<QLabel>(account, "balance")->text()), QStringLiteral("5,000 ج.م"));
    // The settlement appears as a second row on the screen already open, without reopening it.
    EXPECT_EQ(account->ledger()->rowCount(), 2);
    nav().pop();

    // The supplier's balance.
    nav().push(new PartyDetailScreen(*fx.ctx, supplier));
    test::settle();
    EXPECT_EQ(withoutBidiMarks(child<QLabel>(top(), "balance")->text()), QStringLiteral("3,200 ج.م"));
    nav().pop();

    // The phone's movements.
    auto* moves = new ProductMovementScreen(*fx.ctx);
    nav().push(moves);
    test::settle();
    tapWidget(child<LinkCard>(moves, "pickCard"));
    pickProduct(QStringLiteral("ريدمي 13"));
    // Compares pointers: the screen must hold the store's own record and not a copy.
    ASSERT_EQ(moves->product(), phone);
    ASSERT_EQ(moves->model()->rowCount(), 2);
    // Newest first, so the sale comes before the purchase. The sign is the minus character U+2212,
    // not a hyphen.
    EXPECT_EQ(moves->model()->index(0, 0).data(CardRole::Trailing).toString(), QStringLiteral("\u22121"));
    EXPECT_EQ(moves->model()->index(1, 0).data(CardRole::Trailing).toString(), QStringLiteral("+3"));
    // 3 bought − 1 sold.
    EXPECT_EQ(child<StatCard>(moves, "stockCard")->value(), QStringLiteral("2 كرتونة"));
    nav().pop();

    // Sign-out from the more tab.
    tab(4);
    tapWidget(child<LinkCard>(more(), "signOut"));
    EXPECT_FALSE(store.currentCashier);
    // The home is no longer the shell, so the tab screens fetched from it earlier must not be used
    // from here on.
    EXPECT_FALSE(shell());

    // What was stored.
    auto saved = [](QFuture<bool> f) -> QCoro::Task<bool> { co_return co_await f; };
    // Saving is asynchronous; reading the preferences before it ends could show an older document.
    ASSERT_TRUE(QCoro::waitFor(saved(store.lastSave())));
    const Json doc = Json::parse(fx.prefs.getString(AppStore::kDocumentKey)->toStdString());
    // Gives a copy of the product's object, or a null value when no product has that name.
    auto productNamed = [&](const QString& name) {
        for (const auto& p : doc["products"])
            if (QString::fromStdString(p["name"].get<std::string>()) == name) return p;
        return Json();
    };
    EXPECT_EQ(productNamed(QStringLiteral("جراب"))["stock"].get<double>(), 10);
    EXPECT_EQ(productNamed(QStringLiteral("جراب"))["cost"].get<double>(), 20);
    EXPECT_EQ(productNamed(QStringLiteral("ريدمي 13"))["stock"].get<double>(), 2);
    ASSERT_EQ(doc["devices"].size(), 3u);
    int available = 0;
    for (const auto& d : doc["devices"]) {
        const QString status = QString::fromStdString(d["status"].get<std::string>());
        const QString imei = QString::fromStdString(d["imei"].get<std::string>());
        EXPECT_EQ(status, imei == soldImei ? QStringLiteral("sold") : QStringLiteral("available"));
        available += status == QStringLiteral("available");
    }
    // Catches a sold serial that matches no stored device: the loop could then pass with three
    // available devices.
    EXPECT_EQ(available, 2);
    // Both balances are positive: here what the shop owes the supplier, on the next line what the
    // customer owes the shop.
    EXPECT_EQ(doc["suppliers"][0]["balance"].get<double>(), 3200);
    EXPECT_EQ(doc["customers"][0]["balance"].get<double>(), 5000);
    EXPECT_EQ(doc["customers"][0]["creditLimit"].get<double>(), 10000);
    // The purchase and the sale; the settlement appears in the cash entries and makes no invoice.
    ASSERT_EQ(doc["invoices"].size(), 2u);
    // Cash: the receipt, the sale's down payment, the purchase's payment (newest first).
    ASSERT_EQ(doc["cash"].size(), 3u);
    EXPECT_EQ(doc["cash"][0]["amount"].get<double>(), 1000);
    EXPECT_EQ(doc["cash"][1]["amount"].get<double>(), 2000);
    EXPECT_EQ(doc["cash"][2]["amount"].get<double>(), -15000);
    // 1,000 + 2,000 − 15,000: money in is positive, money out negative, and the balance may fall
    // below zero.
    EXPECT_DOUBLE_EQ(store.cashBalance(), -12000);
}

}  // namespace
}  // namespace zv
