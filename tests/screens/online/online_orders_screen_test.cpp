/*
 * Drives the online orders screen with clicks and dialog answers, then checks the outcome in the
 * widgets, in the store and in the requests that reached a fake platform. Local orders are written
 * straight into the store, while platform orders are placed on the fake server and brought in by a
 * sync, so connect() has to run before imported(). A status change moves an order to another tab
 * but leaves the screen where it is, so the tests switch tabs and let the events settle before
 * taking the cards again. Local actions are done when the click returns; platform actions need a
 * reply, so their tests wait for the closing toast first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "data/app_store.h"
#include "data/online_order.h"
#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/secure_storage.h"
#include "screens/online/online_orders_screen.h"
#include "support/counter_fixture.h"
#include "support/fake_tovrix.h"
#include "support/wait.h"
#include "ui/choices.h"
#include "ui/views.h"

namespace zv {
namespace {

using test::settle;
using test::wait;

class OnlineOrdersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sync = std::make_unique<TovrixSync>(f.store, f.fx.prefs, secrets, f.fx.clock);
        // The engine's timings are cut down so that the tests run quickly: pushes wait 30 ms, a
        // pause the client asks for ends at once, and the client's timeout is 300 ms.
        sync->pushDelay = std::chrono::milliseconds(30);
        sync->clientWait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        sync->clientTimeout = std::chrono::milliseconds(300);
        wait(sync->load());
        cover = f.product(QStringLiteral("جراب شفاف"), 50, 10);
    }
    void TearDown() override {
        // The screen was built on *sync, so it has to go before the engine is disposed. Deleting a
        // null screen does nothing, which covers a test that never opened one.
        delete screen;
        sync->dispose();
    }
    void connect() {
        wait(sync->saveConnection(fake.token, fake.baseUrl()));
        wait(sync->testConnection());
        // Drops the requests made by connecting, so that later counts see only what the test
        // itself caused.
        fake.requests.clear();
    }
    OnlineOrdersScreen* open() {
        screen = new OnlineOrdersScreen(f.ctx, *sync);
        f.nav->push(screen);
        settle();
        return screen;
    }
    // Puts an order with a single line of cover at 50 each straight into the store, so its total
    // is qty × 50. It may start at any status, which lets a test skip the earlier tabs, and the
    // stock isn't touched here.
    std::shared_ptr<OnlineOrder> local(const QString& status, double qty,
                                       const QString& phone = "01001234567") {
        auto o = std::make_shared<OnlineOrder>();
        o->id = f.store.newId();
        o->number = ++number;
        o->customerName = QStringLiteral("منى");
        o->phone = phone;
        o->address = QStringLiteral("المعادي");
        o->date = f.fx.clock.now();
        o->status = status;
        Line l;
        l.productId = cover->id;
        l.name = cover->name;
        l.qty = qty;
        l.price = 50;
        o->lines.push_back(l);
        // Goes in at the front, because the list is kept newest first.
        inside(f.store).orders.insert(inside(f.store).orders.begin(), o);
        // This commit names no order, so an open screen makes all its cards again. A test that
        // watches single cards must take its pointers after the last call of local().
        inside(f.store).commit();
        settle();
        return o;
    }
    // An order on the fake platform for `cover`, linked online, imported by one sync.
    std::shared_ptr<OnlineOrder> imported(const QString& currency = "EGP", const QString& status = "open",
                                          const char* created = "2026-03-01T08:05:00Z") {
        // Only the first call links the product; later ones reuse "op-1", so the platform lists it
        // once however many orders are imported.
        if (!sync->isLinked(cover->id)) {
            fake.products.push_back({"op-1", Json{{"title", ss(cover->name)}}, {}});
            fake.inventory["op-1"] = 10;
            sync->links.set(cover->id, TovrixLink{QStringLiteral("op-1"), std::nullopt, false});
            sync->selected.insert(cover->id);
            // Records the signature and the quantity 10 as already pushed, matching both the stock
            // of cover and the platform's inventory.
            sync->sigs.set(cover->id, TovrixSync::signature(*cover, true));
            sync->pushed.set(cover->id, 10);
        }
        // The counter is shared with local(). The first order of a test gets the id 9001 and the
        // number #1001, the second 9002 and #1002.
        const int id = 9000 + ++number;
        // Each platform order is for 2 pieces at 60, a total of 120. The price differs from the 50
        // used by local(), and the phone is set, so the WhatsApp button can appear.
        fake.addOrder(Json{
            {"id", id},
            {"order_number", "#" + std::to_string(1000 + number)},
            {"status", ss(status)},
            {"currency", ss(currency)},
            {"created_at", created},
            {"updated_at", "2026-03-01T08:05:00Z"},
            {"phone", "01112223334"},
            {"shipping_address", Json{{"name", "كريم"}, {"address1", "مدينة نصر"}}},
            {"line_items",
             Json::array({Json{
                 {"product_id", "op-1"}, {"title", ss(cover->name)}, {"quantity", 2}, {"price", 60}}})}});
        wait(sync->syncNow());
        settle();
        // Finds the order by its platform id as text, such as "9001". Callers assert the result
        // before they use it.
        return inside(f.store).externalOrder(QStringLiteral("tovrix"), QString::number(id));
    }
    QList<OrderCard*> cards() const {
        QList<OrderCard*> out;
        // Hidden cards are left out, so the size of the result is what the user sees on the
        // current tab.
        for (auto* c : screen->findChildren<OrderCard*>())
            if (c->isVisible()) out << c;
        return out;
    }
    QStringList buttons(OrderCard* c) const {
        QStringList out;
        // A disabled button is listed with a suffix, as in "accept-off", so one list comparison
        // checks which buttons exist, their order and whether they can be pressed. Visibility
        // isn't looked at.
        for (auto* b : c->findChildren<QPushButton*>())
            out << b->objectName() + (b->isEnabled() ? "" : "-off");
        return out;
    }
    QString text(QWidget* root, const char* name) const {
        auto* l = root->findChild<QLabel*>(QLatin1String(name));
        // The marker tells a label that was never made from one whose text is empty.
        return l ? l->text() : QStringLiteral("<none>");
    }
    // The platform answers over a real socket: wait for the message the action ends with.
    bool toastSays(const QString& text) {
        // Keeps the event loop running while it waits, which the reply needs in order to arrive.
        // It returns as soon as the text matches and gives false after 5 seconds.
        return QTest::qWaitFor([&] { return f.toastText() == text; }, 5000);
    }
    // Every text of the open dialog of that name.
    QStringList dialogTexts(const char* name) const {
        QStringList out;
        if (QWidget* d = f.openDialog(name))
            for (auto* l : d->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    // Needs open() first, since the screen is null until then.
    QString tab(int i) const { return screen->findChild<SegmentedButtons*>("tabs")->segment(i)->text(); }

    // Members are destroyed in reverse order, so the engine goes before the secrets, the platform
    // and the store it was built on.
    test::CounterFixture f;
    test::FakeTovrix fake;
    MemorySecureStorage secrets;
    std::unique_ptr<TovrixSync> sync;
    OnlineOrdersScreen* screen = nullptr;
    std::shared_ptr<Product> cover;
    int number = 0;
};

TEST_F(OnlineOrdersTest, ALocalOrderGoesThroughTheTabsAndIsInvoicedAtDelivery) {
    open();
    EXPECT_FALSE(screen->findChild<EmptyState*>("noOrders")->isHidden());
    EXPECT_EQ(screen->findChild<EmptyState*>("noOrders")->message(), "لا توجد طلبات");
    // The tab of finished orders carries no count, unlike the other three.
    EXPECT_EQ(tab(3), "منتهية");
    auto o = local(OrderStatus::fresh, 2);
    EXPECT_EQ(tab(0), "جديدة (1)");
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(text(cards()[0], "code"), "طلب #1");
    EXPECT_EQ(text(cards()[0], "customer"), "منى  •  01001234567");
    // Two pieces at 50.
    EXPECT_EQ(cards()[0]->findChild<RowKV*>("total")->value(), "100 ج.م");
    EXPECT_EQ(text(cards()[0], "stockLine"), "<none>");
    EXPECT_EQ(buttons(cards()[0]), (QStringList{"accept", "cancel", "whatsapp"}));

    f.click(cards()[0], "accept");
    // Nothing has to settle before this check, as a local order changes its status within the
    // click.
    EXPECT_EQ(o->status, OrderStatus::preparing);
    EXPECT_EQ(tab(0), "جديدة (0)");
    EXPECT_EQ(tab(1), "تجهيز (1)");
    screen->setTab(1);
    settle();
    EXPECT_EQ(buttons(cards()[0]), (QStringList{"ship", "whatsapp"}));
    f.click(cards()[0], "ship");
    EXPECT_EQ(tab(2), "في الطريق (1)");
    screen->setTab(2);
    settle();
    EXPECT_EQ(cover->stock, 10);  // stock leaves only at delivery
    f.click(cards()[0], "deliver");
    // Stops the test here when there is no invoice, because the number is dereferenced below.
    ASSERT_TRUE(o->invoiceNumber);
    EXPECT_EQ(f.toastText(), QStringLiteral("تم التسليم وتسجيل فاتورة بيع رقم %1").arg(*o->invoiceNumber));
    // The 10 in stock less the 2 delivered.
    EXPECT_EQ(cover->stock, 8);
    screen->setTab(3);
    settle();
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(text(cards()[0], "invoice"), QStringLiteral("فاتورة بيع رقم %1").arg(*o->invoiceNumber));
    EXPECT_EQ(buttons(cards()[0]), (QStringList{"whatsapp"}));

    f.click(cards()[0], "whatsapp");
    ASSERT_FALSE(f.fx.urls.opened().empty());
    // The link carries the message percent-encoded, so it is fully decoded before the comparison.
    EXPECT_EQ(QUrlQuery(f.fx.urls.opened().back()).queryItemValue("text", QUrl::FullyDecoded),
              "مرحباً منى، بخصوص طلبك رقم 1: " + o->statusLabel());
}

TEST_F(OnlineOrdersTest, DeliveryWithoutStockIsRefusedAndCancelAsksFirst) {
    // One more than the 10 in stock, and already on its way, so that delivery is the next step.
    auto o = local(OrderStatus::delivering, 11);
    open();
    screen->setTab(2);
    settle();
    f.click(cards()[0], "deliver");
    EXPECT_EQ(f.toastText(), "المخزون غير كافٍ للصنف: جراب شفاف");
    // The refusal changes nothing: the order stays on its tab and can be delivered later.
    EXPECT_EQ(o->status, OrderStatus::delivering);

    auto fresh = local(OrderStatus::fresh, 1, "");
    screen->setTab(0);
    settle();
    EXPECT_EQ(buttons(cards()[0]), (QStringList{"accept", "cancel"}));  // no phone, no WhatsApp
    f.click(cards()[0], "cancel");
    EXPECT_EQ(f.openDialog("confirm")->findChild<QLabel*>()->text().isEmpty(), false);
    // The last argument false turns the question down, so the order has to stay as it was.
    ASSERT_TRUE(f.answerDialog("confirm", {}, false));
    settle();
    EXPECT_EQ(fresh->status, OrderStatus::fresh);
    f.click(cards()[0], "cancel");
    ASSERT_TRUE(f.answerDialog("confirm", {}));
    settle();
    EXPECT_EQ(fresh->status, OrderStatus::cancelled);
    screen->setTab(3);
    settle();
    ASSERT_EQ(cards().size(), 1);
    EXPECT_TRUE(buttons(cards()[0]).isEmpty());
}

TEST_F(OnlineOrdersTest, TheStoreOpenSwitchIsStoredAtOnce) {
    open();
    EXPECT_EQ(text(screen, "storeOpenTitle"), "المتجر الأونلاين مفتوح");
    // Made after the screen is open, so it counts only the signals of the click. Exactly one means
    // the switch is stored with a single change.
    QSignalSpy commits(&f.store, &AppStore::changed);
    f.click(screen, "storeOpen");
    EXPECT_EQ(commits.size(), 1);
    EXPECT_FALSE(inside(f.store).settings.storeOpen);
    EXPECT_EQ(text(screen, "storeOpenTitle"), "المتجر الأونلاين مغلق مؤقتاً");
    EXPECT_EQ(f.toastText(), "");
    // The setting must also be in the JSON form of the store, not only in memory.
    EXPECT_EQ(inside(f.store)._toJson()["settings"]["storeOpen"], false);
}

TEST_F(OnlineOrdersTest, OnlyTheCardsOfTheOrdersAStoreChangeNamesAreMadeAgain) {
    auto first = local(OrderStatus::fresh, 1);
    auto second = local(OrderStatus::fresh, 2);
    open();
    // Matches by the order object itself and gives null when the order has no card on the current
    // tab.
    auto cardOf = [&](const std::shared_ptr<OnlineOrder>& o) -> OrderCard* {
        for (OrderCard* c : cards())
            if (c->order() == o) return c;
        return nullptr;
    };
    ASSERT_EQ(cards().size(), 2);
    // A QPointer turns null when its widget is deleted. That lets the checks below tell a card
    // that was kept from one that was made again for the same order.
    const QPointer<OrderCard> firstCard = cardOf(first), secondCard = cardOf(second);

    // Changes that name no order, or only the switch: every card stays as it is.
    inside(f.store).upsertProduct(cover);
    f.click(screen, "storeOpen");
    settle();
    EXPECT_EQ(cardOf(first), firstCard.data());
    EXPECT_EQ(cardOf(second), secondCard.data());

    // A new order gets a card of its own, shown first; the others stay.
    auto placed = inside(f.store).placeOrder("علي", "0122", "", "", {Line(cover->id, cover->name, 1, 50, 0)});
    settle();
    EXPECT_EQ(tab(0), "جديدة (3)");
    ASSERT_EQ(cards().size(), 3);
    EXPECT_EQ(cardOf(first), firstCard.data());
    EXPECT_EQ(cardOf(second), secondCard.data());
    const QPointer<OrderCard> placedCard = cardOf(placed);
    ASSERT_TRUE(placedCard);
    // Compares positions on the screen: the newest order is on top, then second, then first.
    EXPECT_LT(placedCard->y(), secondCard->y());
    EXPECT_LT(secondCard->y(), firstCard->y());

    // An order that leaves the tab takes its card along, and only that one.
    f.click(secondCard, "accept");
    settle();
    EXPECT_EQ(second->status, OrderStatus::preparing);
    // The card is really deleted, not just hidden.
    EXPECT_FALSE(secondCard);
    EXPECT_EQ(cardOf(first), firstCard.data());
    EXPECT_EQ(cardOf(placed), placedCard.data());
    EXPECT_EQ(tab(0), "جديدة (2)");
    EXPECT_EQ(tab(1), "تجهيز (1)");

    // A change of everything (a restore, a sign-in) makes every card again.
    inside(f.store).commit();
    settle();
    EXPECT_FALSE(firstCard);
    EXPECT_FALSE(placedCard);
    // The two orders still on this tab, first and placed, each with a new card.
    EXPECT_EQ(cards().size(), 2);
}

TEST_F(OnlineOrdersTest, APlatformOrderIsAcceptedShippedAndDeliveredThroughThePlatform) {
    open();
    EXPECT_TRUE(screen->findChild<QToolButton*>("refresh")->isHidden());
    // The link is made while the screen is already open, so the refresh button has to appear
    // without reopening it.
    connect();
    auto o = imported();
    ASSERT_TRUE(o);
    EXPECT_FALSE(screen->findChild<QToolButton*>("refresh")->isHidden());
    ASSERT_EQ(cards().size(), 1);
    OrderCard* c = cards()[0];
    EXPECT_EQ(text(c, "code"), "طلب #1001");
    ASSERT_TRUE(c->findChild<Pill*>("tovrixPill"));
    EXPECT_FALSE(c->findChild<Pill*>("currencyPill"));
    EXPECT_EQ(text(c, "stockLine"), "الكميات مخصومة من المخزن الرئيسي • الحالة بتتحدث من Tovrix");
    EXPECT_EQ(buttons(c), (QStringList{"accept", "cancel", "whatsapp"}));

    f.click(c, "accept");
    EXPECT_TRUE(toastSays("تم قبول الطلب على Tovrix")) << f.toastText().toStdString();
    // The toast marks the end of the action; settling lets the remaining events run before the
    // order and the cards are read.
    settle();
    EXPECT_EQ(o->status, OrderStatus::preparing);

    screen->setTab(1);
    settle();
    f.click(cards()[0], "ship");
    ASSERT_TRUE(f.answerDialog("fulfillDialog", {{"tracking", "TRK-1"}}, false));
    settle();
    // Closing the dialog without confirming must send nothing to the platform.
    EXPECT_EQ(fake.count("/fulfillments"), 0);
    f.click(cards()[0], "ship");
    ASSERT_TRUE(f.answerDialog("fulfillDialog", {{"tracking", " TRK-1 "}}));
    EXPECT_TRUE(toastSays("الطلب اتشحن")) << f.toastText().toStdString();
    settle();
    ASSERT_EQ(fake.find("/fulfillments").size(), 1u);
    // The tracking number was typed with spaces around it and is sent trimmed.
    EXPECT_EQ(fake.find("/fulfillments")[0]->body["tracking_number"], "TRK-1");
    EXPECT_EQ(o->status, OrderStatus::delivering);

    screen->setTab(2);
    settle();
    f.click(cards()[0], "deliver");
    EXPECT_TRUE(toastSays("تم تسليم الطلب على Tovrix")) << f.toastText().toStdString();
    settle();
    EXPECT_EQ(o->status, OrderStatus::delivered);
    screen->setTab(3);
    settle();
    ASSERT_TRUE(o->invoiceNumber);
    EXPECT_EQ(text(cards()[0], "invoice"), QStringLiteral("فاتورة بيع رقم %1").arg(*o->invoiceNumber));

    // Cancelled on the platform after delivery: the import records the return.
    for (auto& j : fake.orders) {
        // Changes the order on the platform's side only, so the store learns of it through the
        // refresh below and not through a button on the card.
        j["status"] = "cancelled";
        j["cancelled_at"] = "2026-03-01T09:00:00Z";
        j["updated_at"] = ss(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    }
    f.click(screen, "refresh");
    EXPECT_TRUE(toastSays("تم تحديث طلبات Tovrix")) << f.toastText().toStdString();
    settle();
    EXPECT_EQ(o->status, OrderStatus::cancelled);
    ASSERT_TRUE(o->returnInvoiceNumber);
    EXPECT_EQ(text(cards()[0], "returnInvoice"),
              QStringLiteral("مرتجع مبيعات رقم %1").arg(*o->returnInvoiceNumber));
    // This customer has a phone, so it is the cancelled status that takes the WhatsApp button away
    // too.
    EXPECT_TRUE(buttons(cards()[0]).isEmpty());
}

TEST_F(OnlineOrdersTest, PlatformCancelAsksAndAFailureShowsThePlatformMessage) {
    open();
    connect();
    auto o = imported();
    f.click(cards()[0], "cancel");
    ASSERT_TRUE(f.answerDialog("confirm", {}, false));
    settle();
    EXPECT_EQ(fake.count("/cancel"), 0);
    // The refusal serves one request: the first cancel fails with it, and the second, further
    // down, goes through.
    fake.refuse("/cancel", 404, Json{{"errors", "Not Found"}});
    f.click(cards()[0], "cancel");
    ASSERT_TRUE(f.answerDialog("confirm", {}));
    // For a 404 the toast has its own wording instead of the "Not Found" sent by the server.
    EXPECT_TRUE(toastSays("الطلب مش موجود على Tovrix")) << f.toastText().toStdString();
    settle();
    // A failed cancel leaves the status alone, so the card keeps its button and the user can try
    // again.
    EXPECT_EQ(o->status, OrderStatus::fresh);
    f.click(cards()[0], "cancel");
    ASSERT_TRUE(f.answerDialog("confirm", {}));
    EXPECT_TRUE(toastSays("الطلب اتلغى والكميات رجعت المخزن")) << f.toastText().toStdString();
    settle();
    EXPECT_EQ(o->status, OrderStatus::cancelled);
}

TEST_F(OnlineOrdersTest, AnActionRefusedWithAStatusTheStackReportsAsAFailureShowsTheRefusal) {
    open();
    connect();
    auto o = imported();
    for (int status : {400, 407, 418}) {
        const QString why = QStringLiteral("مش مسموح %1").arg(status);
        // Requests add up over the loop, so each pass counts from here. One more afterwards shows
        // that the refused call wasn't sent again.
        const int sent = fake.count("/confirm");
        fake.refuse("/confirm", status, Json{{"errors", ss(why)}});
        f.click(cards()[0], "accept");
        EXPECT_TRUE(toastSays("Tovrix رفض الطلب: " + why)) << f.toastText().toStdString();
        settle();
        EXPECT_EQ(fake.count("/confirm"), sent + 1);
        // The newest log entry is at the front and repeats the toast with the order's number
        // before it.
        EXPECT_EQ(sync->log.front().message, "طلب #1001: Tovrix رفض الطلب: " + why);
        // The order stays on the first tab, which the next pass relies on to find its accept
        // button.
        EXPECT_EQ(o->status, OrderStatus::fresh);
    }
}

TEST_F(OnlineOrdersTest, AnOrderFromBeforeTheLinkIsCancelledWithoutSayingStockCameBack) {
    open();
    connect();
    auto tracked = imported();
    // Created in 2020, before the product was linked, so the import keeps it but takes nothing
    // from the stock for it.
    auto old = imported(QStringLiteral("EGP"), QStringLiteral("open"), "2020-01-01T00:00:00Z");
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->stockTracked);
    EXPECT_EQ(cover->stock, 8);  // only the order placed after the link took its two
    ASSERT_EQ(cards().size(), 2);
    // It comes first although its creation date is older: the order imported last leads the list.
    EXPECT_EQ(cards()[0]->order(), old);
    EXPECT_EQ(text(cards()[0], "stockLine"), "طلب من قبل الربط — مش مخصوم من المخزون");

    f.click(cards()[0], "cancel");
    // The question is read before it is answered. For an order that took no stock it must not
    // promise that quantities come back.
    EXPECT_TRUE(dialogTexts("confirm").contains("الطلب #1002 هيتلغي على Tovrix. متأكد؟"))
        << dialogTexts("confirm").join('|').toStdString();
    ASSERT_TRUE(f.answerDialog("confirm", {}));
    EXPECT_TRUE(toastSays("الطلب اتلغى")) << f.toastText().toStdString();
    settle();
    EXPECT_EQ(old->status, OrderStatus::cancelled);
    EXPECT_EQ(cover->stock, 8);

    // The order placed after the link still says its quantities go back.
    ASSERT_EQ(cards().size(), 1);
    f.click(cards()[0], "cancel");
    EXPECT_TRUE(
        dialogTexts("confirm").contains("الطلب #1001 هيتلغي على Tovrix والكميات هترجع المخزن. متأكد؟"));
    ASSERT_TRUE(f.answerDialog("confirm", {}));
    EXPECT_TRUE(toastSays("الطلب اتلغى والكميات رجعت المخزن")) << f.toastText().toStdString();
    settle();
    EXPECT_EQ(tracked->status, OrderStatus::cancelled);
    // Only the tracked order gives its 2 pieces back: 8 + 2 = 10.
    EXPECT_EQ(cover->stock, 10);
}

TEST_F(OnlineOrdersTest, ForeignCurrencyWriteScopeAndBusyDecideWhatACardShows) {
    open();
    connect();
    // Case and surrounding spaces in the currency don't matter: " egp " is treated as the shop's
    // own currency and brings no warning.
    imported(QStringLiteral(" egp "));
    OrderCard* c = cards()[0];
    EXPECT_EQ(c->findChild<RowKV*>("total")->value(), "120 ج.م");
    EXPECT_FALSE(c->findChild<Pill*>("currencyPill"));
    EXPECT_EQ(text(c, "currencyWarning"), "<none>");

    imported(QStringLiteral("USD"));
    c = cards()[0];  // newest first
    // A foreign amount is shown in the order's own currency and isn't converted: 2 × 60 stays 120
    // USD.
    EXPECT_EQ(c->findChild<RowKV*>("line")->value(), "120 USD");
    EXPECT_EQ(c->findChild<RowKV*>("total")->value(), "120 USD");
    EXPECT_TRUE(c->findChild<Pill*>("currencyPill"));
    EXPECT_EQ(text(c, "currencyWarning"), "عملة مختلفة — مش بيتعمله فاتورة تلقائي ولا بيدخل الخزنة");

    // Sets the flag and emits the signal by hand, which shows the busy look without a sync
    // running.
    sync->busy = true;
    emit sync->changed();
    settle();
    // While the engine is busy the platform actions are switched off but stay in place. WhatsApp
    // remains usable, as it only opens a link.
    EXPECT_EQ(buttons(cards()[0]), (QStringList{"accept-off", "cancel-off", "whatsapp"}));
    EXPECT_FALSE(screen->findChild<QToolButton*>("refresh")->isEnabled());
    EXPECT_TRUE(screen->findChild<Spinner*>("refreshSpinner")->isVisible());
    // The icon is taken off so that the spinner can stand in its place; it has to return once the
    // engine is idle.
    EXPECT_TRUE(screen->findChild<QToolButton*>("refresh")->icon().isNull());
    sync->busy = false;
    // With leave to read orders only, accept and cancel are missing from the card altogether,
    // unlike the busy case, where they are just disabled.
    sync->scopes = QStringList{"read_orders"};
    emit sync->changed();
    settle();
    EXPECT_EQ(buttons(cards()[0]), (QStringList{"whatsapp"}));
    EXPECT_FALSE(screen->findChild<Spinner*>("refreshSpinner")->isVisible());
    EXPECT_FALSE(screen->findChild<QToolButton*>("refresh")->icon().isNull());
}

}  // namespace
}  // namespace zv
