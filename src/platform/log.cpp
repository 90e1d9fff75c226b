/*
 * Writes Qt's messages to a size-limited file and passes them on to the handler that was there
 * before. handler() filters and formats a message, and State::write() appends it under the mutex,
 * rotating the files first when the line would not fit. `current` leads the free handler function
 * to the open log, so it serves one log at a time. The crash path sees only the descriptor in
 * crashFd, which opening, rotating and closing keep up to date.
 */
#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <atomic>
#include <csignal>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(logPlatform, "zarvela.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(logData, "zarvela.data", QtInfoMsg)
Q_LOGGING_CATEGORY(logUi, "zarvela.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(logPrint, "zarvela.print", QtInfoMsg)
Q_LOGGING_CATEGORY(logScreens, "zarvela.screens", QtInfoMsg)
Q_LOGGING_CATEGORY(logApp, "zarvela.app", QtInfoMsg)

namespace zv {

namespace {
// Read by the crash handler, which may use nothing but write().
std::atomic<int> crashFd{-1};
}  // namespace

struct LogFile::State {
    QString folder;
    qint64 maxBytes = 0;
    int files = 0;
    std::mutex mutex;
    int fd = -1;
    qint64 size = 0;
    bool catching = false;
    QtMessageHandler previous = nullptr;

    QString name(int i) const {
        return QDir(folder).filePath(i == 0 ? QStringLiteral("zarvela.log")
                                            : QStringLiteral("zarvela.%1.log").arg(i));
    }
    bool openCurrent() {
#ifdef Q_OS_UNIX
        fd = ::open(QFile::encodeName(name(0)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        struct stat st {};
        // The file is continued across runs, so the count starts from what it already holds.
        size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
        if (catching) crashFd.store(fd);
        return true;
#else
        return false;
#endif
    }
    void rotate() {
#ifdef Q_OS_UNIX
        // Withdrawn before the close, so a crash during the rotation does not write to a closed or
        // reused descriptor; openCurrent() publishes the new one.
        crashFd.store(-1);
        ::close(fd);
        fd = -1;
        QFile::remove(name(files - 1));
        // Oldest first, because QFile::rename() does not overwrite. With 3 files, ".2" was removed
        // above, ".1" becomes ".2" and "zarvela.log" becomes ".1"; with 1 file the remove has
        // already cleared the log and the loop does nothing.
        for (int i = files - 2; i >= 0; --i) QFile::rename(name(i), name(i + 1));
        openCurrent();
#endif
    }
    void write(const QByteArray& line) {
#ifdef Q_OS_UNIX
        std::lock_guard lock(mutex);
        if (fd < 0) return;
        // With 524288 bytes allowed and 524200 used, a line of 100 rotates first. An empty file
        // takes a line of any length, as rotating would not make more room.
        if (size > 0 && size + line.size() > maxBytes) rotate();
        if (fd < 0) return;
        const char* p = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, std::size_t(left));
            // A signal can interrupt the call and a write can be partial: the loop goes on from
            // where it stopped. Another error drops the rest of the line.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            p += n;
            left -= n;
            size += n;
        }
#else
        Q_UNUSED(line);
#endif
    }
};

namespace {
std::atomic<LogFile::State*> current{nullptr};

const char* levelName(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "debug";
        case QtInfoMsg:
            return "info";
        case QtWarningMsg:
            return "warning";
        case QtCriticalMsg:
            return "critical";
        case QtFatalMsg:
            return "fatal";
    }
    return "?";
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogFile::State* s = current.load();
    // Debug output stays on the console; info only from this program's own categories.
    const bool ours = context.category && qstrncmp(context.category, "zarvela.", 8) == 0;
    if (s && type != QtDebugMsg && (type != QtInfoMsg || ours)) {
        QString text = message;
        text.replace(u'\n', QStringLiteral(" / "));
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                                levelName(type) + ' ' + (context.category ? context.category : "default") +
                                ": " + text.toUtf8() + '\n';
        s->write(line);
    }
    if (s && s->previous) s->previous(type, context, message);
}

#ifdef Q_OS_UNIX
void crashed(int sig) {
    const int fd = crashFd.load();
    if (fd >= 0) {
        char line[64] = "crash: the program ended on signal ";
        std::size_t n = sizeof("crash: the program ended on signal ") - 1;
        // Digits are made by hand, as the usual formatting functions are not allowed in a signal
        // handler. 10 gives 0 and then 1, so they are copied backwards.
        char digits[8];
        int d = 0;
        for (int v = sig; v > 0 && d < 8; v /= 10) digits[d++] = char('0' + v % 10);
        while (d > 0 && n < sizeof(line) - 2) line[n++] = digits[--d];
        line[n++] = '\n';
        [[maybe_unused]] const ssize_t w = ::write(fd, line, n);
    }
    // SA_RESETHAND put the default action back: the signal ends the program as it would have.
    ::raise(sig);
}
#endif
}  // namespace

std::unique_ptr<LogFile> LogFile::open(const QString& folder, qint64 maxBytes, int files) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return nullptr;
    auto state = std::make_unique<State>();
    state->folder = folder;
    state->maxBytes = std::max<qint64>(maxBytes, 1024);
    // With 0, rotate() would remove "zarvela.-1.log" and reopen the same full file.
    state->files = std::max(files, 1);
    if (!state->openCurrent()) return nullptr;
    return std::unique_ptr<LogFile>(new LogFile(std::move(state)));
}

LogFile::LogFile(std::unique_ptr<State> state) : state_(std::move(state)) {
    current.store(state_.get());
    state_->previous = qInstallMessageHandler(handler);
}

LogFile::~LogFile() {
    // New messages go back to the previous handler first; the lock below then waits for a line
    // still being written before the file is closed.
    qInstallMessageHandler(state_->previous);
    current.store(nullptr);
    crashFd.store(-1);
    std::lock_guard lock(state_->mutex);
#ifdef Q_OS_UNIX
    if (state_->fd >= 0) ::close(state_->fd);
#endif
}

QString LogFile::path() const {
    return state_->name(0);
}

void LogFile::catchCrashes() {
#ifdef Q_OS_UNIX
    {
        std::lock_guard lock(state_->mutex);
        state_->catching = true;
        // Under the mutex, since a rotation in another thread could otherwise close this
        // descriptor between reading and publishing it.
        crashFd.store(state_->fd);
    }
    struct sigaction sa {};
    sa.sa_handler = crashed;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(sig, &sa, nullptr);
#endif
}

}  // namespace zv
