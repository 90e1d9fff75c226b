/*
 * Checks that a folder has one holder at a time, and that a request to show reaches the program
 * serving that same folder. The lock test holds results in scopes, since the lock lives as long as
 * its result. The request test runs client and server in one process: the client asks from a
 * second thread while the test thread runs the event loop that answers. Both tests use two sibling
 * folders, so a lock or a server name shared between folders would show.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <future>

#include "platform/folder_lock.h"

namespace zv {
namespace {

TEST(FolderLock, OneHolderForEachFolderUntilItLetsGo) {
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("shop")), other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(shop));
    ASSERT_TRUE(QDir().mkpath(other));
    {
        FolderLock::Result first = FolderLock::take(shop);
        ASSERT_EQ(first.outcome, FolderLock::Outcome::Taken);
        // Even the process that holds the lock gets Held for a second take. This result is a
        // temporary, gone at the end of the statement, and its going must not free the first
        // holder's lock.
        EXPECT_EQ(FolderLock::take(shop).outcome, FolderLock::Outcome::Held);
        // The same folder by another spelling of its path is the same folder.
        EXPECT_EQ(FolderLock::take(dir.path() + QStringLiteral("/other/../shop/")).outcome,
                  FolderLock::Outcome::Held);
        EXPECT_EQ(FolderLock::take(other).outcome, FolderLock::Outcome::Taken);
    }
    EXPECT_EQ(FolderLock::take(shop).outcome, FolderLock::Outcome::Taken);
    // A folder where the lock cannot be made is unusable, with the system's reason.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A directory stands where the lock file would go, so opening it for writing fails even for
    // root. The same call creates the blocked folder itself.
    ASSERT_TRUE(QDir().mkpath(QDir(blocked).filePath(QString::fromLatin1(FolderLock::kFileName))));
    const FolderLock::Result unusable = FolderLock::take(blocked);
    EXPECT_EQ(unusable.outcome, FolderLock::Outcome::Unusable);
    EXPECT_FALSE(unusable.error.isEmpty());
    EXPECT_EQ(FolderLock::take(dir.filePath(QStringLiteral("missing"))).outcome,
              FolderLock::Outcome::Unusable);
}

// A socket file left behind as a killed program leaves it: bound, never unlinked.
void leaveStaleSocket(const QString& name) {
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the array is copied, so the zero from the initialisation still ends a
    // path that was cut short.
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // Closing the descriptor leaves the name on the disk. A path cut short above would be bound
    // under another name and fail here.
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(path)));
}

// Asks from another thread, as a second program would, while this thread's loop answers.
bool askedFromElsewhere(const QString& folder) {
    auto asked = std::async(std::launch::async, [folder] { return askToShow(folder, 3000); });
    // Calling get() straight away would block the thread whose loop has to answer, so short waits
    // alternate with event processing.
    while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return asked.get();
}

TEST(ShowRequests, ReachTheProgramOfTheirOwnFolderOnlyEvenOverAStaleSocket) {
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> before;
    } const cases[] = {
        {"first start", [](const QString&) {}},
        {"after a kill", [](const QString& folder) { leaveStaleSocket(showServerName(folder)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString shop = dir.filePath(QStringLiteral("shop")),
                      other = dir.filePath(QStringLiteral("other"));
        ASSERT_TRUE(QDir().mkpath(shop));
        ASSERT_TRUE(QDir().mkpath(other));
        ASSERT_NE(showServerName(shop), showServerName(other));
        // This has to run before the server is constructed, so that listening meets the socket
        // file already in place.
        c.before(shop);
        ShowRequests requests(shop);
        ASSERT_TRUE(requests.listening());
        int shown = 0;
        QObject::connect(&requests, &ShowRequests::showAsked, [&shown] { ++shown; });
        EXPECT_TRUE(askedFromElsewhere(shop));
        EXPECT_EQ(shown, 1);
        // Nothing serves the other folder, so asking there fails and the count stays at 1.
        EXPECT_FALSE(askedFromElsewhere(other));
        EXPECT_EQ(shown, 1);
    }
}

}  // namespace
}  // namespace zv
