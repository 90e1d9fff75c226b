/*
 * Checks what the store reports about each change and how changes are grouped into commits. An
 * action runs inside during(), which collects the StoreChange values signalled meanwhile; their
 * number tells how many commits were made, and their queries tell which settings, records and
 * lists were affected. The later tests cover the settings switches, the shop's details and the
 * merging of a page of orders from an outside platform. They compare whole JSON documents, so an
 * unintended change anywhere fails them too.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <stdexcept>

#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

// Every test starts with one product, ten in stock, and one order placed in the shop itself, which
// serves as the known record that a change may or may not name.
class StoreChanges : public ShopFixture {
  protected:
    std::shared_ptr<Product> phone;
    std::shared_ptr<OnlineOrder> local;

    void SetUp() override {
        ShopFixture::SetUp();
        // The product comes first because the order's line carries its id. Both exist before any
        // test listens, so their own changes are not counted.
        phone = addProduct("هاتف", 1000, 700, 10);
        local =
            inside(*store).placeOrder("هالة", "0100", "المعادي", "", {Line(phone->id, "هاتف", 1, 1000, 0)});
    }

    // Every change signal of the action, in order.
    std::vector<StoreChange> during(const std::function<void()>& action) {
        std::vector<StoreChange> told;
        // The handler writes into a local vector by reference, so it must be disconnected before
        // this function returns; a later signal would otherwise write to a vector that is gone.
        auto c = QObject::connect(store.get(), &AppStore::changedWith,
                                  [&](const StoreChange& change) { told.push_back(change); });
        action();
        QObject::disconnect(c);
        return told;
    }

    // Only builds a value, nothing is put into the store. The source and external id together
    // identify such an order, so two values with the same external id stand for two states of one
    // order.
    static OnlineOrder platform(const QString& externalId, const QString& status, std::vector<Line> lines) {
        OnlineOrder o;
        o.source = "tovrix";
        o.externalId = externalId;
        o.code = externalId;
        o.customerName = "منى";
        o.phone = "0111";
        o.date = DateTime(2026, 2, 27, 18);
        o.status = status;
        o.lines = std::move(lines);
        return o;
    }
};

}  // namespace

TEST_F(StoreChanges, EachCommitTellsWhatItChanged) {
    // The flags are the expected answers of the change: all() when it cannot be narrowed down,
    // settings(), touches for orders, names for the one order local, and listMoved for invoices
    // and cashiers. A change of everything answers true to each of them.
    struct Case {
        const char* what;
        std::function<void()> action;
        bool all, settings, orders, namesLocal, invoices, cashiers;
    };
    const std::vector<Case> cases{
        {"the store-open switch", [&] { store->setStoreOpen(false); }, false, true, false, false, false,
         false},
        {"the shop's details", [&] { store->saveShopDetails("محل", "0100", "", ""); }, false, true, false,
         false, false, false},
        {"an order's status", [&] { store->setOrderStatus(local, OrderStatus::preparing); }, false, false,
         true, true, false, false},
        {"an order delivered: its sale is first in the invoices",
         [&] { store->setOrderStatus(local, OrderStatus::delivered); }, false, false, true, true, true,
         false},
        {"a new order, first in its list",
         [&] { inside(*store).placeOrder("علي", "0122", "", "", {Line(phone->id, "هاتف", 1, 1000, 0)}); },
         false, false, true, false, false, false},
        {"a cashier added last", [&] { store->addCashier("سارة", "5555", false); }, false, false, false,
         false, false, true},
        {"a product edited", [&] { inside(*store).upsertProduct(phone); }, false, false, false, false, false,
         false},
        {"a plain commit", [&] { inside(*store).commit(); }, true, true, true, true, true, true},
        {"a sign-out", [&] { store->logout(); }, true, true, true, true, true, true},
    };
    // The cases share one store and one order, so local has to pass through preparing before it is
    // delivered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto told = during(c.action);
        // One action gives one signal even when it changes several kinds, as a delivery does with
        // its order and its new invoice.
        ASSERT_EQ(told.size(), 1u);
        const StoreChange& ch = told.front();
        EXPECT_EQ(ch.all(), c.all);
        EXPECT_EQ(ch.settings(), c.settings);
        EXPECT_EQ(ch.touches<OnlineOrder>(), c.orders);
        // A newly placed order touches the orders without naming local, which sets this query
        // apart from the one above.
        EXPECT_EQ(ch.names(*local), c.namesLocal);
        EXPECT_EQ(ch.listMoved<Invoice>(), c.invoices);
        EXPECT_EQ(ch.listMoved<Cashier>(), c.cashiers);
        // The store also keeps the change it signalled last, for code that asks afterwards instead
        // of listening.
        EXPECT_EQ(store->lastChange().all(), c.all);
    }
    // The product edit named the product and nothing else of its kind's list moved.
    const auto told = during([&] { inside(*store).upsertProduct(phone); });
    EXPECT_TRUE(told.front().names(*phone));
    EXPECT_TRUE(told.front().touches<Product>());
    EXPECT_FALSE(told.front().listMoved<Product>());
}

TEST_F(StoreChanges, TheSwitchesChangeOnlyTheirSettingAndOnlyWhenTurned) {
    // Each switch is a pointer to a bool member paired with its key in the stored settings, so a
    // switch that writes to the wrong field or key is caught.
    const std::vector<std::pair<bool AppSettings::*, const char*>> switches{
        {&AppSettings::modDevices, "modDevices"},
        {&AppSettings::modRepairs, "modRepairs"},
        {&AppSettings::modInstallments, "modInstallments"},
        {&AppSettings::modWallets, "modWallets"},
        {&AppSettings::showCost, "showCost"},
        {&AppSettings::allowBelowCost, "allowBelowCost"},
        {&AppSettings::storeOpen, "storeOpen"},
    };
    for (const auto& [field, key] : switches) {
        SCOPED_TRACE(key);
        const bool was = inside(*store).settings.*field;
        // The expected document is the present one with a single key flipped. Comparing all of it
        // proves that the other settings and records stayed as they were.
        Json expected = snapshot();
        expected["settings"][key] = !was;
        EXPECT_EQ(during([&] { store->setSwitch(field, !was); }).size(), 1u);
        EXPECT_EQ(stored(), expected);
        // Turned to what it already is: nothing to commit.
        EXPECT_TRUE(during([&] { store->setSwitch(field, !was); }).empty());
    }
    // Anything else is not a switch, and nothing changes.
    const Json before = snapshot();
    // setupDone is a bool of the same struct, so the compiler accepts it here; the refusal comes
    // at run time as an exception.
    EXPECT_THROW(store->setSwitch(&AppSettings::setupDone, false), std::invalid_argument);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(StoreChanges, TheShopDetailsAreTrimmedAndABlankNameIsTheDefault) {
    store->saveShopDetails("  محل النور ", " 0100 ", " شارع ٩ ", "  شكراً ");
    Json s = stored()["settings"];
    EXPECT_EQ(s["storeName"], "محل النور");
    EXPECT_EQ(s["phone"], "0100");
    EXPECT_EQ(s["address"], "شارع ٩");
    EXPECT_EQ(s["footer"], "شكراً");
    // Blanks are trimmed before the test for emptiness, so three spaces count as no name and give
    // the default. The footer has no default and simply becomes empty.
    store->saveShopDetails("   ", "", "", "");
    s = stored()["settings"];
    EXPECT_EQ(s["storeName"], "زرفيلا");
    EXPECT_EQ(s["footer"], "");
}

TEST_F(StoreChanges, APageOfPlatformOrdersIsOneCommitEqualToOneByOne) {
    // Builds new values on every call, so both stores merge equal pages without sharing any order
    // object.
    auto page = [&] {
        std::vector<ExternalOrder> p;
        p.push_back({platform("1", OrderStatus::fresh, {Line(phone->id, "هاتف", 2, 1100, 700)}), true});
        p.push_back({platform("2", OrderStatus::delivered, {Line(phone->id, "هاتف", 1, 1100, 700)}), true});
        // The first again, cancelled later in the same page: its stock comes back.
        p.push_back({platform("1", OrderStatus::cancelled, {Line(phone->id, "هاتف", 2, 1100, 700)}), true});
        return p;
    };

    // The same shop, its orders merged one commit each.
    inside(*store).commit();
    // The second store is opened from what is stored, so the first one's commit has to be written
    // before that.
    ASSERT_TRUE(settle());
    auto other = reopen();
    inside(*other)._signIn(inside(*other).cashiers.front());
    // Carrying over the counter lets both stores hand out the same new ids. Otherwise the
    // documents compared at the end would differ in ids alone.
    inside(*other).idCounter = inside(*store).idCounter;
    for (const ExternalOrder& e : page()) inside(*other).upsertExternalOrder(e.order, e.stockTracked);
    // Both stores write to the same preferences: the other one's saves are through before the page
    // is merged, so that what is stored at the end is the page's own commit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->lastSave().isFinished(); }, 5000));
    ASSERT_TRUE(other->lastSave().result());

    std::vector<StoreChange> told;
    ExternalImport done;
    told = during([&] { done = inside(*store).upsertExternalOrders(page()); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(done.failure);
    ASSERT_EQ(done.merged.size(), 3u);
    // The result has one entry for each order of the page. The first and the third are two states
    // of one order, so both entries are the same record.
    EXPECT_EQ(done.merged[0], done.merged[2]);
    EXPECT_TRUE(told.front().names(*done.merged[1]));
    // The second order arrives already delivered, so merging it also adds its sale to the
    // invoices, within the same single commit.
    EXPECT_TRUE(told.front().listMoved<Invoice>());
    // Merging a page must leave exactly the document that merging its orders one at a time does.
    EXPECT_EQ(inside(*store)._toJson(), inside(*other)._toJson());
    EXPECT_EQ(stored(), inside(*store)._toJson());
}

TEST_F(StoreChanges, AnOrderThePageCannotMergeEndsItAndChangesNothingItself) {
    std::vector<ExternalOrder> page;
    page.push_back({platform("1", OrderStatus::fresh, {Line(phone->id, "هاتف", 2, 1100, 700)}), true});
    OnlineOrder nameless = platform("2", OrderStatus::fresh, {Line(phone->id, "هاتف", 3, 1100, 700)});
    // Without an external id the order cannot be matched to a record, and that makes the merge
    // refuse it.
    nameless.externalId.reset();
    page.push_back({std::move(nameless), true});
    page.push_back({platform("3", OrderStatus::fresh, {Line(phone->id, "هاتف", 1, 1100, 700)}), true});

    ExternalImport done;
    // The failure is handed back in the result and not thrown, so the order merged before it is
    // still committed, with one signal.
    EXPECT_EQ(during([&] { done = inside(*store).upsertExternalOrders(page); }).size(), 1u);
    ASSERT_TRUE(done.failure);
    EXPECT_THROW(std::rethrow_exception(done.failure), std::invalid_argument);
    ASSERT_EQ(done.merged.size(), 1u);
    // Only the first order took stock: 10 - 2 = 8. The refused one would have taken 3 more, and
    // the third, never reached, 1.
    EXPECT_EQ(phone->stock, 8);
    EXPECT_TRUE(inside(*store).externalOrder("tovrix", "1"));
    EXPECT_FALSE(inside(*store).externalOrder("tovrix", "3"));
    EXPECT_EQ(stored(), inside(*store)._toJson());

    // Refused at its first order: no commit at all.
    std::vector<ExternalOrder> refused;
    refused.push_back({platform("", OrderStatus::fresh, {}), true});
    // An empty external id is still a value; the reset is what makes it missing.
    refused.front().order.externalId.reset();
    EXPECT_TRUE(during([&] { done = inside(*store).upsertExternalOrders(refused); }).empty());
    EXPECT_TRUE(done.failure);
}
