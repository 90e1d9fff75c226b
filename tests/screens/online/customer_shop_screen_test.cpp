/*
 * Follows a customer through the shop screen: browsing by company, category or search, filling the
 * cart, sending the delivery form and looking up the orders of the visit. The cart and the visit's
 * orders belong to the screen, while products, stock and placed orders live in the store, so tests
 * change the store and commit to see how an open screen reacts. One test carries an order on to
 * the desk screen, where delivery takes the stock and makes the invoice. Helpers reach the cards
 * through the grid and the sheets through the window.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "data/app_store.h"
#include "data/online_order.h"
#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/secure_storage.h"
#include "screens/online/customer_shop_screen.h"
#include "screens/online/online_orders_screen.h"
#include "support/counter_fixture.h"
#include "support/wait.h"
#include "ui/bidi.h"
#include "ui/bottom_sheet.h"
#include "ui/format.h"
#include "ui/views.h"

namespace zv {
namespace {

using test::settle;

class CustomerShopTest : public ::testing::Test {
  protected:
    // The order of creation matters, because the catalogue lists the newest first: the charger
    // comes before the cover. The phone belongs to another company, which gives the company filter
    // something to separate.
    void SetUp() override {
        cover = f.product(QStringLiteral("جراب شفاف"), 50, 3);     // wholesale 40, company "عام"
        charger = f.product(QStringLiteral("شاحن سريع"), 120, 5);  // wholesale 110
        galaxy = f.product(QStringLiteral("Galaxy A15"), 6000, 2, false, f.phones->id);
    }
    CustomerShopScreen* open() {
        screen = new CustomerShopScreen(f.ctx);
        f.nav->push(screen);
        settle();
        return screen;
    }
    // Taps the card's button as a finger would, on the grid.
    void tap(const std::shared_ptr<Product>& p, ShopCardAction a) {
        // A card's button is found as a rectangle in the grid, not as a widget of its own, so the
        // click goes to the viewport at its centre. The rectangle is invalid when the card does
        // not currently offer that action.
        const QRect r = screen->actionRect(p->id, a);
        ASSERT_TRUE(r.isValid()) << p->name.toStdString() << " is not shown";
        QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, r.center());
        settle();
    }
    QStringList shown() const {
        QStringList out;
        for (int i = 0; i < screen->catalog()->productCount(); ++i)
            out << screen->catalog()->productAt(i)->name;
        return out;
    }
    QString label(QWidget* root, const char* name) const {
        auto* l = root->findChild<QLabel*>(QLatin1String(name));
        return l ? withoutBidiMarks(l->text()) : QStringLiteral("<none>");
    }
    bool cartShown() const { return screen->findChild<QPushButton*>("checkout")->isVisible(); }
    BottomSheet* sheet(const char* name) const {
        // Sheets of the same name can be opened one after another, and a dismissed one may still
        // be a child of the window. Only a visible one counts.
        for (auto* s : f.nav->window()->findChildren<BottomSheet*>(QLatin1String(name)))
            if (s->isVisible()) return s;
        return nullptr;
    }
    // Opens the delivery sheet, fills it and presses "تأكيد الطلب".
    void fillAndConfirm(const QString& name, const QString& phone, const QString& address,
                        const QString& note = {}) {
        // A sheet that is still open is used again, so that a refused form can be corrected and
        // sent once more as a customer would do.
        if (!sheet("deliverySheet")) f.click(screen, "checkout");
        BottomSheet* s = sheet("deliverySheet");
        ASSERT_TRUE(s);
        f.type(s, "name", name);
        f.type(s, "phone", phone);
        f.type(s, "address", address);
        f.type(s, "note", note);
        f.click(s, "confirmOrder");
    }
    // Opens the sheet, turns each card into one line of title, subtitle and status, and dismisses
    // it again, so the screen is left as it was. An empty list gives the message shown in its
    // place.
    QStringList myOrders() {
        f.click(screen, "myOrders");
        BottomSheet* s = sheet("myOrdersSheet");
        QStringList out;
        if (!s) return {"<no sheet>"};
        if (auto* none = s->findChild<EmptyState*>("noOrders")) out << none->message();
        for (auto* card : s->findChildren<QFrame*>("myOrder"))
            out << label(card, "title") + " | " + label(card, "subtitle") + " | " +
                       card->findChild<Pill*>("status")->text();
        s->dismiss();
        settle();
        return out;
    }

    test::CounterFixture f;
    CustomerShopScreen* screen = nullptr;
    std::shared_ptr<Product> cover, charger, galaxy;
};

TEST_F(CustomerShopTest, TheCatalogueShowsOnlineProductsInStockOfTheChosenCompanyOrTheSearch) {
    auto offline = f.product(QStringLiteral("سماعة"), 80, 4);
    // One product is taken off the online shop and the next has no stock; neither may appear
    // below. The flag is set on the object directly, so the commit is what announces it.
    offline->online = false;
    f.product(QStringLiteral("كابل"), 30, 0);
    inside(f.store).commit();
    open();
    // The first company is chosen at once, with all its categories.
    EXPECT_TRUE(screen->findChild<QPushButton*>("company_co-general")->isChecked());
    EXPECT_TRUE(screen->findChild<QPushButton*>("category_all")->isChecked());
    EXPECT_EQ(shown(), (QStringList{"شاحن سريع", "جراب شفاف"}));  // the store's order, newest first
    EXPECT_EQ(
        screen->catalog()->data(screen->catalog()->index(0, 1), CustomerShopModel::PriceTextRole).toString(),
        "40 ج.م / كرتونة");

    f.click(screen, QStringLiteral("company_%1").arg(f.store.companyOf(*galaxy)->id).toUtf8().constData());
    EXPECT_EQ(shown(), (QStringList{"Galaxy A15"}));
    f.click(screen, QStringLiteral("category_%1").arg(f.phones->id).toUtf8().constData());
    EXPECT_EQ(shown(), (QStringList{"Galaxy A15"}));

    // A search crosses companies and categories; clearing it gives the choice back.
    auto* search = screen->findChild<QLineEdit*>("search");
    // Both names contain this letter but neither has it with a space on each side, so finding them
    // shows that the search is trimmed. The phone's company is still the chosen one, which shows
    // that the search ignores the choice.
    search->setText(QStringLiteral(" ش "));
    settle();
    EXPECT_EQ(shown(), (QStringList{"شاحن سريع", "جراب شفاف"}));
    search->setText(QString());
    settle();
    EXPECT_EQ(shown(), (QStringList{"Galaxy A15"}));
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("category_") + f.phones->id)->isChecked());

    // Choosing a company again resets the category to all.
    f.click(screen, "company_co-general");
    f.click(screen, QStringLiteral("company_%1").arg(f.store.companyOf(*galaxy)->id).toUtf8().constData());
    EXPECT_TRUE(screen->findChild<QPushButton*>("category_all")->isChecked());
}

TEST_F(CustomerShopTest, TheCartStepsRiseOnlyUpToTheMainStock) {
    open();
    EXPECT_FALSE(cartShown());
    tap(cover, ShopCardAction::Add);
    EXPECT_EQ(screen->cartQty(cover->id), 1);
    EXPECT_TRUE(cartShown());
    // Add puts in one piece and two presses of plus make three, the whole stock. No toast may
    // appear up to there, so the next press is the first to be refused.
    tap(cover, ShopCardAction::Plus);
    tap(cover, ShopCardAction::Plus);
    EXPECT_EQ(screen->cartQty(cover->id), 3);
    EXPECT_EQ(f.toastText(), "");
    tap(cover, ShopCardAction::Plus);  // a fourth of a stock of three
    EXPECT_EQ(f.toastText(), "الكمية المتاحة: 3");
    EXPECT_EQ(screen->cartQty(cover->id), 3);

    tap(charger, ShopCardAction::Add);
    // Different products, not pieces: 3 × 40 + 1 × 110.
    EXPECT_EQ(label(screen, "cartText"), "إتمام الطلب (2)");
    EXPECT_EQ(label(screen, "cartTotal"), "230 ج.م");

    // The counter sells two meanwhile: the cart keeps its three, a rise is refused and a step down
    // is allowed even though two is still above the one left.
    cover->stock = 1;
    inside(f.store).commit();
    settle();
    EXPECT_EQ(screen->cartQty(cover->id), 3);
    tap(cover, ShopCardAction::Plus);
    EXPECT_EQ(f.toastText(), "الكمية المتاحة: 1");
    EXPECT_EQ(screen->cartQty(cover->id), 3);
    tap(cover, ShopCardAction::Minus);
    EXPECT_EQ(screen->cartQty(cover->id), 2);
    // Two more steps take the quantity from 2 to 0. At 0 the product leaves the cart and its card
    // offers the add button again in place of the steps.
    tap(cover, ShopCardAction::Minus);
    tap(cover, ShopCardAction::Minus);
    EXPECT_EQ(screen->cartQty(cover->id), 0);
    EXPECT_TRUE(screen->actionRect(cover->id, ShopCardAction::Add).isValid());
    EXPECT_EQ(label(screen, "cartText"), "إتمام الطلب (1)");

    // A product deleted while in the cart counts nothing.
    inside(f.store).products.erase(
        std::find(inside(f.store).products.begin(), inside(f.store).products.end(), charger));
    inside(f.store).commit();
    settle();
    EXPECT_EQ(screen->total(), 0);
    EXPECT_TRUE(cartShown());
}

TEST_F(CustomerShopTest, AnOrderPlacedHereIsDeliveredFromTheDesk) {
    // An order of another customer with the same phone, from before this visit.
    auto earlier =
        inside(f.store).placeOrder(QStringLiteral("محل قديم"), QStringLiteral("01005550000"),
                                   QStringLiteral("شبرا"), {}, {Line(cover->id, cover->name, 1, 40, 25)});
    open();
    EXPECT_EQ(myOrders(), (QStringList{"لا توجد طلبات بعد"}));

    tap(cover, ShopCardAction::Add);
    tap(cover, ShopCardAction::Plus);
    tap(charger, ShopCardAction::Add);
    f.click(screen, "checkout");
    BottomSheet* s = sheet("deliverySheet");
    ASSERT_TRUE(s);
    // Two covers at the wholesale price of 40 and one charger at 110 make 190. The phone field is
    // empty because nothing has been ordered in this visit yet.
    EXPECT_EQ(s->findChild<RowKV*>("total")->value(), "190 ج.م");
    EXPECT_EQ(label(s, "payment"), "الدفع عند الاستلام");
    EXPECT_EQ(s->findChild<QLineEdit*>("phone")->text(), "");

    // Each missing part keeps the sheet open without a word; nine characters are too few.
    const struct {
        const char* name;
        const char* phone;
        const char* address;
    } incomplete[] = {
        {"  ", "01005550000", "المعادي"},
        {"محل الأمل", "010055500", "المعادي"},
        {"محل الأمل", " 010055500 ", "المعادي"},
        {"محل الأمل", "01005550000", "   "},
    };
    for (const auto& c : incomplete) {
        fillAndConfirm(c.name, c.phone, c.address);
        EXPECT_TRUE(sheet("deliverySheet")) << c.name << " / " << c.phone;
        EXPECT_EQ(f.toastText(), "");
    }
    EXPECT_EQ(inside(f.store).orders.size(), 1u);

    fillAndConfirm(QStringLiteral(" محل الأمل "), QStringLiteral(" 01005550000 "),
                   QStringLiteral(" المعادي، شارع 9 "), QStringLiteral(" بعد الضهر "));
    EXPECT_FALSE(sheet("deliverySheet"));
    ASSERT_EQ(inside(f.store).orders.size(), 2u);
    const auto order = inside(f.store).orders.front();
    EXPECT_EQ(order->number, 1002);
    EXPECT_EQ(order->customerName, "محل الأمل");
    EXPECT_EQ(order->phone, "01005550000");
    EXPECT_EQ(order->address, "المعادي، شارع 9");
    EXPECT_EQ(order->note, "بعد الضهر");
    EXPECT_EQ(order->status, OrderStatus::fresh);
    EXPECT_EQ(order->source, "local");
    ASSERT_EQ(order->lines.size(), 2u);
    EXPECT_EQ(order->lines[0].productId, cover->id);
    EXPECT_EQ(order->lines[0].qty, 2);
    EXPECT_EQ(order->lines[0].price, 40);
    EXPECT_EQ(order->lines[0].cost, 25);
    EXPECT_EQ(order->lines[1].name, "شاحن سريع");
    EXPECT_EQ(cover->stock, 3);  // nothing leaves before delivery
    EXPECT_TRUE(screen->cart().empty());
    EXPECT_FALSE(cartShown());

    QWidget* done = f.openDialog("orderPlaced");
    ASSERT_TRUE(done);
    EXPECT_EQ(label(done, "dialogTitle"), "تم استلام طلبك رقم #1002");
    EXPECT_EQ(label(done, "message"), "هيتم تجهيز الطلب وهيوصلك إشعار بكل تحديث في حالته.");
    f.click(done, "yes");
    EXPECT_FALSE(f.openDialog("orderPlaced"));

    // Only this visit's order, not the earlier one with the same phone.
    const QString when = fmtDate(order->date);
    EXPECT_EQ(myOrders(), (QStringList{"طلب #1002 | " + when + "  •  190 ج.م | جديد"}));
    tap(cover, ShopCardAction::Add);
    f.click(screen, "checkout");
    // The phone of the order just placed is offered again on the next form, whereas the first form
    // of the visit started empty.
    EXPECT_EQ(sheet("deliverySheet")->findChild<QLineEdit*>("phone")->text(), "01005550000");
    sheet("deliverySheet")->dismiss();
    settle();
    EXPECT_EQ(screen->cartQty(cover->id), 1);  // dismissed: the cart stays

    // The desk moves it on and delivers it.
    MemorySecureStorage secrets;
    // The desk screen works with this sync, so it is popped and the event loop settled before the
    // sync is disposed of further down.
    TovrixSync sync(f.store, f.fx.prefs, secrets, f.fx.clock);
    test::wait(sync.load());
    auto* desk = new OnlineOrdersScreen(f.ctx, sync);
    f.nav->push(desk);
    settle();
    // Looks the card up afresh at each step, since the order changes tabs as it moves on. The
    // order is compared as well, because the earlier one is also in the store. The cast gives both
    // returns the same type, which the lambda's deduced return type requires.
    auto card = [&] {
        for (auto* c : desk->findChildren<OrderCard*>())
            if (c->isVisible() && c->order() == order) return c;
        return static_cast<OrderCard*>(nullptr);
    };
    ASSERT_TRUE(card());
    // Each action moves the order to the next tab, so the tab has to be switched before the card
    // can be found again.
    f.click(card(), "accept");
    desk->setTab(1);
    settle();
    f.click(card(), "ship");
    desk->setTab(2);
    settle();
    f.click(card(), "deliver");
    ASSERT_TRUE(order->invoiceNumber);
    EXPECT_EQ(f.toastText(),
              QStringLiteral("تم التسليم وتسجيل فاتورة بيع رقم %1").arg(*order->invoiceNumber));
    // Stock falls only now: 3 - 2 = 1 cover and 5 - 1 = 4 chargers. The invoice is marked as
    // online and counts as paid in full, 190.
    EXPECT_EQ(cover->stock, 1);
    EXPECT_EQ(charger->stock, 4);
    const auto& sale = inside(f.store).invoices.front();
    EXPECT_EQ(sale->number, *order->invoiceNumber);
    EXPECT_EQ(sale->source, "online");
    EXPECT_EQ(sale->total(), 190);
    EXPECT_EQ(sale->paid, 190);
    f.nav->pop();
    settle();
    sync.dispose();

    EXPECT_EQ(myOrders(), (QStringList{"طلب #1002 | " + when + "  •  190 ج.م | تم التسليم"}));

    // A new visit starts with no orders of its own.
    f.nav->pop();
    settle();
    open();
    EXPECT_EQ(myOrders(), (QStringList{"لا توجد طلبات بعد"}));
    (void)earlier;
}

TEST_F(CustomerShopTest, AClosedShopShowsItsPageAndStillListsTheVisitsOrders) {
    open();
    auto* pages = screen->findChild<QStackedWidget*>();
    EXPECT_EQ(pages->currentWidget()->objectName(), "openPage");
    // The shop is closed and reopened while the screen stays on show, so the page must change on
    // the commit alone, without opening the screen again. The button for the visit's orders has to
    // work on the closed page too.
    inside(f.store).settings.storeOpen = false;
    inside(f.store).commit();
    settle();
    EXPECT_EQ(pages->currentWidget()->objectName(), "closedPage");
    auto* closed = screen->findChild<EmptyState*>("closedPage");
    EXPECT_EQ(closed->message(), "المتجر مغلق مؤقتاً");
    EXPECT_EQ(label(closed, "closedNote"), "لا يمكن تقديم طلبات جديدة حالياً، سنعود قريباً بإذن الله.");
    EXPECT_EQ(myOrders(), (QStringList{"لا توجد طلبات بعد"}));
    inside(f.store).settings.storeOpen = true;
    inside(f.store).commit();
    settle();
    EXPECT_EQ(pages->currentWidget()->objectName(), "openPage");
}

TEST_F(CustomerShopTest, TheFirstOrderOfAnEmptyStoreIs1001AndAPushedScreenGoesBack) {
    open();
    EXPECT_TRUE(screen->findChild<QWidget*>("back")->isVisible());
    tap(cover, ShopCardAction::Add);
    // The phone has ten characters, one more than the longest refused in the incomplete forms, so
    // this is the shortest accepted length. The note is left out and must arrive empty.
    fillAndConfirm(QStringLiteral("محل"), QStringLiteral("0100555000"), QStringLiteral("الهرم"));
    ASSERT_EQ(inside(f.store).orders.size(), 1u);
    EXPECT_EQ(inside(f.store).orders.front()->number, 1001);
    EXPECT_EQ(inside(f.store).orders.front()->note, "");
}

}  // namespace
}  // namespace zv
