/*
 * Builds the loaded store and the context that tests start from, and takes them down in reverse
 * order.
 */
#include "support/app_fixture.h"

#include <QCoreApplication>

namespace zv::test {

void settle() {
    QCoreApplication::sendPostedEvents();
    // Outside a running event loop processEvents leaves deleteLater requests waiting, so they are
    // sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

AppFixture::AppFixture() {
    StoreOptions options;
    options.pinIterations = 1000;  // the shipped cost only slows the tests down
    store = std::make_unique<AppStore>(prefs, clock, options);
    // Loading is a coroutine; waiting here means tests never see a half-loaded store.
    QCoro::waitFor(store->load());
    ctx = std::make_unique<AppContext>(AppContext{*store, urls});
}

AppFixture::~AppFixture() {
    // The context was built from the store, so it goes first.
    ctx.reset();
    store.reset();
}

void AppFixture::setUpShop() {
    store->finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"),
                       QStringLiteral("موبايلات النور"), QStringLiteral("phones"));
    store->addCashier(QStringLiteral("سارة"), QStringLiteral("5678"), false);
    store->logout();
}

}  // namespace zv::test
