/*
 * Runs an AppStore over preferences held in memory, so a test can plant a document, load it, and
 * read back what was saved. Stores made here share the fixture's preferences and clock, which is
 * how a second one sees the first one's saves.
 */
#include "support/store_fixture.h"

#include <QCoroFuture>
#include <QCoroTask>

#include "support/wait.h"

namespace zv {

namespace {
// Wraps the future in a coroutine task, the form handed to test::wait.
QCoro::Task<bool> awaited(QFuture<bool> f) {
    co_return co_await f;
}
}  // namespace

StoreOptions StoreFixture::testOptions() {
    StoreOptions o;
    o.pinIterations = 2;
    o.verifySaves = true;
    return o;
}

// makeStore() uses prefs and clock, so both must stay declared before store.
StoreFixture::StoreFixture() : store(makeStore()) {}

std::unique_ptr<AppStore> StoreFixture::makeStore() {
    return std::make_unique<AppStore>(prefs, clock, testOptions());
}

void StoreFixture::load(bool demo) {
    test::wait(store->load(demo));
}

void StoreFixture::loadText(const QString& text) {
    // The store before goes first: what it still stores as it ends must not replace the text.
    store.reset();
    prefs.setString(QString::fromLatin1(AppStore::kDocumentKey), text);
    store = makeStore();
    load();
}

void StoreFixture::loadDocument(const Json& doc) {
    loadText(QString::fromStdString(doc.dump()));
}

void StoreFixture::setUpShop() {
    load();
    store->finishSetup(QStringLiteral("المدير"), QStringLiteral("01000000000"), QStringLiteral("1234"),
                       QStringLiteral("محل الاختبار"), QStringLiteral("phones"));
    // The setup's own save is waited for, so that it can't land in the middle of a test.
    settle();
}

bool StoreFixture::settle() {
    return test::wait(awaited(store->lastSave()));
}

QString StoreFixture::savedText() {
    return prefs.getString(QString::fromLatin1(AppStore::kDocumentKey)).value_or(QString());
}

Json StoreFixture::saved() {
    return parseJson(savedText().toStdString());  // one pass, also over a record of very many keys
}

std::unique_ptr<AppStore> StoreFixture::reopen() {
    auto again = makeStore();
    test::wait(again->load());
    return again;
}

Json StoreFixture::minimalDocument() {
    return Json::parse(R"({"cashiers":[{"id":"c-admin","name":"المدير","pin":"1234","admin":true}]})");
}

}  // namespace zv
