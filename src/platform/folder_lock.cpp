/*
 * Keeps one program to a data folder and lets a second start reach the first. The start that gets
 * the lock from take() may open ShowRequests, while one that finds the folder held can call
 * askToShow(). Both sides derive the same socket name from the folder, and one line goes each way:
 * "show", then "shown".
 */
#include "platform/folder_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>

#include "platform/log.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace zv {

FolderLock::Result FolderLock::take(const QString& folder) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    Result result;
#ifdef Q_OS_WIN
    HANDLE file =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result.outcome = error == ERROR_SHARING_VIOLATION ? Outcome::Held : Outcome::Unusable;
        result.error = qt_error_string(int(error));
        return result;
    }
    // The open above shares the file with everyone, so it is this lock on one byte at offset 0
    // that tells a second program the folder is held.
    OVERLAPPED at{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        result.outcome = error == ERROR_LOCK_VIOLATION ? Outcome::Held : Outcome::Unusable;
        result.error = qt_error_string(int(error));
        return result;
    }
    result.lock.reset(new FolderLock(reinterpret_cast<std::intptr_t>(file)));
#else
    // Close-on-exec: a program this one starts must not keep the folder locked after it ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.error = qt_error_string(errno);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        result.outcome = error == EWOULDBLOCK ? Outcome::Held : Outcome::Unusable;
        result.error = qt_error_string(error);
        return result;
    }
    result.lock.reset(new FolderLock(fd));
#endif
    result.outcome = Outcome::Taken;
    return result;
}

FolderLock::~FolderLock() {
#ifdef Q_OS_WIN
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
    ::close(int(handle_));
#endif
}

QString showServerName(const QString& folder) {
    // Resolves links and "..", so two spellings of one folder give one name. It is empty for a
    // folder that does not exist; the cleaned absolute path is used then.
    QString path = QDir(folder).canonicalPath();
    if (path.isEmpty()) path = QDir::cleanPath(QDir(folder).absolutePath());
#ifdef Q_OS_WIN
    // Windows paths ignore case by default, so "C:/Shop" and "c:/shop" must hash alike.
    path = path.toLower();
#endif
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("zarvela-") + QString::fromLatin1(hash.left(32));
}

ShowRequests::ShowRequests(const QString& folder, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = showServerName(folder);
    // On Unix a leftover socket file would make listen() fail. Removing a live one would cut off
    // its owner, hence the need to hold the lock first.
    QLocalServer::removeServer(name);
    if (!server_->listen(name))
        qCWarning(logPlatform) << "cannot listen for a second start:" << server_->errorString();
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Part of a line waits for the next readyRead; more than 64 bytes without a line
                // end drop the connection.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64) socket->abort();
                    return;
                }
                if (socket->readLine().trimmed() == "show") {
                    emit showAsked();
                    socket->write("shown\n");
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

ShowRequests::~ShowRequests() = default;

bool ShowRequests::listening() const {
    return server_->isListening();
}

bool askToShow(const QString& folder, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    // One budget for all the waits: with 5000 ms, a connect that took 1200 leaves 3800. It stops
    // at 0 because Qt's waits take -1 as no limit.
    const auto left = [&] { return int(std::max<qint64>(0, timeoutMs - waited.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(showServerName(folder));
    if (!socket.waitForConnected(left())) return false;
    socket.write("show\n");
    // waitForBytesWritten() also gives false when nothing was left to send, so only bytes still
    // waiting count as a failure.
    if (!socket.waitForBytesWritten(left()) && socket.bytesToWrite() > 0) return false;
    while (!socket.canReadLine() && left() > 0)
        if (!socket.waitForReadyRead(left())) break;
    return socket.canReadLine() && socket.readLine().trimmed() == "shown";
}

}  // namespace zv
