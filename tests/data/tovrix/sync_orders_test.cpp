/*
 * Pulls orders from a fake online shop into the local store and checks what each pull leaves
 * behind. A test adds orders to fake, waits for pullOrders, then reads the store, the log and the
 * engine's members; one test hands JSON straight to _orderFrom instead. An imported order that is
 * tracked moves phone->stock and sync->pushed by the same quantity, which is how the import stays
 * apart from local changes. ordersCursor says where the next pull starts and stays put when a pull
 * throws, so orders can be listed twice and must be recognised.
 */
#include "data/store_inside.h"
#include "data/tovrix/sync_fixture.h"

using namespace zv;
using zv::test::Fault;
using zv::test::wait;

namespace {

class SyncOrders : public SyncFixture {
  protected:
    std::shared_ptr<Product> phone;
    QString phoneOnline;

    void SetUp() override {
        SyncFixture::SetUp();
        phone = addProduct("هاتف", 1000, 700, 10);
        // The product comes first because link takes it. Linking with 10, the same figure as the
        // local stock, leaves no difference to push at the start.
        connectShop();
        phoneOnline = link(phone, 10);
        sync->links.set(phone->id, TovrixLink{phoneOnline, "v-1", false});
    }
    // An order placed online after the link was made ("created_at" one hour after connecting).
    Json order(const QString& id, const QString& status, double qty,
               const QString& updated = "2026-03-01T09:00:00Z") {
        // The creation time is fixed and the update time has a default, so tests that change a
        // stored order's status pass a later one.
        return Json{{"id", ss(id)},
                    {"order_number", ss("#" + id)},
                    {"status", ss(status)},
                    {"created_at", "2026-03-01T09:00:00Z"},
                    {"updated_at", ss(updated)},
                    {"currency", "EGP"},
                    {"financial_status", "pending"},
                    {"customer", Json{{"first_name", "منى"}}},
                    {"line_items", Json::array({Json{{"product_id", ss(phoneOnline)},
                                                     {"variant_id", "v-1"},
                                                     {"quantity", qty},
                                                     {"price", "1100"}}})}};
    }
    std::shared_ptr<OnlineOrder> stored(const QString& id) {
        return inside(*store).externalOrder("tovrix", id);
    }
};

TEST_F(SyncOrders, AnOrderIsImportedOnceAndItsStockIsNotPushedBack) {
    fake.addOrder(order("501", "delivered", 2));
    // The result counts orders applied, new or changed; a listed order that brings nothing new
    // adds 0.
    EXPECT_EQ(wait(sync->pullOrders()), 1);
    auto o = stored("501");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->customerName, "منى");
    EXPECT_EQ(o->code, "501");
    EXPECT_EQ(o->status, OrderStatus::delivered);
    EXPECT_TRUE(o->stockTracked);
    // 10 - 2 = 8 on both sides. The shop has already taken the two pieces, so the pushed figure
    // follows the local one and no difference remains.
    EXPECT_EQ(phone->stock, 8);
    EXPECT_EQ(sync->pushed.value(phone->id), 8);
    EXPECT_EQ(sync->log.front().message, "طلب أونلاين جديد #501 (1 صنف)");

    // The same page again, a duplicate in it, or only a new shipping price: nothing applied.
    Json again = order("501", "delivered", 2);
    again["total_shipping_price"] = "30";
    fake.addOrder(again);
    // With no cursor the pull has no starting time, so the 0 below comes from recognising the
    // order, not from asking for later ones.
    sync->ordersCursor.reset();
    EXPECT_EQ(wait(sync->pullOrders()), 0);
    EXPECT_EQ(phone->stock, 8);
    EXPECT_EQ(inside(*store).orders.size(), 1u);

    // Nothing of the import's own stock is pushed.
    wait(sync->flushQueue());
    EXPECT_EQ(fake.count("/inventory_levels"), 0);

    // Cancelled online: the quantities come back, and still nothing goes online.
    fake.addOrder(order("501", "Canceled", 2, "2026-03-01T09:30:00Z"));
    // The spelling "Canceled" is read as cancelled, and both figures rise by 2, from 8 back to 10.
    EXPECT_EQ(wait(sync->pullOrders()), 1);
    EXPECT_EQ(phone->stock, 10);
    EXPECT_EQ(sync->pushed.value(phone->id), 10);
    EXPECT_EQ(sync->log.front().message,
              "طلب #501 بقى " + OrderStatus::label("cancelled") + " — الكميات رجعت المخزن");
}

TEST_F(SyncOrders, APageIsOneCommitAndItsOwnStockIsNeverQueued) {
    for (const char* id : {"601", "602", "603"}) fake.addOrder(order(id, "new", 1));
    int commits = 0;
    auto counting = QObject::connect(store.get(), &AppStore::changedWith, [&](const StoreChange& change) {
        ++commits;
        EXPECT_TRUE(change.listMoved<OnlineOrder>());
        EXPECT_TRUE(change.names(*phone));
    });
    EXPECT_EQ(wait(sync->pullOrders()), 3);
    // The lambda holds a reference to the local counter and expects the order list to move, so it
    // must be gone before setStock commits below.
    QObject::disconnect(counting);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(phone->stock, 7);
    EXPECT_EQ(sync->pushed.value(phone->id), 7);
    // The import moved the stock the platform had already moved: nothing waits to be pushed.
    EXPECT_TRUE(sync->queue.empty());
    const QStringList logged = messages();
    ASSERT_GE(logged.size(), 3);
    EXPECT_EQ(logged[0], "طلب أونلاين جديد #603 (1 صنف)");
    EXPECT_EQ(logged[2], "طلب أونلاين جديد #601 (1 صنف)");

    // A local change afterwards is still a change to push.
    setStock(phone, 5);
    ASSERT_FALSE(sync->queue.empty());
    // The job holds the new stock itself, 5, not its difference from the 7 last pushed.
    EXPECT_EQ(sync->queue.front().available, 5);
}

TEST_F(SyncOrders, ALocalSaleBeforeTheOrderIsStillPushed) {
    setStock(phone, 9);
    sync->stop();  // the sale's debounced push waits for the flush below, whatever the load
    fake.addOrder(order("502", "new", 2));
    wait(sync->pullOrders());
    // The import takes 2 from both figures: 9 to 7 and 10 to 8. The -1 left between them is the
    // local sale; if pushed were set to 7 here, the shop would not hear of it.
    EXPECT_EQ(phone->stock, 7);
    EXPECT_EQ(sync->pushed.value(phone->id), 8);
    wait(sync->flushQueue());
    // The debounced push may have started first; the flush then returned at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.find("/adjust.json").empty(); }, 5000));
    EXPECT_EQ(fake.find("/adjust.json").back()->body["available_adjustment"], -1);
}

TEST_F(SyncOrders, OrdersFromBeforeTheLinkMoveNoStock) {
    Json old = order("503", "new", 1);
    // Ten minutes before the connection, written in UTC. Such an order is imported untracked, and
    // its later updates below still move no stock.
    old["created_at"] = ss(sync->connectedAt->addSecs(-600).toQt().toUTC().toString(Qt::ISODate));
    fake.addOrder(old);
    wait(sync->pullOrders());
    EXPECT_FALSE(stored("503")->stockTracked);
    old["status"] = "delivered";
    old["updated_at"] = "2026-03-01T10:00:00Z";
    fake.addOrder(old);
    wait(sync->pullOrders());
    EXPECT_EQ(stored("503")->status, OrderStatus::delivered);
    EXPECT_EQ(stored("503")->invoiceNumber, std::nullopt);
    EXPECT_EQ(phone->stock, 10);

    // Cancelled afterwards: nothing left the store, so the log does not say it came back.
    old["status"] = "cancelled";
    old["updated_at"] = "2026-03-01T10:30:00Z";
    fake.addOrder(old);
    wait(sync->pullOrders());
    EXPECT_EQ(stored("503")->status, OrderStatus::cancelled);
    EXPECT_EQ(phone->stock, 10);
    EXPECT_EQ(sync->log.front().message, "طلب #503 بقى " + OrderStatus::label("cancelled"));
}

TEST_F(SyncOrders, TheCursorFollowsThePlatformClockOrTheStamps) {
    sync->ordersCursor = DateTime::fromQt(QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC));
    fake.addOrder(order("504", "new", 1, "2026-03-01T11:59:30Z"));
    fake.serverTime = "2026-03-01T12:00:00Z";
    wait(sync->pullOrders());
    // The cursor is set two minutes behind the shop's clock: 12:00:00 gives 11:58:00. The order
    // stamped 11:59:30 lies after it, so later pulls must cope with seeing it again.
    EXPECT_EQ(sync->ordersCursor, DateTime::fromQt(QDateTime(QDate(2026, 3, 1), QTime(11, 58), Qt::UTC)));
    EXPECT_EQ(fake.find("/orders.json").back()->query1("updated_at_min"), "2026-03-01T11:00:00.000Z");

    fake.serverTime.reset();
    fake.addOrder(order("505", "new", 1, "2026-03-01T12:05:00Z"));
    wait(sync->pullOrders());
    // Without a platform clock the cursor takes the order's stamp, 12:05:00, with nothing
    // subtracted.
    EXPECT_EQ(sync->ordersCursor, DateTime::fromQt(QDateTime(QDate(2026, 3, 1), QTime(12, 5), Qt::UTC)));
}

TEST_F(SyncOrders, ACutListingLosesNoOrder) {
    // Page two is cut off mid-body every time: nothing moves the cursor, and the next pull gets all.
    fake.pageSize = 1;
    fake.addOrder(order("601", "new", 1, "2026-03-01T09:01:00Z"));
    fake.addOrder(order("602", "new", 1, "2026-03-01T09:02:00Z"));
    const auto cursor = sync->ordersCursor;
    fake.fail("page_info", Fault::Truncate, 100);
    EXPECT_THROW(wait(sync->pullOrders()), TovrixException);
    EXPECT_EQ(sync->ordersCursor, cursor);
    // Order 601 came whole on page one, yet it is not stored either: merging waits until the
    // listing is complete.
    EXPECT_EQ(inside(*store).orders.size(), 0u);
    fake.faults.clear();
    EXPECT_EQ(wait(sync->pullOrders()), 2);

    // A malformed order fails the pull at that order; the ones before it stay and the rest come later.
    Json bad = order("603", "new", 1, "2026-03-01T09:03:00Z");
    bad["line_items"] = "x";
    fake.addOrder(bad);
    fake.addOrder(order("604", "new", 1, "2026-03-01T09:04:00Z"));
    sync->ordersCursor = cursor;
    EXPECT_THROW(wait(sync->pullOrders()), ReadError);
    // Had the cursor moved on, order 604, which stands behind the bad one, could be passed over.
    EXPECT_EQ(sync->ordersCursor, cursor);
}

TEST_F(SyncOrders, AListingCutAtThePageCapResumesFromItsLastStamp) {
    // One order per page makes the cap countable: 202 orders need 202 pages, and one pull stops
    // after 200.
    fake.pageSize = 1;
    fake.serverTime = "2026-03-01T23:00:00Z";
    for (int i = 0; i < 202; ++i)
        fake.addOrder(
            Json{{"id", 7000 + i},
                 {"status", "new"},
                 {"updated_at",
                  ss(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).addSecs(i).toString(Qt::ISODate))}});
    EXPECT_EQ(wait(sync->pullOrders()), 200);
    // Stamps are one second apart, so the 200th is 10:00:00 + 199 s = 10:03:19. A cursor taken
    // from the shop's clock, 23:00, would lie past the two orders still unread.
    EXPECT_EQ(sync->ordersCursor, DateTime::fromQt(QDateTime(QDate(2026, 3, 1), QTime(10, 3, 19), Qt::UTC)));
    EXPECT_EQ(wait(sync->pullOrders()), 2);
    EXPECT_EQ(inside(*store).orders.size(), 202u);
}

TEST_F(SyncOrders, AnUnreadableOrderStopsThePullAtItself) {
    fake.addOrder(order("701", "new", 1, "2026-03-01T09:00:00Z"));
    Json broken = order("702", "new", 2, "2026-03-01T09:01:00Z");
    broken["line_items"] = "not a list";
    fake.addOrder(broken);
    fake.addOrder(order("703", "new", 3, "2026-03-01T09:02:00Z"));
    const auto cursor = sync->ordersCursor;
    EXPECT_ANY_THROW(wait(sync->pullOrders()));
    // The order before it is merged with its stock, which is not pushed back; none after it is.
    ASSERT_TRUE(stored("701"));
    EXPECT_FALSE(stored("702"));
    EXPECT_FALSE(stored("703"));
    EXPECT_EQ(phone->stock, 9);
    EXPECT_EQ(sync->pushed.value(phone->id), 9);
    EXPECT_TRUE(sync->queue.empty());
    // Unchanged although 701 was merged, which keeps 702 and 703 within reach of the next pull.
    EXPECT_EQ(sync->ordersCursor, cursor);

    // Once it reads, the next pull takes it and the rest, and the first one is not taken twice.
    for (auto& o : fake.orders)
        if (o["id"] == "702") o = order("702", "new", 2, "2026-03-01T09:01:00Z");
    // Order 701 is not counted again. The other two take 2 and 3 pieces: 9 - 5 = 4.
    EXPECT_EQ(wait(sync->pullOrders()), 2);
    EXPECT_TRUE(stored("702"));
    EXPECT_TRUE(stored("703"));
    EXPECT_EQ(phone->stock, 4);
    EXPECT_TRUE(sync->queue.empty());
}

TEST_F(SyncOrders, ReadingAnOrder) {
    const auto reverse = sync->_reverseLinks();
    Json o{{"id", 9},
           {"status", "delivered"},
           {"cancelled_at", "2026-03-01T10:00:00Z"},
           {"name", "#A-1"},
           {"shipping_address",
            Json{{"address1", "شارع ٩"}, {"city", " "}, {"region", "القاهرة"}, {"phone", "011"}}},
           {"line_items",
            Json::array(
                {Json{{"product_id", ss(phoneOnline)}, {"variant_id", "v-9"}, {"qty", "2"}},
                 Json{{"product_id", 44}, {"title", "كابل"}, {"variant_title", "أحمر"}, {"quantity", "x"}},
                 Json{{"id", 3}, {"variant_title", "Default"}}})}};
    const auto read = sync->_orderFrom(o, reverse).value();
    // A cancelled_at stamp outweighs the status field, which says delivered.
    EXPECT_EQ(read.status, OrderStatus::cancelled);
    EXPECT_EQ(read.code, "A-1");
    EXPECT_EQ(read.number, 0);
    EXPECT_EQ(read.customerName, "عميل أونلاين");
    EXPECT_EQ(read.phone, "011");
    // Blank parts are dropped before joining, so the city made of one space leaves no gap.
    EXPECT_EQ(read.address, "شارع ٩، القاهرة");
    ASSERT_EQ(read.lines.size(), 3u);
    EXPECT_EQ(read.lines[0].productId, phone->id);  // by its online product
    // The field qty is accepted in place of quantity, and the text "2" as a number.
    EXPECT_EQ(read.lines[0].qty, 2);
    EXPECT_EQ(read.lines[0].cost, 700);
    // An unlinked product gets an id built from the platform name and its online id, or from the
    // line's own id when product_id is absent, as in the third line.
    EXPECT_EQ(read.lines[1].productId, "tovrix:44");
    EXPECT_EQ(read.lines[1].name, "كابل - أحمر");
    // A quantity that is not a number becomes 0 and does not fail the order, while line_items that
    // is not a list does.
    EXPECT_EQ(read.lines[1].qty, 0);
    EXPECT_EQ(read.lines[2].productId, "tovrix:3");
    // The variant title "Default" adds nothing to the name, and a missing title gets a general
    // word.
    EXPECT_EQ(read.lines[2].name, "منتج");
    // An order without an id yields no value instead of throwing.
    EXPECT_FALSE(sync->_orderFrom(Json{{"status", "new"}}, reverse));

    // Letter case is ignored, and a status the reader does not know counts as fresh.
    for (const auto& [in, out] :
         std::vector<std::pair<const char*, QString>>{{"pending", OrderStatus::fresh},
                                                      {"PROCESSING", OrderStatus::preparing},
                                                      {"shipped", OrderStatus::delivering},
                                                      {"returned", OrderStatus::returned},
                                                      {"odd", OrderStatus::fresh}})
        EXPECT_EQ(sync->_orderFrom(Json{{"id", 1}, {"status", in}}, reverse)->status, out) << in;
}

TEST_F(SyncOrders, AForeignCurrencyOrderIsNoted) {
    Json o = order("505", "delivered", 1);
    o["currency"] = "USD";
    fake.addOrder(o);
    wait(sync->pullOrders());
    // The newest line comes first, so the currency note was logged before the import line.
    EXPECT_EQ(messages().mid(0, 2),
              (QStringList{"طلب أونلاين جديد #505 (1 صنف)",
                           "طلب #505 بعملة مختلفة (USD) — مش هيتعمله فاتورة تلقائي ولا هيدخل الخزنة"}));
    EXPECT_EQ(sync->foreignCurrencyOrders(), 1);
}

}  // namespace
