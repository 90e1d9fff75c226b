/*
 * Drives linking, selection, connection and order actions against the fake platform and checks
 * three sides of each: the engine's own state, the requests that arrived, and the messages in the
 * log, newest first. Linking follows one path: chosen products are matched to online ones by
 * barcode, those without a barcode are created in bulk or one by one, and a stock figure is either
 * sent with the creation or set afterwards. Faults are planted in the fake just before the call
 * that should meet them. The linking tests start connected, while the connection tests go through
 * loading, saving and testing themselves.
 */
#include "data/tovrix/sync_fixture.h"
#include "support/json_keys.h"

using namespace zv;
using zv::test::FakeProduct;
using zv::test::wait;

namespace {

class SyncLink : public SyncFixture {
  protected:
    void SetUp() override {
        SyncFixture::SetUp();
        connectShop();
    }
    // The barcode is put on the shared object after the product was added and without a commit, so
    // the store announces nothing for it. An empty barcode makes linking create the product
    // online.
    std::shared_ptr<Product> product(const QString& name, const QString& barcode, double stock = 4) {
        auto p = addProduct(name, 100, 60, stock);
        p->barcode = barcode;
        return p;
    }
    void choose(const std::vector<std::shared_ptr<Product>>& ps) {
        QStringList ids;
        for (const auto& p : ps) ids << p->id;
        wait(sync->setSelected(ids, true));
    }
};

// Each shop product stands for one outcome: a match after tidying the barcode, a second claim on
// the same variant, an ambiguous match, a sole variant, a product without variants, and a barcode
// found in two places.
TEST_F(SyncLink, BarcodesMatchOnlineProductsAndVariants) {
    fake.products = {
        FakeProduct{"10", Json{{"sku", "shared"}}, {{"11", "", ""}, {"12", "", ""}, {"13", "", ""}}},
        FakeProduct{"20", Json::object(), {{"21", "abc-1", ""}}},
        FakeProduct{"30", Json{{"sku", "solo"}}, {{"31", "", ""}}},
        FakeProduct{"40", Json{{"barcode", "bare"}}, {}},
        FakeProduct{"50", Json::object(), {{"51", "", "late"}}},
    };
    // Placed in front so that it is listed before product 50, whose variant also carries "late".
    // The order of the list decides which of the two is linked.
    fake.products.insert(fake.products.begin(), FakeProduct{"5", Json{{"sku", "late"}}, {}});
    // Spaces and capitals differ from the online "abc-1" on purpose: the match must ignore both.
    auto a = product("أ", "  ABC-1 ");
    auto twin = product("توأم", "abc-1");
    auto many = product("أنواع", "shared");
    auto solo = product("وحيد", "solo");
    auto bare = product("بلا أنواع", "bare");
    auto late = product("متأخر", "late");
    choose({a, twin, many, solo, bare, late});
    EXPECT_EQ(sync->queue.size(), 0u);  // unlinked products only change the selection

    const auto counts = wait(sync->linkSelected());
    // Four matched (a, solo, bare, late), none created, two failed (twin, many). A product whose
    // barcode is found but cannot be used is counted as failed and is not created anew.
    EXPECT_EQ(counts, (TovrixSync::LinkCounts{4, 0, 2}));
    EXPECT_EQ(sync->links.find(a->id)->variantId, "21");
    EXPECT_TRUE(sync->links.find(a->id)->matched);
    EXPECT_FALSE(sync->isLinked(twin->id));
    EXPECT_FALSE(sync->isLinked(many->id));
    // A match on the product itself is enough when it has a single variant, whose id is then
    // stored. With no variants the link holds no variant id, and with three, as for "shared", no
    // link is made.
    EXPECT_EQ(sync->links.find(solo->id)->variantId, "31");
    EXPECT_EQ(sync->links.find(bare->id)->variantId, std::nullopt);
    EXPECT_EQ(sync->links.find(late->id)->productId, "5");  // the earlier product wins
    EXPECT_TRUE(messages().contains("«توأم»: المنتج الأونلاين ده مربوط بصنف تاني بنفس الباركود"));
    EXPECT_TRUE(messages().contains(
        "«أنواع»: الباركود مطابق لمنتج أونلاين ليه أكتر من نوع — حط الباركود على النوع نفسه في Tovrix"));
    // Matched products get their first stock as an absolute set, in the same run.
    EXPECT_EQ(fake.level("20", "21"), 4);
    // A first stock has no earlier figure to count from, so no relative adjustment may be sent.
    EXPECT_EQ(fake.count("/adjust.json"), 0);
    EXPECT_TRUE(sync->isOnline(a->id));
    EXPECT_EQ(sync->lastSync, clock.now());
}

TEST_F(SyncLink, ProductsAreCreatedInChunks) {
    std::vector<std::shared_ptr<Product>> ps;
    // One more than fits in a bulk request: 50 go together and the last is sent alone, hence one
    // request of each kind below.
    for (int i = 0; i < 51; ++i) ps.push_back(product("صنف " + QString::number(i), "", i));
    // Sits inside the bulk chunk, so its refusal must not spoil the other 49. With the one sent
    // alone that makes 50 created and 1 failed.
    ps[3]->name = "";  // refused by the platform
    choose(ps);
    const auto counts = wait(sync->linkSelected());
    EXPECT_EQ(counts, (TovrixSync::LinkCounts{0, 50, 1}));
    EXPECT_EQ(fake.count("/bulk.json"), 1);
    EXPECT_EQ(fake.find("/products.json", "POST").size(), 1u);
    EXPECT_EQ(sync->supportsBulk, true);
    // The figure counts as pushed already, so no stock job is queued and no inventory request
    // follows.
    EXPECT_EQ(sync->pushed.value(ps[7]->id), 7);  // the creation carried the stock
    EXPECT_TRUE(sync->queue.empty());
    EXPECT_EQ(fake.count("/inventory_levels"), 0);
    EXPECT_TRUE(messages().contains("«»: {title: [can't be blank]}"));
    const Json payload = fake.find("/bulk.json")[0]->body["products"][1];
    // The text is compared exactly, which fixes the order of the keys and the number forms: the
    // price keeps its decimal, and the stock, a double in the shop, goes out as a whole number.
    EXPECT_EQ(payload.dump(), R"({"title":"صنف 1","price":100.0,"inventory_quantity":1,"status":"active"})");
}

TEST_F(SyncLink, WithoutBulkEveryProductGoesAlone) {
    fake.supportsBulk = false;
    auto a = product("أ", "", 2), b = product("ب", "", 3);
    // The first switch is left as it is and the second turned off. Creations then carry no
    // quantity, and no pushed figure is recorded, since none was sent.
    wait(sync->setToggles(std::nullopt, false));
    choose({a, b});
    EXPECT_EQ(wait(sync->linkSelected()), (TovrixSync::LinkCounts{0, 2, 0}));
    EXPECT_EQ(sync->supportsBulk, false);
    EXPECT_EQ(fake.find("/products.json", "POST").size(), 2u);
    EXPECT_FALSE(fake.find("/products.json", "POST")[0]->body["product"].contains("inventory_quantity"));
    EXPECT_FALSE(sync->pushed.contains(a->id));
    auto c = product("ج", "", 1), d = product("د", "", 1);
    choose({c, d});
    wait(sync->linkSelected());
    // The single bulk request is the refused one from the first run. The engine remembers the
    // refusal, so the second run goes straight to single creations.
    EXPECT_EQ(fake.count("/bulk.json"), 1);
}

TEST_F(SyncLink, ARunStopsOnAnUnreachablePlatformAndKeepsItsLinks) {
    auto a = product("أ", "", 2), b = product("ب", "", 3);
    choose({a, b});
    fake.supportsBulk = false;
    // Told beforehand, so the run begins with single creations and meets the planted 503 at once.
    sync->supportsBulk = false;
    // Refused far more often than the engine retries, so the retries run out before the platform
    // would answer again.
    fake.refuse("/products.json", 503, Json::object(), 100);
    EXPECT_THROW(wait(sync->linkSelected()), TovrixException);
    EXPECT_EQ(sync->log.front().message, "ربط المنتجات اتوقف: سيرفر Tovrix فيه مشكلة مؤقتة");
    // The flag must be cleared when the run throws too; left set, it would make each later
    // linkSelected return zero counts without doing anything.
    EXPECT_FALSE(sync->busy);

    sync->token.clear();
    try {
        wait(sync->linkSelected());
        ADD_FAILURE();
    } catch (const TovrixException& e) {
        // Status 0 marks an error raised by the engine itself, before the platform gave an HTTP
        // status.
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.message, "اربط المتجر الأول (الرابط والتوكن)");
    }
}

TEST_F(SyncLink, TheSelectionQueuesPushesOfLinkedProducts) {
    auto p = product("أ", "", 6);
    // Linked but not selected, so selecting it is the change that queues the work.
    link(p, 6, false);
    wait(sync->setSelected({p->id}, true));
    // The product job comes before the stock job, and the latter carries the shop's current figure
    // of 6.
    ASSERT_EQ(sync->queue.size(), 2u);
    EXPECT_EQ(sync->queue[0].key(), "product:" + p->id);
    EXPECT_EQ(sync->queue[1].available, 6);
    EXPECT_EQ(sync->sigs.value(p->id), TovrixSync::signature(*p, true));
    // Empties the queue, so the one job counted next comes from the deselection alone.
    wait(sync->flushQueue());
    wait(sync->setSelected({p->id}, false));
    EXPECT_EQ(sync->queue.size(), 1u);
    EXPECT_FALSE(sync->isOnline(p->id));

    // While another run is going on, linkSelected gives back zero counts and does not throw.
    sync->busy = true;
    EXPECT_EQ(wait(sync->linkSelected()), TovrixSync::LinkCounts{});
}

class SyncConnection : public SyncFixture {};

TEST_F(SyncConnection, SaveTestAndDisconnect) {
    wait(sync->load());
    try {
        wait(sync->testConnection());
        ADD_FAILURE();
    } catch (const TovrixException& e) {
        EXPECT_EQ(e.message, "اكتب مفتاح الوصول (Access Token) الأول");
    }
    EXPECT_TRUE(sync->log.empty());

    // The token's spaces are trimmed, and the address loses its closing slash before /api/v1 is
    // added.
    wait(sync->saveConnection(" " + fake.token + " ", fake.baseUrl() + "/"));
    EXPECT_EQ(sync->baseUrl, fake.baseUrl() + "/api/v1");
    EXPECT_EQ(secrets.secrets[SecureTokenVault::kSecretKey], fake.token);
    fake.serverTime = "2026-03-01T07:30:00Z";
    wait(sync->testConnection());
    EXPECT_EQ(sync->shopId, "77");
    EXPECT_EQ(sync->currency, "EGP");
    // Cairo is two hours ahead of UTC on that day, so 07:30Z becomes 9:30.
    EXPECT_EQ(sync->connectedAt, DateTime(2026, 3, 1, 9, 30));  // the platform's clock, in Cairo time
    EXPECT_EQ(sync->ordersCursor, sync->connectedAt);
    EXPECT_TRUE(sync->canWriteOrders());
    EXPECT_EQ(sync->log.front().message, "تم الاتصال بمتجر متجر التجربة (EGP)");

    // A blank token keeps the one there; the platform's abilities are found out again.
    sync->supportsAdjust = true;
    wait(sync->saveConnection("", ""));
    EXPECT_EQ(sync->token, fake.token);
    EXPECT_EQ(sync->baseUrl, TovrixPlatform::defaultBaseUrl);
    EXPECT_EQ(sync->supportsAdjust, std::nullopt);
    // Points the engine back at the fake, since the blank address above switched it to the default
    // one.
    wait(sync->saveConnection("", fake.baseUrl()));

    // Another shop's token: the old links go, the selection stays.
    auto p = addProduct("أ", 1, 1, 1);
    link(p, 1);
    // The id changes from 77 to 78, and by this the engine tells that the token belongs to another
    // shop.
    fake.shop["id"] = 78;
    fake.shop["access_scopes"] = Json::array({Json{{"handle", "read_orders"}}});
    wait(sync->testConnection());
    EXPECT_TRUE(sync->links.empty());
    EXPECT_TRUE(sync->selected.contains(p->id));
    EXPECT_EQ(messages().mid(0, 2), (QStringList{"تم الاتصال بمتجر متجر التجربة (EGP)",
                                                 "المفتاح ده لمتجر تاني — اتمسح ربط المنتجات القديم"}));
    EXPECT_EQ(sync->scopes, QStringList{"read_orders"});
    // The one listing request is from the first test. The second shop answer carried its scopes
    // itself, so they were not asked for again.
    EXPECT_EQ(fake.count("/access_scopes.json"), 1);

    // Turned off before disconnecting to show that the switches and the address survive it, while
    // the token, its stored secret and the selection go.
    wait(sync->setToggles(false));
    wait(sync->disconnect());
    EXPECT_FALSE(sync->syncProducts);
    EXPECT_EQ(sync->baseUrl, fake.baseUrl() + "/api/v1");
    EXPECT_TRUE(sync->token.isEmpty());
    EXPECT_TRUE(secrets.secrets.empty());
    EXPECT_TRUE(sync->selected.empty());
    EXPECT_EQ(sync->log.front().message, "تم فك الربط مع Tovrix");
}

// A broken or hostile platform must not stop the engine: an answer nested as deep as it is long fails
// the connection test and the sync like any unreadable answer, and a shop of a great many keys connects.
TEST_F(SyncConnection, AnswersNestedVeryDeepOrOfVeryManyKeysNeitherCrashNorHold) {
    sync->clientTimeout = std::chrono::seconds(20);  // a body of megabytes, under the sanitizers
    wait(sync->load());
    wait(sync->saveConnection(fake.token, fake.baseUrl()));
    // Replaces the next answer on a path once; requests after that get the fake's usual answer
    // again.
    auto answer = [this](const char* path, const QByteArray& body) {
        test::FakeReply r;
        r.raw = body;
        fake.fail(path, test::Fault::Status, 1, r);
    };
    const QByteArray deep = QByteArray::fromStdString(test::nested(100000, true));  // 600 KB
    answer("/shop.json", "{\"shop\":{\"id\":77,\"name\":" + deep + "}}");
    EXPECT_THROW(wait(sync->testConnection()), TovrixFormatError);
    // A failed test must not leave the engine looking connected.
    EXPECT_FALSE(sync->connectedAt);

    const QByteArray many = QByteArray::fromStdString(test::manyKeys(200000));  // 2.4 MB
    // The fields the engine needs stand after the 200000 others, so the reader has to get through
    // all of them.
    answer("/shop.json", "{\"shop\":{" + many + R"(,"id":77,"name":"متجر","currency":"EGP"}})");
    wait(sync->testConnection());
    EXPECT_EQ(sync->shopName, "متجر");
    EXPECT_TRUE(sync->connectedAt);

    answer("/orders.json", "{\"orders\":[{\"id\":1,\"note\":" + deep + "}]}");
    // Unlike testConnection, a sync does not throw on an unreadable answer; it leaves the failure
    // in lastError.
    wait(sync->syncNow());
    ASSERT_TRUE(sync->lastError);
    EXPECT_TRUE(sync->lastError->startsWith("المزامنة: ")) << sync->lastError->toStdString();
}

TEST_F(SyncConnection, ARefusedScopeListingFailsTheTest) {
    wait(sync->load());
    wait(sync->saveConnection(fake.token, fake.baseUrl()));
    fake.refuse("/access_scopes.json", 401);
    EXPECT_THROW(wait(sync->testConnection()), TovrixException);
    EXPECT_TRUE(sync->log.front().message.startsWith("فشل اختبار الاتصال: التوكن غلط أو اتلغى"));
    // Without a listing the test passes with the scopes unknown, and unknown scopes do not count
    // as leave to write orders.
    fake.scopes.reset();
    wait(sync->testConnection());
    EXPECT_EQ(sync->scopes, std::nullopt);
    EXPECT_FALSE(sync->canWriteOrders());
}

TEST_F(SyncConnection, OrderActions) {
    wait(sync->load());
    wait(sync->saveConnection(fake.token, fake.baseUrl()));
    wait(sync->testConnection());
    fake.addOrder(Json{
        {"id", 88}, {"order_number", 1088}, {"status", "confirmed"}, {"updated_at", "2026-03-01T09:00:00Z"}});
    wait(sync->pullOrders());
    auto order = inside(*store).externalOrder("tovrix", "88");
    ASSERT_TRUE(order);
    // The tracking number is trimmed before it is sent, and the order passed in gets its new
    // status. A blank one, as in the delivery below, is left out of the request altogether.
    wait(sync->orderAction(order, "fulfill", "  TRK-1 "));
    EXPECT_EQ(fake.requests.back().path, "/orders/88/fulfillments.json");
    EXPECT_EQ(fake.requests.back().body.dump(), R"({"status":"shipped","tracking_number":"TRK-1"})");
    EXPECT_EQ(order->status, OrderStatus::delivering);
    wait(sync->orderAction(order, "deliver", " "));
    EXPECT_EQ(fake.requests.back().body.dump(), R"({"status":"delivered"})");

    // An order placed in the shop has no counterpart online, so the action sends nothing.
    auto local = inside(*store).placeOrder("س", "0100", "", "", {});
    const size_t before = fake.requests.size();
    wait(sync->orderAction(local, "confirm"));
    EXPECT_EQ(fake.requests.size(), before);

    fake.refuse("/cancel.json", 403);
    try {
        wait(sync->orderAction(order, "cancel"));
        ADD_FAILURE();
    } catch (const TovrixException& e) {
        EXPECT_EQ(e.status, 403);
        EXPECT_TRUE(sync->log.front().message.startsWith("طلب #1088: المفتاح ناقصه صلاحيات"));
    }
    // The 403 taught the engine that the token may not write orders, although the connection test
    // had found that it could.
    EXPECT_FALSE(sync->canWriteOrders());
    // A dropped answer to an action is not sent again by itself.
    fake.fail("/confirm.json", zv::test::Fault::CloseAfter);
    EXPECT_THROW(wait(sync->orderAction(order, "confirm")), TovrixException);
    // Repeating the action could carry it out twice, since the engine cannot tell whether the
    // first request took effect.
    EXPECT_EQ(fake.count("/confirm.json"), 1);
}

}  // namespace
