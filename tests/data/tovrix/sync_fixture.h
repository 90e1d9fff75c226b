#pragma once

#include <QTest>
#include <memory>

#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/secure_storage.h"
#include "support/fake_tovrix.h"
#include "support/shop_fixture.h"

namespace zv {

// A set-up shop, the fake platform on 127.0.0.1 and an engine over both. Retry waits are not slept
// and time-outs are short, so the network's faults cost the tests no time.
class SyncFixture : public ShopFixture {
  protected:
    test::FakeTovrix fake;
    MemorySecureStorage secrets;
    std::unique_ptr<TovrixSync> sync;

    void SetUp() override {
        ShopFixture::SetUp();
        fake.serverTime.reset();
        sync = makeSync();
    }
    void TearDown() override {
        if (sync) expectNoTokenInLog(*sync);
    }
    std::unique_ptr<TovrixSync> makeSync() {
        auto s = std::make_unique<TovrixSync>(*store, prefs, secrets, clock);
        s->pushDelay = std::chrono::milliseconds(30);
        s->clientWait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        s->clientTimeout = std::chrono::milliseconds(300);
        return s;
    }
    void expectNoTokenInLog(const TovrixSync& s) {
        for (const auto& e : s.log) EXPECT_FALSE(e.message.contains(fake.token)) << e.message.toStdString();
        EXPECT_FALSE(prefs.getString(TovrixSync::kStateKey).value_or("").contains(fake.token));
    }
    // Loaded, the connection saved and tested: the engine is linked to the fake shop.
    void connectShop() {
        test::wait(sync->load());
        test::wait(sync->saveConnection(fake.token, fake.baseUrl()));
        test::wait(sync->testConnection());
        fake.requests.clear();
    }
    // A product linked to a new online product holding `online`, with `pushed` = online.
    QString link(const std::shared_ptr<Product>& p, qint64 online, bool select = true) {
        const QString onlineId = "op-" + p->id;
        fake.products.push_back({onlineId, Json{{"title", ss(p->name)}}, {}});
        fake.inventory[onlineId] = online;
        sync->links.set(p->id, TovrixLink{onlineId, std::nullopt, false});
        if (select) sync->selected.insert(p->id);
        sync->sigs.set(p->id, TovrixSync::signature(*p, select));
        sync->pushed.set(p->id, online);
        return onlineId;
    }
    void setStock(const std::shared_ptr<Product>& p, double stock) {
        p->stock = stock;
        inside(*store).commit();
    }
    QStringList messages() const {
        QStringList out;
        for (const auto& e : sync->log) out << e.message;
        return out;
    }
};

}  // namespace zv
