// The online platform's answers, as the REST client and the sync engine read them (see
// platform_answers.h for the input's form). Each input runs one connected engine over a small shop
// through a connection test, a sync cycle, a linking run, a queue push and an order action. Besides
// crashes: the shop's document stays one that loads again and is written the same; the engine's
// saved state reads back the same; the access token shows nowhere; and an order applied once is
// unchanged when it comes again, so that no pull repeats its stock moves.

#include <QCoreApplication>
#include <QCoroTask>
#include <cstddef>
#include <cstdint>

#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "fuzz_support.h"
#include "platform/secure_storage.h"
#include "platform_answers.h"

using namespace zv;

namespace {

const QString kToken = QStringLiteral("tvx_fuzz_token_0123456789abcdef");

struct Baseline {
    std::string shop;  // the store's document
    QString state;     // the engine's saved state
};

std::shared_ptr<Product> product(AppStore& store, const char* id, const char* barcode, double stock) {
    auto p = std::make_shared<Product>();
    p->id = QString::fromLatin1(id);
    p->name = QStringLiteral("صنف ") + p->id;
    p->barcode = QString::fromLatin1(barcode);
    p->categoryId = QStringLiteral("cat-general");
    p->price = 150;
    p->cost = 90;
    p->stock = stock;
    inside(store).products.push_back(p);
    return p;
}

// A set-up shop with four products, two of them linked online and two chosen to be linked, and an
// engine connected a day ago with one stock push waiting.
const Baseline& baseline() {
    static const Baseline b = [] {
        fuzz::Shop& shop = fuzz::shop();
        AppStore& store = shop.store;
        QCoro::waitFor(store.load(false));
        inside(store).settings.setupDone = true;
        const auto a = product(store, "p-a", "6221000000017", 10);
        const auto b2 = product(store, "p-b", "", 3.5);
        product(store, "p-c", "6221000000024", 4);
        product(store, "p-d", "ABC-1", 0);

        MemorySecureStorage secrets;
        TovrixSync sync(store, shop.prefs, secrets, shop.clock);
        sync.baseUrl = QStringLiteral("https://shop.tovrix.test");
        sync.shopId = QStringLiteral("77");
        sync.shopName = QStringLiteral("متجر التجربة");
        sync.currency = QStringLiteral("EGP");
        sync.connectedAt = shop.clock.now().addDays(-1);
        sync.ordersCursor = sync.connectedAt;
        sync.scopes = QStringList{QStringLiteral("read_orders"), QStringLiteral("write_orders")};
        sync.links.set(a->id, TovrixLink{QStringLiteral("op-1"), QStringLiteral("v-1"), false});
        sync.links.set(b2->id, TovrixLink{QStringLiteral("op-2"), std::nullopt, true});
        for (const char* id : {"p-a", "p-b", "p-c", "p-d"}) sync.selected.insert(QString::fromLatin1(id));
        sync.pushed.set(a->id, 8);
        sync.pushed.set(b2->id, 3);
        sync.sigs.set(a->id, TovrixSync::signature(*a, true));
        sync.queue.push_back(SyncJob{SyncJob::stock, a->id, 10, 0, shop.clock.now()});
        return Baseline{fuzz::written(store), QString::fromStdString(sync._toJson().dump())};
    }();
    return b;
}

void check(bool holds, const char* property, const QString& detail = {}) {
    if (!holds) fuzz::broken(property, detail.toStdString());
}

// Runs one engine call; what the platform's answers can make it throw is its normal outcome.
// (QCoro::waitFor itself never returns from a task that throws.)
template <class T>
void run(QCoro::Task<T> task) {
    QCoro::waitFor([](QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const std::exception&) {
        }
    }(std::move(task)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Shop& shop = fuzz::shop();
    AppStore& store = shop.store;
    const Baseline& base = baseline();
    if (!fuzz::loadInto(store, QByteArray::fromStdString(base.shop))) fuzz::broken("the baseline is refused");
    shop.prefs.setString(QString::fromLatin1(TovrixSync::kStateKey), base.state).waitForFinished();

    std::vector<fuzz::PlatformAnswer> answers =
        fuzz::readAnswers(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    MemorySecureStorage secrets;
    secrets.secrets[QString::fromLatin1(SecureTokenVault::kSecretKey)] = kToken;
    const bool echoed =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).contains(kToken.toUtf8());
    {
        TovrixSync sync(store, shop.prefs, secrets, shop.clock);
        sync.clientWait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        sync.clientNetwork = [&answers] { return std::make_unique<fuzz::AnswerNetwork>(answers); };
        QCoro::waitFor(sync.load());
        check(sync.token == kToken, "the engine did not read its token");

        run(sync.testConnection());
        run(sync.syncNow());
        run(sync.linkSelected());
        run(sync.flushQueue());
        for (const auto& o : RecordList<OnlineOrder>(inside(store).orders))
            if (o->isTovrix()) {
                run(sync.orderAction(o, QStringLiteral("deliver"), QStringLiteral("TRK-1")));
                break;
            }

        // Every order the platform sent, applied once more and then again: the second time it is
        // the stored order unchanged.
        const auto reverse = sync._reverseLinks();
        for (const auto& a : answers) {
            if (!a.used) continue;
            Json body;
            try {
                body = parseJson(std::string_view(a.body.constData(), std::size_t(a.body.size())));
            } catch (const ReadError&) {
                continue;  // the client refuses it too
            }
            if (!body.is_object()) continue;
            std::vector<const Json*> orders;
            if (auto it = body.find("orders"); it != body.end() && it->is_array())
                for (const Json& o : *it) orders.push_back(&o);
            if (auto it = body.find("order"); it != body.end()) orders.push_back(&*it);
            for (const Json* o : orders) {
                if (!o->is_object()) continue;
                try {
                    const std::vector<const Json*> one{o};
                    sync._applyOrders(one, reverse);
                    if (sync._applyOrders(one, reverse) != 0)
                        fuzz::broken("an unchanged order is applied again", o->dump());
                } catch (const std::exception&) {
                }
            }
        }

        for (const auto& e : sync.log)
            check(!e.message.contains(kToken), "the token is in the log", e.message);
        check(!sync.lastError.value_or(QString()).contains(kToken), "the token is in the last error");
        const Json state = sync._toJson();
        // A shop's name or an order's note is kept as the platform gave it, even one holding the
        // token; where the answers do not hold it, it can come from nowhere but the engine.
        check(echoed || !qs(state.dump()).contains(kToken), "the token is in the saved state");
        TovrixSync again(store, shop.prefs, secrets, shop.clock);
        again._fromJson(state);
        if (again._toJson() != state) fuzz::broken("the saved state reads back differently", state.dump());
    }

    const std::string once = fuzz::written(store);
    check(echoed || !QString::fromStdString(once).contains(kToken), "the token is in the shop's document");
    if (!fuzz::loadInto(store, QByteArray::fromStdString(once)))
        fuzz::broken("the shop's document is refused", once);
    if (fuzz::written(store) != once) fuzz::broken("the shop's document reads back differently", once);
    // Replies and timers the engine left go now, not at the end of the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
