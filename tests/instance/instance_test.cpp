// The program started on a data folder that another running program has, or on one it cannot
// write: the real program (zarvela with data/app.so), started offscreen on XDG_DATA_HOME, beside a
// running shop that this test program starts as a child of its own (`--child`): the application
// over the folder, selling all the time, its window minimised.
//
//   instance_tests --child FOLDER STOPFILE   (started by the tests below)

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "app/startup.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/folder_lock.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "support/wait.h"

namespace zv {
namespace {

const QString kAlreadyOpen = QStringLiteral("البرنامج مفتوح بالفعل");

bool stored(const QFuture<bool>& f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return f.resultCount() > 0 && f.result();
}

// The running shop: sells one phone after another, sale n for n pounds, and says so once each is
// stored; says "forward" once its minimised window has been brought forward; ends normally once
// STOPFILE exists.
int child(const QString& folder, const QString& stopFile) {
    QWidget host;
    host.resize(900, 600);
    auto app = std::make_unique<Application>(std::make_unique<MemorySecureStorage>());
    if (!test::wait(app->start(&host, {QString(), folder}))) {
        std::printf("no start\n");
        return 2;
    }
    AppStore& store = *app->store();
    if (inside(store).products.empty()) {
        store.finishSetup(QStringLiteral("مدير"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                          QStringLiteral("phones"));
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p");
        p->name = QStringLiteral("هاتف");
        p->stock = 1e9;
        inside(store).products.push_back(p);
        inside(store).commit();
    }
    qint64 n = 0;
    for (const auto& inv : inside(store).invoices) n = std::max<qint64>(n, std::llround(inv->paid));
    host.show();
    host.showMinimized();
    QCoreApplication::processEvents();
    std::printf("ready %lld\n", static_cast<long long>(n));
    std::fflush(stdout);
    bool forward = false;
    const auto product = inside(store).products.front();
    while (!QFile::exists(stopFile)) {
        ++n;
        std::vector<Line> lines{Line(product->id, product->name, 1, double(n), 0)};
        if (!store.saveSale(lines, double(n)) || !stored(store.lastSave())) {
            std::printf("failed %lld\n", static_cast<long long>(n));
            return 3;
        }
        std::printf("stored %lld\n", static_cast<long long>(n));
        if (!forward && !host.isMinimized()) {
            forward = true;
            std::printf("forward\n");
        }
        std::fflush(stdout);
    }
    app.reset();
    std::printf("ended\n");
    std::fflush(stdout);
    return 0;
}

// The shop as its next start reads it.
std::set<qint64> salesIn(const QString& folder) {
    SystemClock clock;
    FilePreferences prefs(folder);
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    test::wait(store.load());
    std::set<qint64> out;
    for (const auto& inv : inside(store).invoices) out.insert(std::llround(inv->paid));
    return out;
}

std::set<qint64> oneTo(qint64 n) {
    std::set<qint64> out;
    for (qint64 i = 1; i <= n; ++i) out.insert(i);
    return out;
}

// A running shop over `folder`, as a child process.
class Shop {
  public:
    Shop(const QString& folder, const QString& stopFile) {
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--child"), folder, stopFile});
    }
    ~Shop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits until the child has said `word` (a line starting with it); false when it ended first.
    bool waitFor(const QByteArray& word, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (saidWord(word)) return true;
            if (process_.state() == QProcess::NotRunning) return saidWord(word);
            process_.waitForReadyRead(20);
        }
        return false;
    }
    qint64 lastStored() {
        saidWord("stored");
        qint64 last = 0;
        for (const QByteArray& line : out_.split('\n'))
            if (line.startsWith("stored ")) last = line.mid(7).toLongLong();
        return last;
    }
    qint64 storedCount() {
        saidWord("stored");
        return out_.count("stored ");
    }
    QByteArray said() {
        saidWord("");
        return out_;
    }
    QProcess& process() { return process_; }

  private:
    bool saidWord(const QByteArray& word) {
        out_ += process_.readAllStandardOutput();
        return out_.startsWith(word) || out_.contains("\n" + word);
    }
    QProcess process_;
    QByteArray out_;
};

struct ProgramRun {
    bool ended = false;
    int exitCode = -1;
    qint64 ms = 0;
    QString errors;
};

// The real program, with its data in DATA/zarvela.
ProgramRun runProgram(const QString& dataHome, int waitMs = 30000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(ZV_PROGRAM), {});
    ProgramRun run;
    run.ended = p.waitForFinished(waitMs);
    run.ms = t.elapsed();
    if (!run.ended) {
        p.kill();
        p.waitForFinished();
    } else {
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}

int startsLogged(const QString& folder) {
    QFile log(QDir(folder).filePath(QStringLiteral("zarvela.log")));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return int(log.readAll().count("starting"));
}

TEST(SecondStart, BringsTheOpenWindowForwardAndEndsWhileTheFirstKeepsAllItsSales) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("zarvela"));
    const QString stopFile = dir.filePath(QStringLiteral("stop"));
    Shop first(folder, stopFile);
    ASSERT_TRUE(first.waitFor("stored")) << first.said().constData();

    const ProgramRun second = runProgram(dir.path());
    ASSERT_TRUE(second.ended) << "the second start did not end: " << qPrintable(second.errors);
    EXPECT_EQ(second.exitCode, 0) << qPrintable(second.errors);
    EXPECT_LT(second.ms, 20000);
    EXPECT_FALSE(second.errors.contains(kAlreadyOpen));
    EXPECT_TRUE(first.waitFor("forward", 10000)) << "the open window was not brought forward";

    // The first goes on selling after the second start, and ends normally.
    const qint64 before = first.storedCount();
    ASSERT_TRUE(first.waitFor("stored", 10000));
    while (first.storedCount() < before + 20 && first.process().state() == QProcess::Running)
        first.process().waitForReadyRead(20);
    QFile(stopFile).open(QIODevice::WriteOnly);
    ASSERT_TRUE(first.waitFor("ended")) << first.said().constData();
    first.process().waitForFinished();
    EXPECT_EQ(first.process().exitCode(), 0);
    const qint64 last = first.lastStored();
    EXPECT_GE(last, before + 20) << first.said().constData();

    EXPECT_EQ(salesIn(folder), oneTo(last));
    // The second start wrote nothing, not even a line in the log.
    EXPECT_EQ(startsLogged(folder), 1);
}

TEST(SecondStart, FindsTheProgramThatTookTheFolderAfterAKill) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("zarvela"));
    const QString stopFile = dir.filePath(QStringLiteral("stop"));
    qint64 killedAt = 0;
    {
        // Killed while selling: its lock and its socket are left as the kill left them.
        Shop killed(folder, stopFile);
        ASSERT_TRUE(killed.waitFor("stored")) << killed.said().constData();
        ::kill(pid_t(killed.process().processId()), SIGKILL);
        killed.process().waitForFinished();
        killedAt = killed.lastStored();
    }
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(FolderLock::kFileName))));
    Shop next(folder, stopFile);
    ASSERT_TRUE(next.waitFor("stored"))
        << "the folder stayed locked after the kill: " << next.said().constData();

    const ProgramRun second = runProgram(dir.path());
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.exitCode, 0) << qPrintable(second.errors);
    EXPECT_TRUE(next.waitFor("forward", 10000)) << "the socket the killed program left was in the way";

    QFile(stopFile).open(QIODevice::WriteOnly);
    ASSERT_TRUE(next.waitFor("ended")) << next.said().constData();
    next.process().waitForFinished();
    const std::set<qint64> sales = salesIn(folder);
    EXPECT_EQ(sales, oneTo(next.lastStored()));
    EXPECT_GE(qint64(sales.size()), killedAt);
}

struct FileState {
    qint64 size;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};
std::map<QString, FileState> filesOf(const QString& folder) {
    std::map<QString, FileState> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        out[f.fileName()] = {f.size(), f.lastModified()};
    return out;
}

TEST(SecondStart, SaysTheProgramIsOpenWhenItCannotReachItAndTouchesNothing) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("zarvela"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // A shop, with a temporary file that its running program would be writing.
        FilePreferences prefs(folder);
        prefs.setString(QString::fromLatin1(AppStore::kDocumentKey), QStringLiteral("{}"));
        ASSERT_TRUE(prefs.flush());
    }
    QFile temporary(QDir(folder).filePath(QStringLiteral("zarvela_db_v1.pref.tmp1")));
    ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
    temporary.write("half a document");
    temporary.close();
    // The folder is held, but nobody answers on its socket.
    FolderLock::Result held = FolderLock::take(folder);
    ASSERT_EQ(held.outcome, FolderLock::Outcome::Taken);
    const auto before = filesOf(folder);

    const ProgramRun second = runProgram(dir.path());
    ASSERT_TRUE(second.ended) << "the second start did not end";
    EXPECT_NE(second.exitCode, 0);
    EXPECT_LT(second.ms, 20000);
    EXPECT_TRUE(second.errors.contains(kAlreadyOpen)) << qPrintable(second.errors);
    EXPECT_EQ(filesOf(folder), before);
}

TEST(UnusableFolder, SaysWhichFolderAndEndsWithAFailure) {
    struct Case {
        const char* name;
        // Makes the data home and says where the program's folder will be.
        std::function<QString(const QString& dir)> make;
    };
    const Case cases[] = {
        // A regular file where a folder should be: no folder can be made below it, even by root.
        {"a file in the way",
         [](const QString& dir) {
             QFile f(dir + QStringLiteral("/home"));
             f.open(QIODevice::WriteOnly);
             return dir + QStringLiteral("/home");
         }},
        // The folder is there, but the lock's file cannot be opened for writing.
        {"nothing can be written",
         [](const QString& dir) {
             QDir().mkpath(dir + QStringLiteral("/home/zarvela/") +
                           QString::fromLatin1(FolderLock::kFileName));
             return dir + QStringLiteral("/home");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString home = c.make(dir.path());
        const ProgramRun run = runProgram(home);
        ASSERT_TRUE(run.ended) << "the program did not end";
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_LT(run.ms, 20000);
        EXPECT_TRUE(run.errors.contains(home + QStringLiteral("/zarvela"))) << qPrintable(run.errors);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("فولدر البيانات"))) << qPrintable(run.errors);
    }
}

}  // namespace
}  // namespace zv

int main(int argc, char** argv) {
    setenv("TZ", "Africa/Cairo", 1);
    tzset();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zarvela-tests"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child")) return zv::child(args[2], args[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
