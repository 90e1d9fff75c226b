#pragma once

// A shop with the online link's engine over the local platform, for the link's screens.

#include <QLabel>
#include <QTest>
#include <memory>

#include "data/tovrix/tovrix_sync.h"
#include "platform/secure_storage.h"
#include "support/counter_fixture.h"
#include "support/fake_tovrix.h"
#include "support/wait.h"
#include "ui/bidi.h"

namespace zv::test {

class TovrixFixture {
  public:
    TovrixFixture() {
        sync = std::make_unique<TovrixSync>(f.store, f.fx.prefs, secrets, f.fx.clock);
        sync->pushDelay = std::chrono::milliseconds(30);
        sync->clientWait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        sync->clientTimeout = std::chrono::milliseconds(300);
        f.ctx.tovrix = sync.get();
        wait(sync->load());
    }
    ~TovrixFixture() {
        f.nav->popAll();
        settle();
        sync->dispose();
    }
    // Linked and tested through the engine, as an earlier visit of the link screen left it.
    void connect() {
        wait(sync->saveConnection(fake.token, fake.baseUrl()));
        wait(sync->testConnection());
        fake.requests.clear();
    }
    template <class T>
    T* open(T* screen) {
        f.nav->push(screen);
        settle();
        return screen;
    }
    // The text of the named label, as read (without direction marks).
    static QString text(QWidget* root, const char* name) {
        auto* l = root->findChild<QLabel*>(QLatin1String(name));
        return l ? withoutBidiMarks(l->text()) : QStringLiteral("<none>");
    }
    // The platform answers over a real socket: wait for the message the action ends with.
    bool toastSays(const QString& message) {
        return QTest::qWaitFor([&] { return f.toastText() == message; }, 5000);
    }
    bool toastIsError() const {
        auto labels = f.nav->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return !labels.isEmpty() && labels.back()->property("error").toBool();
    }

    CounterFixture f;
    FakeTovrix fake;
    MemorySecureStorage secrets;
    std::unique_ptr<TovrixSync> sync;
};

}  // namespace zv::test
