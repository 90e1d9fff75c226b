/*
 * Fills a shop with records, then commits one kind of change at a time and compares a widget's
 * refresh count before and after. expectEachFollowsOnly makes each screen and hands it to
 * expectFollowsOnly, which runs the commits built by everyKindOfChange. The shop must be filled
 * first, since a commit names a record already in its list. Apart from the footer the commits edit
 * nothing, so one shop serves all the screens in turn.
 */
#include "support/store_touch.h"

#include <gtest/gtest.h>

#include "data/store_inside.h"
#include "data/store_lists.h"
#include "ui/store_follow.h"

namespace zv::test {

void fillEveryKind(CounterFixture& f) {
    AppStore& s = f.store;
    s.addCash(QStringLiteral("deposit"), QStringLiteral("رأس مال"), 20000);  // the used buys are paid from it
    auto cable = f.product(QStringLiteral("كابل"), 100, 20);
    auto phone = f.product(QStringLiteral("هاتف"), 9000, 0, true, f.phones->id);
    f.device(QStringLiteral("356938035643809"), *phone);
    f.device(QStringLiteral("353918051223457"), *phone);
    auto mona = f.customer(QStringLiteral("منى"));

    auto supplier = std::make_shared<Party>();
    supplier->id = s.newId();
    supplier->name = QStringLiteral("مورد النور");
    supplier->supplier = true;
    inside(s).upsertParty(supplier);
    std::vector<Line> bought{Line(cable->id, cable->name, 5, 50, 50)};
    s.savePurchase(bought, supplier, 100);

    std::vector<Line> sold{Line(cable->id, cable->name, 1, 100, cable->cost)};
    SaleOptions sale;
    sale.customer = mona;
    s.saveSale(sold, 100, sale);

    s.placeOrder(QStringLiteral("هالة"), QStringLiteral("0100"), QStringLiteral("المعادي"), QString(),
                 {Line(cable->id, cable->name, 1, 100, 0)});

    // These IMEIs differ from those of the two devices above. The two buys come to 2 × 3000 =
    // 6000, within the 20000 deposited at the start.
    for (const QString& imei : {QStringLiteral("490154203237518"), QStringLiteral("351756051523999")}) {
        UsedPurchase used;
        used.imei = imei;
        used.price = 3000;
        used.product = phone;
        used.sellerName = QStringLiteral("كريم");
        s.saveUsedPurchase(used);
    }

    s.openRepair(QStringLiteral("سعيد"), QStringLiteral("Oppo"), QStringLiteral("شحن"),
                 QStringLiteral("0111"), 200);
    s.openRepair(QStringLiteral("نادية"), QStringLiteral("Redmi"), QStringLiteral("الشاشة"),
                 QStringLiteral("0112"), 300);

    // The plans go straight into the store's list, so their id, number and creation time are set
    // here and commit() has to announce them. Each goes in at the front: the plan due in 40 days
    // ends up ahead of the one due in 10.
    for (const int days : {10, 40}) {
        auto plan = std::make_shared<InstallmentPlan>();
        plan->id = s.newId();
        plan->number = int(inside(s)._nextPlanNumber());
        plan->createdAt = f.fx.clock.now();
        plan->customerId = mona->id;
        Installment due;
        due.index = 1;
        due.due = f.fx.clock.now().startOfDay().addDays(days);
        due.amount = 500;
        plan->schedule.push_back(due);
        inside(s).plans.insert(inside(s).plans.begin(), plan);
        inside(s).commit();
    }

    auto wallet = std::make_shared<Wallet>(s.newId(), QStringLiteral("فودافون"), WalletProvider::vodafone);
    inside(s).saveWallet(wallet);
    s.walletTx(WalletTxKind::topup, QString(), *wallet, 1000);
}

namespace {

template <class T>
void addKind(std::vector<KindChange>& out, AppStore& store, const char* kind, const RecordList<T>& list,
             const std::set<const void*>& spared) {
    // Stays null when the list is empty or all its records are spared.
    std::shared_ptr<T> named;
    for (const auto& r : list)
        if (!spared.contains(r.get())) {
            named = r;
            break;
        }
    // The record is picked now but committed later; the shared pointer keeps it alive until then,
    // while the store is held by reference and must outlive the change. A kind with nothing to
    // name fails only when its commit runs, and the assertion leaves just this lambda.
    out.push_back({kind, [&store, named, kind] {
                       ASSERT_TRUE(named) << "the shop holds no " << kind << " to name";
                       inside(store).commit(Changes{}.add(named));
                   }});
}

}  // namespace

std::vector<KindChange> everyKindOfChange(AppStore& store, const std::set<const void*>& spared) {
    std::vector<KindChange> out;
    forEachStoreList(
        [&](const auto& list) { addKind(out, store, list.kind, list.in(inside(store)), spared); });
    // The footer grows by a dot at each run, so the settings differ every time; the empty Changes
    // names no record.
    out.push_back({"settings", [&store] {
                       inside(store).settings.footer += QStringLiteral(".");
                       inside(store).commit(Changes{});
                   }});
    return out;
}

void expectFollowsOnly(const QObject* widget, AppStore& store, const std::set<std::string>& shown,
                       const std::set<const void*>& spared) {
    for (const KindChange& change : everyKindOfChange(store, spared)) {
        SCOPED_TRACE(change.kind);
        // No events are processed between the two readings, so a refresh counts only if it has
        // happened by the time the commit returns.
        const int before = storeRefreshes(widget);
        change.commit();
        // Catches a needless refresh as well as a missing one; two refreshes for one commit pass
        // like one.
        EXPECT_EQ(storeRefreshes(widget) > before, shown.contains(change.kind));
    }
    SCOPED_TRACE("everything");
    const int before = storeRefreshes(widget);
    // Without a Changes argument the commit stands for a change of everything, which has to reach
    // even a widget whose `shown` is empty.
    inside(store).commit();
    EXPECT_GT(storeRefreshes(widget), before);
}

void expectEachFollowsOnly(CounterFixture& f, const std::vector<FollowCase>& cases) {
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.screen);
        QWidget* screen = c.make();
        // A null screen ends the whole run, later cases included.
        ASSERT_TRUE(screen);
        if (!screen->isVisible()) {
            f.nav->push(screen);
            settle();
        }
        expectFollowsOnly(screen, f.store, c.shown);
    }
}

}  // namespace zv::test
