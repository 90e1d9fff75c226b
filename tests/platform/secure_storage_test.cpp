#include <gtest/gtest.h>

#include "platform/secure_storage.h"
#include "support/wait.h"

using namespace zv;

// Without a secret service on the session bus every step reports failure, at once, and nothing
// falls back to a plain file.
TEST(QtSecureStorageTest, NoSecretServiceIsAnOrdinaryFailure) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvela-test-bus");
    QtSecureStorage storage(QStringLiteral("zarvela-test"));
    EXPECT_FALSE(zv::test::wait(storage.write("k", "secret")).ok);
    EXPECT_FALSE(zv::test::wait(storage.read("k")).ok);
    EXPECT_FALSE(zv::test::wait(storage.remove("k")).ok);
    if (saved.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
