/*
 * Follows a local change from the store to the fake shop. A commit queues a job per product and
 * kind, a debounce timer or a direct flushQueue sends it, and the tests compare the queue,
 * sync->pushed, the log and the requests the shop received. pushed is the figure the engine
 * believes is online: a first try sends the difference from it, while a job already tried sends an
 * absolute set guarded by expected_available, since the first try may have arrived. Jobs stay
 * queued when the shop is unreachable or puts them off, and are dropped when it refuses them.
 */
#include "data/store_inside.h"
#include "data/tovrix/sync_fixture.h"

using namespace zv;
using zv::test::Fault;
using zv::test::wait;

namespace {

class SyncPush : public SyncFixture {
  protected:
    std::shared_ptr<Product> phone, cover;
    QString phoneOnline, coverOnline;

    void SetUp() override {
        SyncFixture::SetUp();
        phone = addProduct("هاتف", 1000, 700, 10);
        cover = addProduct("جراب", 50, 20, 5);
        connectShop();
        phoneOnline = link(phone, 10);
        coverOnline = link(cover, 5);
    }
    void settlePush() {
        // Waits out the debounce, then polls for up to 200 x 10 ms = 2 s until no push runs or
        // waits. It returns in either case, so the checks after it must catch a push that never
        // settled.
        QTest::qWait(int(sync->pushDelay.count()) + 20);
        for (int i = 0; i < 200 && (sync->busy || sync->pushPending()); ++i) QTest::qWait(10);
    }
};

TEST_F(SyncPush, QuickStoreChangesBecomeOneDebouncedPush) {
    // Each change overwrites the waiting job's figure, so one request goes out with 4 - 10 = -6.
    for (double s : {9, 8, 7, 6, 4}) setStock(phone, s);
    ASSERT_EQ(sync->queue.size(), 1u);
    EXPECT_EQ(sync->queue[0].available, 4);
    EXPECT_TRUE(sync->pushPending());
    EXPECT_EQ(fake.requests.size(), 0u);
    settlePush();
    EXPECT_TRUE(sync->queue.empty());
    EXPECT_EQ(fake.level(phoneOnline), 4);
    EXPECT_EQ(fake.count("/adjust.json"), 1);
    EXPECT_EQ(sync->pushed.value(phone->id), 4);
    EXPECT_EQ(sync->supportsAdjust, true);
    EXPECT_EQ(sync->log.front().message, "مخزون «هاتف» أونلاين -6");
    EXPECT_FALSE(sync->lastError);
}

TEST_F(SyncPush, ChangesThatBringNothingNewQueueNothing) {
    setStock(phone, 9);
    setStock(phone, 10);  // back to the figure online: the waiting job finds nothing to do
    settlePush();
    EXPECT_TRUE(sync->queue.empty());
    EXPECT_EQ(fake.count("/inventory_levels"), 0);

    auto loose = addProduct("شاحن", 10, 5, 3);
    setStock(loose, 1);  // not linked
    auto hidden = addProduct("سماعة", 10, 5, 3);
    link(hidden, 3, false);
    setStock(hidden, 1);  // linked, not selected
    EXPECT_TRUE(sync->queue.empty());
    EXPECT_FALSE(sync->pushPending());

    // Without a token nothing is ever queued.
    sync->token.clear();
    setStock(phone, 3);
    EXPECT_TRUE(sync->queue.empty());
}

TEST_F(SyncPush, TheSwitchesHoldBackTheirKindOfPush) {
    // An empty first argument leaves the product switch as it was; this call turns off stock
    // pushes alone.
    wait(sync->setToggles(std::nullopt, false));
    setStock(phone, 3);
    EXPECT_TRUE(sync->queue.empty());
    wait(sync->setToggles(false, true));
    phone->name = "هاتف جديد";
    inside(*store).commit();
    // With the switches swapped, the stock of 3 held back earlier is queued, and the rename adds
    // no product job.
    ASSERT_EQ(sync->queue.size(), 1u);
    EXPECT_EQ(sync->queue[0].kind, SyncJob::stock);
    // A gone product still leaves the selection and queues its job, which then does nothing.
    inside(*store).products.erase(
        std::find(inside(*store).products.begin(), inside(*store).products.end(), cover));
    inside(*store).commit();
    EXPECT_FALSE(sync->selected.contains(cover->id));
    EXPECT_EQ(sync->queue.back().key(), "product:" + cover->id);
    wait(sync->flushQueue());
    EXPECT_EQ(fake.count("/products/"), 0);
}

TEST_F(SyncPush, ARenameQueuesOneProductPush) {
    phone->name = "هاتف ٢";
    phone->price = 1200;
    inside(*store).commit();
    // The second commit finds nothing new since the first and must not add another job.
    inside(*store).commit();
    ASSERT_EQ(sync->queue.size(), 1u);
    wait(sync->flushQueue());
    const Json sent = fake.find("/products/")[0]->body["product"];
    // Comparing the dumped text fixes the order of the members too, and the price as a number
    // written 1200.0.
    EXPECT_EQ(sent.dump(), R"({"title":"هاتف ٢","price":1200.0,"status":"active"})");
    EXPECT_EQ(sync->log.front().message, "بيانات «هاتف ٢» اتحدثت أونلاين");
}

TEST_F(SyncPush, AKeptJobHoldsBackTheRest) {
    setStock(phone, 8);
    setStock(cover, 4);
    for (int status : {429, 503, 401}) {
        // Refusing five times leaves no quick retry that gets through. The phone's job is first in
        // the queue and stays there, so the cover's job behind it must wait as well.
        fake.refuse("/inventory_levels/", status, Json::object(), 5);
        wait(sync->flushQueue());
        ASSERT_EQ(sync->queue.size(), 2u);
        EXPECT_EQ(sync->queue[0].id, phone->id);
        EXPECT_TRUE(sync->log.front().message.startsWith("الرفع متأجل (2 تغيير في الطابور): "));
        EXPECT_EQ(sync->lastError, sync->log.front().message);
        fake.faults.clear();
    }
    // Three flushes, three attempts.
    EXPECT_EQ(sync->queue[0].attempts, 3);
    EXPECT_EQ(fake.level(phoneOnline), 10);
    // Once the platform answers again both go out; a kept job takes the guarded set.
    wait(sync->flushQueue());
    EXPECT_TRUE(sync->queue.empty());
    EXPECT_EQ(fake.level(phoneOnline), 8);
    EXPECT_EQ(fake.level(coverOnline), 4);
    // The phone goes out as a set that holds only if the shop still has 10. The cover was not
    // tried before, so this last set is not its own.
    EXPECT_EQ(fake.find("/set.json").back()->body["expected_available"], 10);
    EXPECT_FALSE(sync->lastError);
}

TEST_F(SyncPush, ADroppedAnswerNeverCountsAChangeTwice) {
    setStock(phone, 7);
    fake.fail("/adjust.json", Fault::CloseAfter);
    wait(sync->flushQueue());
    EXPECT_EQ(fake.level(phoneOnline), 7);  // made online, but the engine cannot know it
    ASSERT_EQ(sync->queue.size(), 1u);
    // The belief stays at 10 because no answer confirmed the change. Sending -3 again would bring
    // the shop to 4.
    EXPECT_EQ(sync->pushed.value(phone->id), 10);
    // The next try does not send -3 again: its guarded set finds the figure changed, pulls the
    // orders, then sets the local stock.
    wait(sync->flushQueue());
    EXPECT_EQ(fake.count("/adjust.json"), 1);
    EXPECT_EQ(fake.level(phoneOnline), 7);
    EXPECT_EQ(sync->pushed.value(phone->id), 7);
    EXPECT_TRUE(messages().contains("«هاتف»: الرصيد أونلاين اتغير (أونلاين 7) — بنسحب الطلبات الأول"));
    EXPECT_EQ(fake.count("/orders.json"), 1);
    EXPECT_TRUE(sync->queue.empty());
}

TEST_F(SyncPush, AnAdjustInFlightAtExitIsNeverSentAgain) {
    setStock(phone, 7);
    fake.fail("/adjust.json", Fault::HangAfter);
    auto inFlight = sync->flushQueue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.count("/adjust.json") == 1; }, 5000));
    EXPECT_EQ(fake.level(phoneOnline), 7);  // made online; the answer never comes
    // Before it went out, the job was saved as tried.
    const Json saved = Json::parse(prefs.getString(TovrixSync::kStateKey).value().toStdString());
    ASSERT_EQ(saved["queue"].size(), 1u);
    EXPECT_EQ(saved["queue"][0]["n"], 1);

    // The program ends here; the next run takes the guarded set, which finds the change made.
    sync.reset();
    sync = makeSync();
    wait(sync->load());
    ASSERT_EQ(sync->queue.size(), 1u);
    wait(sync->flushQueue());
    EXPECT_EQ(fake.count("/adjust.json"), 1);
    // The first set expects 10, finds 7 and is turned down; after the order pull the second writes
    // the local 7.
    ASSERT_EQ(fake.count("/set.json"), 2);  // the guarded set, then the local figure after the pull
    EXPECT_EQ(fake.find("/set.json")[0]->body["expected_available"], 10);
    EXPECT_EQ(fake.level(phoneOnline), 7);
    EXPECT_EQ(phone->stock, 7);
    EXPECT_EQ(sync->pushed.value(phone->id), 7);
    EXPECT_TRUE(sync->queue.empty());
}

TEST_F(SyncPush, AJobTriedOnceCountsOneAttempt) {
    // Marked as tried before its difference went out, then kept: one attempt, not two.
    setStock(phone, 7);
    fake.refuse("/adjust.json", 503, Json::object(), 5);
    wait(sync->flushQueue());
    ASSERT_EQ(sync->queue.size(), 1u);
    EXPECT_EQ(sync->queue[0].attempts, 1);
    EXPECT_EQ(fake.level(phoneOnline), 10);
}

TEST_F(SyncPush, ARefusalTheStackReportsAsAFailureDropsItsJobAndThePushGoesOn) {
    int stock = 9;
    // 307 and 308 come with a body that could not be sent again, which the stack reports too.
    for (int status : {400, 407, 418, 307, 308}) {
        const int sent = fake.count("/inventory_levels/");
        // The phone is refused in each round while the cover sells one piece: 9 - 5 = 4 in the
        // first round, 0 in the fifth.
        setStock(phone, stock);
        setStock(cover, stock - 5);
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (status < 400) headers.push_back({"Location", "http://127.0.0.1:1/x"});
        fake.refuse("/inventory_levels/", status, Json{{"errors", "مرفوض"}}, 1, headers);
        wait(sync->flushQueue());
        EXPECT_TRUE(sync->queue.empty()) << status;
        // One request for the refused phone and one for the cover, so neither job was repeated.
        EXPECT_EQ(fake.count("/inventory_levels/"), sent + 2) << status;  // nothing tried twice
        EXPECT_EQ(messages().mid(0, 2),
                  (QStringList{"مخزون «جراب» أونلاين -1", "هاتف: Tovrix رفض الطلب: مرفوض"}))
            << status;
        // The cover's success later in the same flush does not clear the phone's error.
        EXPECT_EQ(sync->lastError, "هاتف: Tovrix رفض الطلب: مرفوض");
        EXPECT_EQ(fake.level(phoneOnline), 10);
        EXPECT_EQ(fake.level(coverOnline), stock - 5);
        --stock;
    }
    for (const QString& m : messages()) EXPECT_FALSE(m.startsWith("الرفع متأجل")) << m.toStdString();
}

TEST_F(SyncPush, TimeoutsAndBrokenBodiesLeaveOneChange) {
    setStock(phone, 6);
    fake.fail("/adjust.json", Fault::Hang);
    wait(sync->flushQueue());
    EXPECT_EQ(sync->queue.size(), 1u);
    EXPECT_TRUE(sync->log.front().message.endsWith("انتهت مهلة الاتصال بـ Tovrix"));
    // The job has been tried, so this flush sets the figure to 6 instead of sending the difference
    // again.
    wait(sync->flushQueue());
    EXPECT_EQ(fake.level(phoneOnline), 6);

    setStock(cover, 2);
    fake.fail("/adjust.json", Fault::Garbage);
    wait(sync->flushQueue());
    EXPECT_TRUE(sync->queue.empty());
    // The shop made the change, 5 - 3 = 2, and only its answer was unreadable. That counts as
    // done, unlike an answer that never came.
    EXPECT_EQ(fake.level(coverOnline), 2);
    EXPECT_EQ(sync->pushed.value(cover->id), 2);
}

TEST_F(SyncPush, RefusedJobsAreDroppedAndA404Unlinks) {
    setStock(phone, 8);
    setStock(cover, 4);
    fake.refuse("/adjust.json", 422, Json{{"errors", "bad"}});
    // Products stand in the order they were linked, so the second one is the cover.
    fake.products.erase(fake.products.begin() + 1);  // the cover is gone online
    wait(sync->flushQueue());
    EXPECT_TRUE(sync->queue.empty());
    EXPECT_EQ(messages().mid(0, 2),
              (QStringList{"المنتج اتمسح من Tovrix — اتشال الربط (جراب)", "هاتف: Tovrix رفض الطلب: bad"}));
    EXPECT_FALSE(sync->isLinked(cover->id));
    // What was known about the online product goes with the link; a later link must not compute a
    // difference from an old figure.
    EXPECT_FALSE(sync->pushed.contains(cover->id));
    EXPECT_FALSE(sync->sigs.contains(cover->id));
    EXPECT_TRUE(sync->lastError);
    // A flush in which nothing fails clears the error left by the one before.
    setStock(phone, 7);
    wait(sync->flushQueue());
    EXPECT_FALSE(sync->lastError);
}

TEST_F(SyncPush, UntestedSettingsPushNothing) {
    wait(sync->saveConnection("tvx_other_token_000000", fake.baseUrl()));
    setStock(phone, 8);
    wait(sync->flushQueue());
    EXPECT_EQ(fake.requests.size(), 0u);
    EXPECT_TRUE(sync->isLinked(phone->id));
    // A changed token makes the connection untested. The link and the job are kept, so the change
    // is not lost while nothing may be sent.
    EXPECT_EQ(sync->queue.size(), 1u);
}

TEST_F(SyncPush, StockPushSteps) {
    // A first push is an absolute set of the whole stock, never below 0.
    sync->pushed.remove(phone->id);
    sync->pushed.remove(cover->id);
    setStock(phone, 7.6);
    setStock(cover, -2);
    wait(sync->flushQueue());
    EXPECT_EQ(fake.level(phoneOnline), 7);
    EXPECT_EQ(fake.level(coverOnline), 0);
    EXPECT_FALSE(fake.find("/set.json")[0]->body.contains("expected_available"));

    // An adjustment answered with another online figure notes it.
    fake.inventory[phoneOnline] = 5;
    setStock(phone, 5);
    wait(sync->flushQueue());
    EXPECT_EQ(sync->log.front().message, "مخزون «هاتف» أونلاين -2 (أونلاين دلوقتي 3 — فيه طلبات لسه هتتسحب)");
    // The shop went from 5 to 3, but pushed takes the local 5. The missing 2 belong to orders not
    // yet pulled, and their import will lower both figures together.
    EXPECT_EQ(sync->pushed.value(phone->id), 5);

    // Without adjustments: one guarded set, and later ones straight away.
    fake.supportsAdjust = false;
    sync->supportsAdjust.reset();
    // Matches the pushed figure of 5, so the guarded set goes through without an order pull.
    fake.inventory[phoneOnline] = 5;
    setStock(phone, 9);
    wait(sync->flushQueue());
    EXPECT_EQ(sync->supportsAdjust, false);
    EXPECT_EQ(fake.level(phoneOnline), 9);
    EXPECT_EQ(sync->log.front().message, "مخزون «هاتف» أونلاين = 9");
    const int adjusts = fake.count("/adjust.json");
    setStock(phone, 8);
    wait(sync->flushQueue());
    EXPECT_EQ(fake.count("/adjust.json"), adjusts);
    EXPECT_EQ(fake.level(phoneOnline), 8);

    // Both refused with 404: the product is gone, and adjustments are found out again later.
    sync->supportsAdjust.reset();
    fake.products.erase(fake.products.begin());
    setStock(phone, 1);
    wait(sync->flushQueue());
    // A 404 on the adjustment alone could mean that the shop lacks adjustments. When the set gets
    // a 404 too, the product is what is missing, so nothing is learned about adjustments.
    EXPECT_EQ(sync->supportsAdjust, std::nullopt);
    EXPECT_FALSE(sync->isLinked(phone->id));
}

TEST_F(SyncPush, ProductJobs) {
    wait(sync->setSelected({phone->id}, false));
    sync->links.set(cover->id, TovrixLink{coverOnline, "v1", true});
    cover->name = "جراب ٢";
    inside(*store).commit();
    wait(sync->flushQueue());
    const auto puts = fake.find("/products/", "PUT");
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0]->body["product"]["status"], "draft");
    // The cover's link is marked as matched, and for such a link the push leaves the price out.
    EXPECT_FALSE(puts[1]->body["product"].contains("price"));
    EXPECT_TRUE(messages().contains("«هاتف» اتخفى من المتجر"));

    // A product deleted here is archived online and unlinked.
    wait(sync->setSelected({phone->id}, true));
    // Sends the job that shows the phone again first, so the flush after the deletion deals with
    // the deletion alone.
    wait(sync->flushQueue());
    inside(*store).products.erase(
        std::find(inside(*store).products.begin(), inside(*store).products.end(), phone));
    inside(*store).commit();
    wait(sync->flushQueue());
    EXPECT_EQ(fake.product(phoneOnline)->fields["status"], "archived");
    EXPECT_FALSE(sync->isLinked(phone->id));
    EXPECT_EQ(sync->log.front().message, "منتج اتمسح من زرفيلا — اتأرشف أونلاين");
}

TEST_F(SyncPush, TheCycleSkipsWhileBusyAndLogsAFailedPull) {
    sync->busy = true;
    wait(sync->syncNow());
    EXPECT_EQ(fake.requests.size(), 0u);
    sync->busy = false;

    setStock(phone, 3);
    const auto lastSync = sync->lastSync;
    fake.fail("/orders.json", Fault::Close, 100);
    wait(sync->syncNow());
    EXPECT_EQ(sync->log.front().message, "المزامنة: مفيش اتصال بـ Tovrix (الإنترنت أو السيرفر)");
    EXPECT_EQ(sync->lastSync, lastSync);
    // The cycle pulls orders before it pushes. When the pull fails the push is not reached, and
    // the job and the last sync time stay as they were.
    EXPECT_EQ(sync->queue.size(), 1u);
    fake.faults.clear();
    // The stock change's debounced push may be running now; a cycle started meanwhile would skip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->busy; }, 5000));
    wait(sync->syncNow());
    EXPECT_TRUE(sync->queue.empty());
    EXPECT_EQ(sync->lastSync, clock.now());
}

TEST_F(SyncPush, StartPollsOnlyWhenConnected) {
    sync->pollInterval = std::chrono::milliseconds(40);
    sync->start();
    EXPECT_TRUE(sync->pollActive());
    QTest::qWait(150);
    // About three polls fit into 150 ms at 40 ms each; asking for two leaves room for a slow
    // machine.
    EXPECT_GE(fake.count("/orders.json"), 2);
    sync->stop();
    EXPECT_FALSE(sync->pollActive());
    wait(sync->disconnect());
    sync->start();
    EXPECT_FALSE(sync->pollActive());
}

}  // namespace
