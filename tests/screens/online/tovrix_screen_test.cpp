/*
 * Drives the connection screen of the online shop: entering the address and token, testing the
 * connection, the sync switches, the log, the currency notice and disconnecting. The screen works
 * on the fixture's sync engine, which talks to a fake shop and keeps its token in a fake secret
 * store and its state in fake preferences. Tests either fill in the fields and run the connection
 * test, or call connect() before opening the screen to start linked. They then compare what the
 * screen shows with what the engine holds and what was saved. The last two tests cover the ways
 * into the screen and the text that tells how long ago something happened.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoroFuture>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "screens/office/settings_screen.h"
#include "screens/online/tovrix_fixture.h"
#include "screens/online/tovrix_products_screen.h"
#include "screens/online/tovrix_screen.h"
#include "screens/shell/more_screen.h"
#include "screens/shell/tab_screens.h"
#include "support/wait.h"
#include "ui/choices.h"
#include "ui/format.h"
#include "ui/text_field.h"
#include "ui/views.h"

namespace zv {
namespace {

using test::settle;

// Wraps a future in a coroutine task, the form that test::wait() is given here.
QCoro::Task<bool> stored(QFuture<bool> f) {
    co_return co_await f;
}

// The key under which the token lies in the secret store; tests look it up to see that the token
// was saved or removed.
const QString kSecure = QString::fromLatin1(SecureTokenVault::kSecretKey);

class TovrixScreenTest : public ::testing::Test, public test::TovrixFixture {
  protected:
    TovrixScreen* openScreen() { return screen = open(new TovrixScreen(f.ctx, *sync)); }
    QWidget* child(const char* name) const { return screen->findChild<QWidget*>(QLatin1String(name)); }
    // Asks for visibility relative to the screen, so it does not depend on the window itself being
    // on display. A missing child also counts as not shown, so a false result does not prove that
    // the widget exists.
    bool shown(const char* name) const {
        QWidget* w = child(name);
        return w && w->isVisibleTo(screen);
    }
    QString row(const char* name) const {
        auto* r = screen->findChild<RowKV*>(QLatin1String(name));
        return r ? r->value() : QStringLiteral("<none>");
    }
    TextField* field(const char* name) const { return screen->findChild<TextField*>(QLatin1String(name)); }
    // The click only starts the test. The reply comes through the event loop, so this waits up to
    // five seconds for testing() to end and then lets the screen refresh. A refusal made before
    // any request passes through here as well.
    void runTest() {
        test::CounterFixture::click(screen, "test");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->testing(); }, 5000));
        settle();
    }
    QStringList logRows() const {
        QStringList out;
        // Rows are kept and refilled, so hidden ones may be among the children; only those visible
        // on the screen are counted. The list runs from the newest message to the oldest.
        for (auto* r : screen->findChildren<QFrame*>(QStringLiteral("logRow")))
            if (r->isVisibleTo(screen)) out << text(r, "logMessage");
        return out;
    }

    // Set by openScreen(). A test that opens the screen again must read through this pointer and
    // not keep the old one.
    TovrixScreen* screen = nullptr;
};

TEST_F(TovrixScreenTest, LinksTestsAndSavesAConnection) {
    openScreen();
    // Not linked: the way to a new shop, no link tile, no connected rows, no disconnecting.
    EXPECT_TRUE(shown("newShopCard"));
    EXPECT_TRUE(shown("openHome"));
    EXPECT_FALSE(shown("shopCard"));
    // The tile stays on the screen without a connection but cannot be used, hence a check on
    // enabled and not on shown.
    EXPECT_FALSE(child("linkProducts")->isEnabled());
    EXPECT_FALSE(shown("stockPush"));
    EXPECT_FALSE(shown("orderManagement"));
    EXPECT_FALSE(shown("disconnect"));
    EXPECT_FALSE(child("syncNow")->isEnabled());
    EXPECT_EQ(text(screen, "tokenNote"), "من لوحة Tovrix ← الإعدادات ← مفاتيح الـAPI");
    EXPECT_EQ(field("token")->placeholderText(), "tvx_…");
    EXPECT_EQ(field("token")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field("baseUrl")->text(), TovrixPlatform::defaultBaseUrl);
    EXPECT_EQ(row("lastSync"), "لسه");
    EXPECT_EQ(text(screen, "logEmpty"), "لسه مفيش حاجة");

    // The fake shop's bare address is typed; after the test the field and the engine use it with
    // the API path added.
    field("baseUrl")->setText(fake.baseUrl());
    field("token")->setText(fake.token);
    runTest();

    EXPECT_EQ(f.toastText(), "تم الاتصال بمتجر متجر التجربة");
    EXPECT_FALSE(toastIsError());
    EXPECT_TRUE(sync->connected());
    EXPECT_TRUE(sync->pollActive());  // the test restarted the polling
    // Once saved, the token leaves the input field. From here an empty field means "keep the saved
    // one", as the second run below shows.
    EXPECT_EQ(field("token")->text(), "");
    EXPECT_EQ(field("baseUrl")->text(), fake.baseUrl() + "/api/v1");
    EXPECT_TRUE(child("test")->isEnabled());
    // The token is in the secret store only, never in the saved state.
    EXPECT_EQ(secrets.secrets[kSecure], fake.token);
    for (const QString& key : f.fx.prefs.keys())
        EXPECT_FALSE(f.fx.prefs.getString(key).value_or(QString()).contains(fake.token)) << key.toStdString();

    EXPECT_FALSE(shown("newShopCard"));
    EXPECT_FALSE(shown("openHome"));
    EXPECT_TRUE(shown("shopCard"));
    EXPECT_EQ(text(screen, "shopName"), "متجر التجربة");
    EXPECT_EQ(text(screen, "shopLine"), "العملة: EGP  •  متصل");
    EXPECT_FALSE(shown("currencyCard"));
    EXPECT_TRUE(child("linkProducts")->isEnabled());
    EXPECT_EQ(text(screen, "linkLine"), "0 منتج معروض أونلاين • 0 مربوط");
    EXPECT_EQ(field("token")->placeholderText(), "tvx_••••••cdef");
    EXPECT_EQ(text(screen, "tokenNote"),
              "محفوظ في التخزين الآمن (tvx_••••••cdef) — سيبه فاضي عشان تفضل على نفس المفتاح");
    EXPECT_TRUE(shown("orderManagement"));
    EXPECT_EQ(row("orderManagement"), "متاحة");
    EXPECT_TRUE(shown("stockPush"));
    EXPECT_TRUE(shown("disconnect"));
    ASSERT_FALSE(logRows().isEmpty());
    // The newest message is on top, so the success line is the first row whatever was logged
    // before it.
    EXPECT_EQ(logRows().front(), "تم الاتصال بمتجر متجر التجربة (EGP)");
    // The count is that of the whole log, not of the rows on display, which stop at forty.
    EXPECT_EQ(text(screen, "logCount"), QString::number(sync->log.size()));

    // A second test with the token field left blank keeps the saved token.
    fake.requests.clear();
    // The requests were cleared just before, so the first one recorded now belongs to this run,
    // and its header shows which token was sent.
    runTest();
    EXPECT_EQ(f.toastText(), "تم الاتصال بمتجر متجر التجربة");
    EXPECT_EQ(sync->token, fake.token);
    ASSERT_FALSE(fake.requests.empty());
    EXPECT_EQ(fake.requests.front().headers.value("x-tovrix-access-token"), fake.token.toUtf8());
}

TEST_F(TovrixScreenTest, RefusedAddressesAndTokensSaveNothingOrShowThePlatformMessage) {
    openScreen();
    ASSERT_TRUE(test::wait(stored(f.store.lastSave())));  // the set-up's own save may still be on its way
    // Taken after the pending save has finished. Otherwise that save could raise the count later
    // and look like a write by the refused test.
    const int writes = f.fx.prefs.writeCount();
    field("baseUrl")->setText("http://shop.example.com");
    field("token")->setText(fake.token);
    test::CounterFixture::click(screen, "test");
    // Read right after the click with no waiting: the address is refused before any asynchronous
    // work begins.
    EXPECT_EQ(f.toastText(), "لازم الرابط يبدأ بـ https:// (عشان التوكن ميتبعتش مكشوف)");
    EXPECT_TRUE(toastIsError());
    EXPECT_EQ(sync->baseUrl, TovrixPlatform::defaultBaseUrl);
    EXPECT_FALSE(sync->hasToken());
    // The write count is unchanged and the secret store is empty, so neither the address nor the
    // token typed beside it was kept.
    EXPECT_EQ(f.fx.prefs.writeCount(), writes);
    EXPECT_TRUE(secrets.secrets.empty());

    // A blank address checks and saves the default one; without a token the engine refuses
    // before anything goes out.
    field("baseUrl")->setText("   ");
    field("token")->clear();
    runTest();
    EXPECT_EQ(f.toastText(), "اكتب مفتاح الوصول (Access Token) الأول");
    EXPECT_EQ(field("baseUrl")->text(), TovrixPlatform::defaultBaseUrl);
    EXPECT_EQ(sync->baseUrl, TovrixPlatform::defaultBaseUrl);

    // A wrong token: the platform's message, logged and shown as the last error.
    field("baseUrl")->setText(fake.baseUrl());
    // The address is right and only the token is wrong, so the refusal comes from the fake shop
    // and not from the checks made before sending.
    field("token")->setText("tvx_wrong_token_123456");
    runTest();
    const QString refused = f.toastText();
    EXPECT_TRUE(toastIsError());
    EXPECT_FALSE(refused.isEmpty());
    // The message goes to the toast and the log, so it must not repeat the token that was typed.
    EXPECT_FALSE(refused.contains("tvx_wrong_token_123456"));
    EXPECT_FALSE(sync->connected());
    EXPECT_EQ(sync->token, "tvx_wrong_token_123456");  // what was saved stays saved
    ASSERT_FALSE(logRows().isEmpty());
    EXPECT_EQ(logRows().front(), "فشل اختبار الاتصال: " + refused);
    // The icon carries an "error" property, which tells a failed entry from a normal one.
    EXPECT_EQ(
        screen->findChildren<QFrame*>("logRow").front()->findChild<QLabel*>("logIcon")->property("error"),
        true);
    EXPECT_TRUE(shown("disconnect"));  // a token is saved, connected or not
    EXPECT_FALSE(child("linkProducts")->isEnabled());
}

TEST_F(TovrixScreenTest, SwitchesGoToTheEngineAndTheTileOpensProductMatching) {
    connect();
    openScreen();
    for (const char* name : {"syncProducts", "syncStock", "syncOrders"})
        EXPECT_TRUE(screen->findChild<ToggleSwitch*>(name)->isChecked()) << name;
    // Only one switch is flipped at first, and the other two are checked to show that each switch
    // changes its own setting.
    test::CounterFixture::click(screen, "syncStock");
    settle();
    EXPECT_TRUE(sync->syncProducts);
    EXPECT_FALSE(sync->syncStock);
    EXPECT_TRUE(sync->syncOrders);
    test::CounterFixture::click(screen, "syncOrders");
    settle();
    EXPECT_FALSE(sync->syncOrders);
    EXPECT_FALSE(screen->findChild<ToggleSwitch*>("syncOrders")->isChecked());
    // Saved with the link's state.
    const Json state = Json::parse(f.fx.prefs.getString(TovrixSync::kStateKey).value().toStdString());
    // Each default is the opposite of the expected value, so a key missing from the saved state
    // fails the check instead of passing by chance.
    EXPECT_EQ(state.value("syncStock", true), false);
    EXPECT_EQ(state.value("syncOrders", true), false);
    EXPECT_EQ(state.value("syncProducts", false), true);

    auto* tile = screen->findChild<QWidget*>("linkProducts");
    // The tile is a plain widget here, so it gets a real mouse click in its middle; the matching
    // screen must then be on top of the navigator.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    settle();
    EXPECT_NE(qobject_cast<TovrixProductsScreen*>(f.nav->top()), nullptr);
}

TEST_F(TovrixScreenTest, TheLogListsTheNewestFortyOfAFullLog) {
    // Messages 0 to 204 are logged before the screen opens. The log keeps 200, so the five oldest
    // are gone and the count reads 200.
    for (int i = 0; i < 205; ++i) sync->_log(QStringLiteral("حدث %1").arg(i), i % 2 == 0);
    openScreen();
    EXPECT_EQ(text(screen, "logCount"), "200");
    const QStringList rows = logRows();
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows.front(), "حدث 204");
    // Forty rows from 204 downwards end at 204 - 39 = 165.
    EXPECT_EQ(rows.back(), "حدث 165");
    EXPECT_FALSE(shown("logEmpty"));
    auto* first = screen->findChildren<QFrame*>("logRow").front();
    EXPECT_EQ(text(first, "logTime"), fmtDate(f.fx.clock.now()));
    // A refresh refills the rows it has.
    const int made = int(screen->findChildren<QFrame*>("logRow").size());
    sync->_log(QStringLiteral("حدث جديد"));
    // The signal is sent by hand and the rows are read at once, so the refresh has to happen
    // directly in the handler.
    emit sync->changed();
    EXPECT_EQ(logRows().front(), "حدث جديد");
    // One more message pushes the oldest off the list. The number of row widgets, hidden ones
    // included, stays the same, so refreshes do not pile up widgets.
    EXPECT_EQ(int(screen->findChildren<QFrame*>("logRow").size()), made);
}

// The card is for shops whose currency is not EGP. Letter case is ignored in that comparison, so
// "egp" shows no card, while the shop line still prints the code as the shop gave it.
TEST_F(TovrixScreenTest, TheCurrencyCardShowsForAnotherCurrency) {
    struct Case {
        const char* currency;
        bool card;
    } cases[] = {{"egp", false}, {"EGP", false}, {"USD", true}};
    for (const Case& c : cases) {
        // Set before connect(), because the currency reaches the engine with the shop's details.
        fake.shop["currency"] = c.currency;
        connect();
        openScreen();
        EXPECT_EQ(shown("currencyCard"), c.card) << c.currency;
        EXPECT_EQ(text(screen, "shopLine"), QStringLiteral("العملة: ") + c.currency + "  •  متصل");
        if (c.card) {
            EXPECT_EQ(
                text(screen, "currencyLine"),
                "0 طلب بعملة غير EGP — بيتعرضوا بعملتهم، ومابيتعملهمش فاتورة تلقائي ولا بيدخلوا الخزنة");
        }
        // Closes this case's screen so that the next one opens a new screen for its own currency.
        f.nav->popAll();
        settle();
    }
}

TEST_F(TovrixScreenTest, TheEyeShowsTheTokenAndThePlatformPagesOpenOutside) {
    openScreen();
    auto* eye = screen->findChild<QAction*>("showToken");
    ASSERT_NE(eye, nullptr);
    // The same action works both ways: the first trigger shows the typed text and the second hides
    // it again.
    eye->trigger();
    EXPECT_EQ(field("token")->echoMode(), QLineEdit::Normal);
    eye->trigger();
    EXPECT_EQ(field("token")->echoMode(), QLineEdit::Password);

    test::CounterFixture::click(screen, "signUp");
    test::CounterFixture::click(screen, "openHome");
    // The fake opener records addresses in the order they were asked for, the sign-up page first.
    // No browser is started.
    ASSERT_EQ(f.fx.urls.opened().size(), 2);
    EXPECT_EQ(f.fx.urls.opened()[0].toString(), "https://admin.tovrix.com/?lang=ar&ref=zarvela#/signup");
    EXPECT_EQ(f.fx.urls.opened()[1].toString(), "https://tovrix.com/");
    // The button text holds invisible direction marks around its Latin part; they are taken out
    // before comparing.
    EXPECT_EQ(withoutBidiMarks(screen->findChild<QPushButton*>("openHome")->text()),
              "مافيش متجر؟ افتح متجرك على tovrix.com");
}

TEST_F(TovrixScreenTest, WithoutSecureStorageTheNoteSaysTheTokenLastsThisRun) {
    // Has to come before connect(), which saves the token: the failing write is what makes the
    // vault fall back to memory.
    secrets.failWrites = true;
    connect();
    openScreen();
    EXPECT_FALSE(sync->vault.secureAvailable());
    EXPECT_EQ(
        text(screen, "tokenNote"),
        "التخزين الآمن مش متاح: المفتاح في الذاكرة لحد ما تقفل البرنامج بس (tvx_••••••cdef) — سيبه فاضي "
        "عشان تفضل على نفس المفتاح");
}

TEST_F(TovrixScreenTest, DisconnectingAsksFirstAndKeepsTheAddress) {
    connect();
    openScreen();
    test::CounterFixture::click(screen, "disconnect");
    // The last argument declines the question, and the link must survive that.
    ASSERT_TRUE(f.answerDialog("confirm", {}, false));
    settle();
    EXPECT_TRUE(sync->connected());

    test::CounterFixture::click(screen, "disconnect");
    // The dialog may open only after the event loop has turned, so the test waits for it before
    // reading its labels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.openDialog("confirm") != nullptr; }, 2000));
    QStringList said;
    // All labels are collected and searched, so the check does not depend on where the dialog puts
    // its text.
    for (auto* l : f.openDialog("confirm")->findChildren<QLabel*>()) said << l->text();
    EXPECT_TRUE(
        said.contains("هيتمسح المفتاح وربط المنتجات من الجهاز ده. المنتجات والطلبات في زرفيلا مش هتتمسح."))
        << said.join(" | ").toStdString();
    EXPECT_EQ(f.openDialog("confirm")->windowTitle(), "فك الربط");
    ASSERT_TRUE(f.answerDialog("confirm", {}));
    // Disconnecting is asynchronous; the token's disappearance marks that it has taken effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->hasToken(); }, 2000));
    settle();
    EXPECT_FALSE(sync->connected());
    EXPECT_TRUE(secrets.secrets.find(kSecure) == secrets.secrets.end());
    // The address outlives the link, so linking again needs only a token.
    EXPECT_EQ(field("baseUrl")->text(), fake.baseUrl() + "/api/v1");
    EXPECT_FALSE(shown("disconnect"));
    EXPECT_TRUE(shown("newShopCard"));
    EXPECT_EQ(logRows().front(), "تم فك الربط مع Tovrix");
}

TEST_F(TovrixScreenTest, TheSettingsEntryAndTheMoreCardOpenTheScreen) {
    auto* settings = open(new SettingsScreen(f.ctx));
    auto* entry = settings->findChild<QWidget*>("tovrixEntry");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    settle();
    EXPECT_NE(qobject_cast<TovrixScreen*>(f.nav->top()), nullptr);

    const auto factory = moreScreenFactory(MoreTarget::OnlineStore);
    ASSERT_TRUE(bool(factory));
    // This screen is never given to the navigator, so the test owns it and deletes it.
    std::unique_ptr<QWidget> made(factory(f.ctx));
    EXPECT_NE(qobject_cast<TovrixScreen*>(made.get()), nullptr);
    // Done last, since the checks above need the engine. The same factory now returns null instead
    // of a screen.
    f.ctx.tovrix = nullptr;  // without the engine there is nothing to open
    EXPECT_EQ(factory(f.ctx), nullptr);
}

TEST(AgoText, TellsHowLongAgo) {
    // A fixed moment, so the limits can be tested to the second. A time 30 seconds ahead and one
    // 59 seconds back both read as "moments ago"; from 60 seconds on minutes are counted, rounded
    // down, so 3599 seconds give 59. At 3600 the text becomes the date, and no time at all reads
    // "not yet".
    const DateTime now(2026, 3, 29, 12, 0);
    struct Case {
        std::optional<DateTime> at;
        QString text;
    } cases[] = {
        {std::nullopt, "لسه"},
        {now.addSecs(30), "من لحظات"},
        {now.addSecs(-59), "من لحظات"},
        {now.addSecs(-60), "من 1 دقيقة"},
        {now.addSecs(-59 * 60 - 59), "من 59 دقيقة"},
        {now.addSecs(-3600), fmtDate(now.addSecs(-3600))},
    };
    for (const Case& c : cases) EXPECT_EQ(agoText(c.at, now), c.text);
}

}  // namespace
}  // namespace zv
