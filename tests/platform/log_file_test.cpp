/*
 * Checks what the log file takes in, how it turns over, and what it holds after a crash. An open
 * log catches Qt's messages for the whole process until its object is destroyed, so the tests log
 * inside a scope and read the file after it. The crash test logs in a forked child and reads the
 * file from the parent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "platform/log.h"

using namespace zv;

namespace {
// A file that cannot be opened reads as empty text, so a check that something is absent proves
// nothing unless another shows the file was read.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST(LogFile, KeepsWarningsAndItsOwnInfoButNoDebugOutput) {
    QTemporaryDir dir;
    {
        auto log = LogFile::open(dir.path());
        ASSERT_TRUE(log);
        qCWarning(logData) << "a warning of the data layer";
        qCInfo(logScreens) << "an info of the screens";
        qCDebug(logData) << "a debug line of ours";
        qDebug() << "a debug line of Qt's";
        qInfo() << "an info of the default category";
        // The line break inside the message is stored as " / ", so one message stays one line.
        qCritical() << "a critical line\nover two lines";
    }
    const QString text = readAll(QDir(dir.path()).filePath("zarvela.log"));
    EXPECT_TRUE(text.contains(" warning zarvela.data: a warning of the data layer\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" info zarvela.screens: an info of the screens\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" critical default: a critical line / over two lines\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("debug line"));
    EXPECT_FALSE(text.contains("an info of the default category"));
    // Three of the six messages are kept: the warning, the info of the screens and the critical
    // one.
    EXPECT_EQ(text.count(u'\n'), 3);
    // Only the user may read it, like the data files beside it.
    const auto perms = QFile::permissions(QDir(dir.path()).filePath("zarvela.log"));
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

TEST(LogFile, TurnsOverIntoABoundedNumberOfFiles) {
    QTemporaryDir dir;
    const QString line(100, u'x');
    {
        // 200 lines of over 100 bytes make more than 20000 bytes, while three files of 2048 hold
        // at most 6144, so the oldest lines must be dropped. The count of three includes the
        // current file.
        auto log = LogFile::open(dir.path(), 2048, 3);
        ASSERT_TRUE(log);
        for (int i = 0; i < 200; ++i) qCWarning(logData).noquote() << i << line;
    }
    const QDir d(dir.path());
    EXPECT_EQ(d.entryList({"zarvela*.log"}, QDir::Files, QDir::Name),
              (QStringList{"zarvela.1.log", "zarvela.2.log", "zarvela.log"}));
    for (const QString& f : d.entryList({"zarvela*.log"}, QDir::Files))
        EXPECT_LE(QFileInfo(d.filePath(f)).size(), 2048) << f.toStdString();
    // The newest lines are in the current file, the ones before it in the first older one.
    EXPECT_TRUE(readAll(d.filePath("zarvela.log")).contains("199 xxx"));
    const QString older = readAll(d.filePath("zarvela.1.log"));
    // Without this check a missing older file would pass the next one.
    EXPECT_FALSE(older.isEmpty());
    EXPECT_FALSE(older.contains("199 xxx"));
}

TEST(LogFile, AClosedLogGivesTheConsoleBackAndAReopenedOneAppends) {
    QTemporaryDir dir;
    {
        auto log = LogFile::open(dir.path());
        qCWarning(logData) << "first run";
    }
    qCWarning(logData) << "while no log is open";
    {
        auto log = LogFile::open(dir.path());
        qCWarning(logData) << "second run";
    }
    const QString text = readAll(QDir(dir.path()).filePath("zarvela.log"));
    EXPECT_TRUE(text.contains("first run"));
    EXPECT_TRUE(text.contains("second run"));
    EXPECT_FALSE(text.contains("while no log is open"));
}

TEST(LogFile, AFolderThatCannotHoldALogGivesNone) {
    QTemporaryDir dir;
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file stands where the folder is expected, so no log can be created beneath it.
    EXPECT_FALSE(LogFile::open(dir.filePath("plain")));
    EXPECT_FALSE(LogFile::open(QString()));
}

class LogFileCrash : public ::testing::TestWithParam<int> {};

TEST_P(LogFileCrash, LeavesItsLastWordsAndStillEndsOnTheSignal) {
    // Forked, not started again: the child writes into this test's own folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    const int sig = GetParam();
    // KilledBySignal holds only if the child dies of the signal itself; a handler that wrote its
    // line and then exited normally would fail here. The log's destructor does not run on that
    // path, so the warning must have reached the file without it.
    EXPECT_EXIT(
        {
            auto log = LogFile::open(dir.path());
            log->catchCrashes();
            qCWarning(logData) << "before the crash";
            std::raise(sig);
        },
        ::testing::KilledBySignal(sig), "");
    const QString text = readAll(QDir(dir.path()).filePath("zarvela.log"));
    EXPECT_TRUE(text.contains("before the crash")) << text.toStdString();
    // The crash line must be the last one, with nothing written after it.
    EXPECT_TRUE(text.endsWith(QStringLiteral("crash: the program ended on signal %1\n").arg(sig)))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, LogFileCrash, ::testing::Values(SIGSEGV, SIGABRT, SIGFPE));
