/*
 * Checks which entries the shell's "more" page offers, what their subtitles count and how its
 * cards keep up with changes. The first tests call moreEntries and onlineStoreSubtitle directly,
 * with no widget; the last two place a MoreScreen in the fixture's navigator and read or click its
 * cards. The tests work on the fixture's store and reach through inside() to write fields the
 * public calls do not cover. Such a write is followed by commit() where an open screen has to
 * notice it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/secure_storage.h"
#include "screens/counter/invoices_screen.h"
#include "screens/shell/more_screen.h"
#include "support/counter_fixture.h"
#include "support/wait.h"
#include "ui/card_list.h"

namespace zv {
namespace {

class MoreScreenTest : public ::testing::Test {
  protected:
    // Flips the four module switches together, so a test starts from all of them on or all off.
    void modules(bool on) {
        auto& s = inside(f.store).settings;
        s.modDevices = s.modRepairs = s.modInstallments = s.modWallets = on;
        inside(f.store).commit();
    }
    QStringList titles() {
        QStringList out;
        for (const MoreEntry& e : moreEntries(f.store)) out << e.title;
        return out;
    }
    QString subtitle(MoreTarget t) {
        for (const MoreEntry& e : moreEntries(f.store))
            if (e.target == t) return e.subtitle;
        return QStringLiteral("<none>");
    }

    test::CounterFixture f;  // the manager is signed in
};

TEST_F(MoreScreenTest, EntriesFollowTheSwitchesAndTheRole) {
    modules(true);
    EXPECT_EQ(titles(), (QStringList{"الصيانة", "التقسيط", "المحافظ", "الطلبات الأونلاين", "متجرك الإلكتروني",
                                     "سجل الأجهزة (IMEI)", "المستعمل والاستبدال", "الفواتير", "فاتورة شراء",
                                     "الموردين", "الخزنة والمصروفات", "التقارير", "الإعدادات"}));
    modules(false);
    f.signInCashier();
    EXPECT_EQ(titles(),
              (QStringList{"الطلبات الأونلاين", "الفواتير", "فاتورة شراء", "الموردين", "الخزنة والمصروفات"}));

    // The manager returns with only the devices switch on: the 13 entries of the first list lose
    // repairs, installments and wallets, which leaves 10. No commit is needed, since moreEntries
    // is called afresh and reads the settings as they stand.
    f.store.login(inside(f.store).cashiers.front(), QStringLiteral("1234"));
    inside(f.store).settings.modDevices = true;
    EXPECT_EQ(titles(), (QStringList{"الطلبات الأونلاين", "متجرك الإلكتروني", "سجل الأجهزة (IMEI)",
                                     "المستعمل والاستبدال", "الفواتير", "فاتورة شراء", "الموردين",
                                     "الخزنة والمصروفات", "التقارير", "الإعدادات"}));
}

TEST_F(MoreScreenTest, SubtitlesCountTheLiveRecords) {
    modules(true);
    // A delivered ticket has left the workshop, so three tickets count as 2, and the ready one is
    // in both numbers.
    for (const QString& status : {RepairStatus::ready, RepairStatus::repairing, RepairStatus::delivered}) {
        auto t = std::make_shared<RepairTicket>();
        t->status = status;
        inside(f.store).repairs.push_back(t);
    }
    EXPECT_EQ(subtitle(MoreTarget::Repairs), QStringLiteral("2 جهاز في الورشة • 1 جاهز للتسليم"));

    auto active = std::make_shared<Wallet>(f.store.newId(), QStringLiteral("أ"), WalletProvider::other);
    auto idle = std::make_shared<Wallet>(f.store.newId(), QStringLiteral("ب"), WalletProvider::other);
    // The two numbers cover different wallets: only the active one is counted, giving 1 of 2,
    // while the balance still includes the 250 held by the inactive one.
    idle->active = false;
    inside(f.store).saveWallet(active);
    inside(f.store).saveWallet(idle);
    f.store.reconcileWallet(*idle, 250);
    EXPECT_EQ(subtitle(MoreTarget::Wallets), QStringLiteral("1 محفظة • رصيد 250 ج.م"));

    // The product is serialized with a stock of 0, so the 1 in the subtitle comes from the device
    // record.
    auto phone = f.product(QStringLiteral("هاتف"), 5000, 0, true);
    f.device(QStringLiteral("356938035643809"), *phone);
    EXPECT_EQ(subtitle(MoreTarget::Devices), QStringLiteral("1 جهاز متاح • دوّر بالـIMEI"));
    EXPECT_EQ(subtitle(MoreTarget::OnlineOrders), QStringLiteral("0 طلب جديد"));
    EXPECT_EQ(subtitle(MoreTarget::Installments), QStringLiteral("0 قسط مستحق أو متأخر • 0 خطة شغالة"));
}

TEST_F(MoreScreenTest, OnlineStoreSubtitle) {
    OnlineLinkSummary link;
    EXPECT_EQ(onlineStoreSubtitle(link), QStringLiteral("بيع في المحل وأونلاين بمخزون واحد"));
    link.configured = true;  // linked, but never connected
    EXPECT_EQ(onlineStoreSubtitle(link), QStringLiteral("بيع في المحل وأونلاين بمخزون واحد"));
    link.connected = true;
    link.shopName = QStringLiteral("متجري");
    link.selected = 12;
    EXPECT_EQ(onlineStoreSubtitle(link), QStringLiteral("متصل بـ متجري • 12 منتج أونلاين"));
    // The third part appears only once something is queued; with 0 queued the text ends after the
    // product count.
    link.queued = 2;
    EXPECT_EQ(onlineStoreSubtitle(link), QStringLiteral("متصل بـ متجري • 12 منتج أونلاين • 2 مستني"));
}

TEST_F(MoreScreenTest, OnlineStoreCardReadsTheLinkAndFollowsTheEngine) {
    MemorySecureStorage secrets;
    TovrixSync sync(f.store, f.fx.prefs, secrets, f.fx.clock);
    // The context now points at a local object, so it has to be cleared before the test returns.
    f.ctx.tovrix = &sync;
    auto phone = f.product(QStringLiteral("هاتف"), 5000, 3);
    auto cover = f.product(QStringLiteral("جراب"), 50, 3);
    // Both products are linked but only the phone is selected, so the card counts 1 until the
    // cover is chosen too.
    sync.links.set(phone->id, TovrixLink{QStringLiteral("501"), std::nullopt, false});
    sync.links.set(cover->id, TovrixLink{QStringLiteral("502"), std::nullopt, false});
    sync.selected.insert(phone->id);
    auto* more = new MoreScreen(f.ctx);
    f.nav->setHome(more);
    test::settle();
    LinkCard* card = more->card(MoreTarget::OnlineStore);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->subtitle(), QStringLiteral("بيع في المحل وأونلاين بمخزون واحد"));

    sync.token = QStringLiteral("tok");  // configured, and connected once
    sync.connectedAt = f.fx.clock.now();
    sync.shopName = QStringLiteral("متجري");
    // The engine's fields were assigned directly; the store's commit is what makes the open card
    // read them again.
    inside(f.store).commit();
    EXPECT_EQ(card->subtitle(), QStringLiteral("متصل بـ متجري • 1 منتج أونلاين"));

    // Choosing a linked product queues its pushes; only the engine tells of it.
    test::wait(sync.setSelected({cover->id}, true));
    // One chosen product makes two queue entries, so the 2 waiting and the 2 products (phone and
    // cover) are separate counts that happen to agree.
    ASSERT_EQ(sync.queue.size(), 2u);  // the product and its stock
    EXPECT_EQ(card->subtitle(), QStringLiteral("متصل بـ متجري • 2 منتج أونلاين • 2 مستني"));

    f.ctx.tovrix = nullptr;
    f.nav->setHome(new QWidget);  // the screen goes before the engine it reads
    test::settle();
}

TEST_F(MoreScreenTest, ShowsTheCardsOfLandedScreensAndSignsOut) {
    auto* more = new MoreScreen(f.ctx);
    f.nav->setHome(more);
    test::settle();
    QStringList expected;
    // Entries without a screen factory get no card, so the expected titles are filtered by the
    // same test.
    for (const MoreEntry& e : moreEntries(f.store))
        if (moreScreenFactory(e.target)) expected << e.title;
    // Keeps the comparison below from passing on two empty lists.
    EXPECT_TRUE(expected.contains(QStringLiteral("الفواتير")));
    EXPECT_EQ(more->shownTitles(), expected);
    EXPECT_EQ(more->findChild<LinkCard*>("signOut")->subtitle(), QStringLiteral("المستخدم الحالي: أحمد"));

    QTest::mouseClick(more->card(MoreTarget::Invoices), Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(qobject_cast<InvoicesScreen*>(f.nav->top()));
    // Brings the "more" page back on top, so its sign-out card can be clicked.
    f.nav->popAll();

    QTest::mouseClick(more->findChild<LinkCard*>("signOut"), Qt::LeftButton);
    EXPECT_FALSE(f.store.currentCashier);
}

}  // namespace
}  // namespace zv
