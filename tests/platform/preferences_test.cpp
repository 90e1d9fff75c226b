#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/preferences.h"
#include "support/small_disk.h"

using namespace zv;

TEST(FilePreferences, WritesReadBackAndLatestValueWins) {
    QTemporaryDir dir;
    {
        FilePreferences prefs(dir.filePath("p"));
        for (int i = 0; i < 50; ++i) prefs.setString("zarvela_db_v1", QString::number(i));
        EXPECT_EQ(prefs.getString("zarvela_db_v1"), QString("49"));  // pending value is visible
        EXPECT_TRUE(prefs.flush());
    }
    FilePreferences again(dir.filePath("p"));
    EXPECT_EQ(again.getString("zarvela_db_v1"), QString("49"));
    EXPECT_EQ(again.getString("missing"), std::nullopt);
    EXPECT_EQ(again.keys(), QStringList{"zarvela_db_v1"});
}

TEST(FilePreferences, FolderAndFilesAreForTheUserOnly) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    prefs.setString("k", "v");
    ASSERT_TRUE(prefs.flush());
    const auto others = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                        QFile::ExeGroup | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(dir.filePath("p")) & others);
    const auto perms = QFile::permissions(prefs.fileFor("k"));
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

TEST(FilePreferences, KeysCannotEscapeTheFolder) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    prefs.setString("../../evil", "x");
    ASSERT_TRUE(prefs.flush());
    EXPECT_FALSE(QFile::exists(dir.filePath("evil.pref")));
    EXPECT_EQ(prefs.getString("../../evil"), QString("x"));
    EXPECT_EQ(prefs.keys(), QStringList{"../../evil"});
}

TEST(FilePreferences, FailedWriteIsReportedNotSuccess) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    // A folder standing where the file must go makes the replacement fail, even for root.
    ASSERT_TRUE(QDir().mkpath(prefs.fileFor("k") + "/blocker"));
    auto future = prefs.setString("k", "v");
    EXPECT_FALSE(prefs.flush());
    future.waitForFinished();
    EXPECT_FALSE(future.result());
    ASSERT_TRUE(QDir(prefs.fileFor("k")).removeRecursively());
    auto retry = prefs.setString("k", "v2");
    EXPECT_TRUE(prefs.flush());
    EXPECT_TRUE(retry.result());
    EXPECT_EQ(prefs.getString("k"), QString("v2"));
}

// A reader polling the file while large documents are replaced never sees a torn one.
TEST(FilePreferences, ReaderNeverSeesATornDocument) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    const QString a(200000, u'a'), b(300000, u'b');
    prefs.setString("doc", a);
    ASSERT_TRUE(prefs.flush());
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    const QString path = prefs.fileFor("doc");
    std::thread reader([&] {
        while (!done) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray got = f.readAll();
            ++reads;
            if (got != a.toUtf8() && got != b.toUtf8()) ++torn;
        }
    });
    for (int i = 0; i < 40; ++i) {
        prefs.setString("doc", i % 2 ? a : b);
        prefs.flush();
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

TEST(FilePreferences, TextAndUtf8AreOneValue) {
    QTemporaryDir dir;
    const QByteArray utf8 = QString("محل النور").toUtf8();
    {
        FilePreferences prefs(dir.filePath("p"));
        prefs.setUtf8("a", utf8);
        prefs.setString("b", "زرفيلا");
        EXPECT_EQ(prefs.getString("a"), QString("محل النور"));  // still pending
        EXPECT_EQ(prefs.getUtf8("b"), QString("زرفيلا").toUtf8());
        ASSERT_TRUE(prefs.flush());
    }
    FilePreferences again(dir.filePath("p"));
    EXPECT_EQ(again.getUtf8("a"), utf8);
    EXPECT_EQ(again.getString("b"), QString("زرفيلا"));
    EXPECT_EQ(again.getUtf8("missing"), std::nullopt);
}

// `has` answers as getUtf8 does, for a value still queued, one on the disk and one taken away.
TEST(FilePreferences, HasAnswersAsReadingWould) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    const auto same = [&](const QString& key, bool expected) {
        EXPECT_EQ(prefs.has(key), expected) << qPrintable(key);
        EXPECT_EQ(prefs.getUtf8(key).has_value(), expected) << qPrintable(key);
    };
    same("doc", false);
    prefs.setUtf8("doc", "{}");
    same("doc", true);  // queued
    ASSERT_TRUE(prefs.flush());
    same("doc", true);
    prefs.remove("doc");
    same("doc", false);  // its removal queued
    ASSERT_TRUE(prefs.flush());
    same("doc", false);
    prefs.setString("empty", "");
    ASSERT_TRUE(prefs.flush());
    same("empty", true);
    // Something that cannot be read where the file goes.
    ASSERT_TRUE(QDir().mkpath(prefs.fileFor("blocked")));
    same("blocked", false);
}

TEST(FilePreferences, AValueOnItsWayToDiskIsAlwaysReadBack) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    // Each read races the writer thread taking the value out of its queue.
    for (int i = 0; i < 300; ++i) {
        prefs.setString("k", QString::number(i));
        ASSERT_EQ(prefs.getString("k"), QString::number(i)) << i;
    }
}

namespace {
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}
}  // namespace

// A full disk: the write fails, the old file stays as it was, and the next write of the key, once
// there is room again, goes through. Small values fail only when the written bytes are flushed.
TEST(FilePreferences, AWriteOnAFullDiskFailsAndKeepsTheOldFile) {
    for (const qsizetype size : {qsizetype(2000), qsizetype(300000)}) {
        SCOPED_TRACE(size);
        test::SmallDisk disk(1024);
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        FilePreferences prefs(disk.path() + "/p");
        const QString file = prefs.fileFor("zarvela_db_v1");
        const QByteArray old(size, 'a'), next(size, 'b');
        prefs.setUtf8("zarvela_db_v1", old);
        ASSERT_TRUE(prefs.flush());

        disk.fill();
        QFuture<bool> written = prefs.setUtf8("zarvela_db_v1", next);
        written.waitForFinished();
        EXPECT_FALSE(written.result());
        EXPECT_FALSE(prefs.flush());
        EXPECT_EQ(fileBytes(file), old);
        EXPECT_EQ(QDir(disk.path() + "/p").entryList(QDir::Files), QStringList{"zarvela_db_v1.pref"});

        disk.release();
        written = prefs.setUtf8("zarvela_db_v1", next);
        written.waitForFinished();
        EXPECT_TRUE(written.result());
        EXPECT_EQ(fileBytes(file), next);
    }
}

// After a failed write the free space tells whether there was no room: nothing on a full disk, all of
// it again once the space is given back.
TEST(FilePreferences, TellsTheFreeSpaceWhereTheValuesLive) {
    test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    FilePreferences prefs(disk.path() + "/p");
    disk.fill();
    const std::optional<qint64> full = prefs.freeSpaceFor("zarvela_db_v1");
    ASSERT_TRUE(full);
    EXPECT_LT(*full, 8 * 1024);
    disk.release();
    const std::optional<qint64> empty = prefs.freeSpaceFor("zarvela_db_v1");
    ASSERT_TRUE(empty);
    EXPECT_GT(*empty, 900 * 1024);
    EXPECT_LE(*empty, 1024 * 1024);
}

namespace {
// `text` handed out in pieces of the given lengths, the last one taking the rest; after `stopAt`
// pieces it stops as a failed write does.
Utf8Pieces inPieces(QByteArray text, std::vector<qsizetype> lengths, int stopAt = -1) {
    return [text = std::move(text), lengths = std::move(lengths), stopAt](const auto& piece) {
        qsizetype at = 0;
        int n = 0;
        for (const qsizetype len : lengths) {
            if (n++ == stopAt) return false;
            if (!piece(QByteArrayView(text).sliced(at, len))) return false;
            at += len;
        }
        return piece(QByteArrayView(text).sliced(at));
    };
}
}  // namespace

// Pieces small and large, around the size the writer gathers before it writes, make one value.
TEST(FilePreferences, AValueGivenInPiecesIsStoredWhole) {
    QByteArray text;
    for (int i = 0; text.size() < 300000; ++i) text += QString("سطر %1,").arg(i).toUtf8();
    const std::pair<const char*, std::vector<qsizetype>> cases[] = {
        {"one piece", {}},
        {"many small ones", std::vector<qsizetype>(20000, 7)},
        {"small, then one larger than the gathering", {5, 0, 3, 100000, 1}},
        {"filling the gathering exactly", {65536, 65535, 2}},
    };
    for (const auto& [what, lengths] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        FilePreferences prefs(dir.filePath("p"));
        QFuture<bool> written = prefs.setUtf8Pieces("zarvela_db_v1", inPieces(text, lengths));
        EXPECT_EQ(prefs.getUtf8("zarvela_db_v1"), text);  // also while it is on its way
        written.waitForFinished();
        EXPECT_TRUE(written.result());
        EXPECT_EQ(fileBytes(prefs.fileFor("zarvela_db_v1")), text);
    }
}

// Pieces that stop half way are a failed write: the old file stays and no temporary one is left.
TEST(FilePreferences, PiecesThatStopLeaveTheOldFile) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    const QByteArray old(100000, 'a'), next(200000, 'b');
    prefs.setUtf8("zarvela_db_v1", old);
    ASSERT_TRUE(prefs.flush());
    for (const int stopAt : {0, 1, 2}) {
        SCOPED_TRACE(stopAt);
        QFuture<bool> written =
            prefs.setUtf8Pieces("zarvela_db_v1", inPieces(next, {70000, 70000, 10}, stopAt));
        written.waitForFinished();
        EXPECT_FALSE(written.result());
        EXPECT_FALSE(prefs.flush());
        EXPECT_EQ(fileBytes(prefs.fileFor("zarvela_db_v1")), old);
        EXPECT_EQ(QDir(dir.filePath("p")).entryList(QDir::Files), QStringList{"zarvela_db_v1.pref"});
    }
}

TEST(FilePreferences, ATemporaryFileLeftByAKillIsRemovedAtTheNextStart) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("p");
    {
        FilePreferences prefs(folder);
        prefs.setString("zarvela_db_v1", "kept");
        ASSERT_TRUE(prefs.flush());
    }
    QFile cut(folder + "/zarvela_db_v1.pref.tmp");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("{\"half");
    cut.close();

    FilePreferences again(folder);
    EXPECT_FALSE(QFile::exists(cut.fileName()));
    EXPECT_EQ(again.getString("zarvela_db_v1"), QString("kept"));
    EXPECT_EQ(again.keys(), QStringList{"zarvela_db_v1"});
}

// A journal is a file of its own beside its key's: replaced whole, appended to in order with the
// other writes, never created by an append, never among the keys, and its temporary file left by a
// kill is removed at the next start.
TEST(FilePreferences, AJournalIsReplacedAndAppendedInOrder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("p");
    {
        FilePreferences prefs(folder);
        EXPECT_TRUE(prefs.keepsJournals());
        QFuture<bool> first = prefs.appendJournal("zarvela_db_v1", "lost");
        first.waitForFinished();
        EXPECT_FALSE(first.result());
        EXPECT_EQ(prefs.getJournal("zarvela_db_v1"), std::nullopt);
        prefs.setString("zarvela_db_v1", "doc");
        prefs.replaceJournal("zarvela_db_v1", "H");
        for (int i = 0; i < 20; ++i) prefs.appendJournal("zarvela_db_v1", QByteArray::number(i % 10));
        prefs.replaceJournal("other", "x");
        ASSERT_TRUE(prefs.flush());
        EXPECT_EQ(prefs.getJournal("zarvela_db_v1"), QByteArray("H01234567890123456789"));
        EXPECT_EQ(prefs.keys(), QStringList{"zarvela_db_v1"});
    }
    QFile cut(folder + "/zarvela_db_v1.journal.tmp");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("half");
    cut.close();
    FilePreferences again(folder);
    EXPECT_FALSE(QFile::exists(cut.fileName()));
    EXPECT_EQ(again.getJournal("zarvela_db_v1"), QByteArray("H01234567890123456789"));
    EXPECT_EQ(again.getJournal("other"), QByteArray("x"));
}

// On a full disk an append fails and leaves the journal as it was, not with a part of the entry.
TEST(FilePreferences, AnAppendOnAFullDiskLeavesTheJournalWhole) {
    test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    FilePreferences prefs(disk.path() + "/p");
    prefs.replaceJournal("zarvela_db_v1", QByteArray(3000, 'h'));
    ASSERT_TRUE(prefs.flush());
    disk.fill();
    QFuture<bool> appended = prefs.appendJournal("zarvela_db_v1", QByteArray(200000, 'e'));
    appended.waitForFinished();
    EXPECT_FALSE(appended.result());
    EXPECT_EQ(prefs.getJournal("zarvela_db_v1"), QByteArray(3000, 'h'));
    disk.release();
    appended = prefs.appendJournal("zarvela_db_v1", "e");
    appended.waitForFinished();
    EXPECT_TRUE(appended.result());
    EXPECT_EQ(prefs.getJournal("zarvela_db_v1"), QByteArray(3000, 'h') + "e");
}

// A journal moves to another key only once that key holds a value, replacing its journal; a key
// without one moves as nothing, and either way no journal is left between the two names.
TEST(FilePreferences, AJournalMovesWithItsDocument) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    prefs.setString("zarvela_db_v1", "doc");
    prefs.replaceJournal("zarvela_db_v1", "HEAD+entries");
    const auto moved = [&](const QString& from, const QString& to) {
        QFuture<bool> f = prefs.moveJournal(from, to);
        f.waitForFinished();
        return f.result();
    };
    EXPECT_FALSE(moved("zarvela_db_v1", "aside"));  // no document there yet
    EXPECT_EQ(prefs.getJournal("zarvela_db_v1"), QByteArray("HEAD+entries"));

    prefs.setString("aside", "doc");
    prefs.replaceJournal("aside", "older");
    EXPECT_TRUE(moved("zarvela_db_v1", "aside"));
    EXPECT_EQ(prefs.getJournal("aside"), QByteArray("HEAD+entries"));
    EXPECT_EQ(prefs.getJournal("zarvela_db_v1"), std::nullopt);
    EXPECT_TRUE(moved("zarvela_db_v1", "aside"));
    EXPECT_EQ(prefs.getJournal("aside"), QByteArray("HEAD+entries"));
    EXPECT_EQ(QDir(prefs.folder()).entryList({"*.journal*"}, QDir::Files), QStringList{"aside.journal"});
    EXPECT_EQ(prefs.keys(), (QStringList{"aside", "zarvela_db_v1"}));
}

// An append told where the journal ends first cuts off what a failed append left after that end,
// and refuses a journal shorter than it; a journal kept aside alone never replaces another.
TEST(FilePreferences, AnAppendGoesAfterTheEndItsWriterKnows) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    const QString key = "zarvela_db_v1";
    const auto done = [](QFuture<bool> f) {
        f.waitForFinished();
        return f.result();
    };
    ASSERT_TRUE(done(prefs.replaceJournal(key, "HEAD")));
    EXPECT_TRUE(done(prefs.appendJournal(key, "a", 4)));
    EXPECT_TRUE(done(prefs.appendJournal(key, "half of b")));  // as if its end failed
    EXPECT_TRUE(done(prefs.appendJournal(key, "b", 5)));
    EXPECT_EQ(prefs.getJournal(key), QByteArray("HEADab"));
    EXPECT_FALSE(done(prefs.appendJournal(key, "c", 40)));
    EXPECT_EQ(prefs.getJournal(key), QByteArray("HEADab"));

    ASSERT_TRUE(done(prefs.replaceJournal("aside", "older")));
    EXPECT_FALSE(done(prefs.keepJournalAside(key, "aside")));
    EXPECT_EQ(prefs.getJournal("aside"), QByteArray("older"));
    EXPECT_TRUE(done(prefs.keepJournalAside(key, "aside2")));
    EXPECT_EQ(prefs.getJournal("aside2"), QByteArray("HEADab"));
    EXPECT_EQ(prefs.getJournal(key), std::nullopt);
    EXPECT_TRUE(prefs.keys().isEmpty());  // a journal alone is no key
}

namespace {
bool stored(QFuture<bool> f) {
    f.waitForFinished();
    return f.result();
}
}  // namespace

// A value staged beside its key's is synced there but read only once it is placed; one that a kill
// left staged never counted and is removed at the next start.
TEST(FilePreferences, AStagedValueCountsOnlyOncePlaced) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("p");
    {
        FilePreferences prefs(folder);
        EXPECT_FALSE(stored(prefs.placeStaged("zarvela_db_v1")));  // nothing staged
        prefs.setString("zarvela_db_v1", "old");
        ASSERT_TRUE(stored(prefs.stageUtf8Pieces(
            "zarvela_db_v1", [](const auto& piece) { return piece("ne") && piece("w"); })));
        EXPECT_EQ(prefs.getString("zarvela_db_v1"), QString("old"));
        EXPECT_EQ(prefs.keys(), QStringList{"zarvela_db_v1"});
        ASSERT_TRUE(stored(prefs.placeStaged("zarvela_db_v1")));
        EXPECT_EQ(prefs.getString("zarvela_db_v1"), QString("new"));
        ASSERT_TRUE(
            stored(prefs.stageUtf8Pieces("zarvela_db_v1", [](const auto& piece) { return piece("later"); })));
    }
    FilePreferences again(folder);
    EXPECT_FALSE(QFile::exists(again.stagedFileFor("zarvela_db_v1")));
    EXPECT_EQ(again.getString("zarvela_db_v1"), QString("new"));
}

// The document a placing replaces is let go of after the placing, a few megabytes at a time, and
// leaves nothing behind: neither its bytes beside the new document nor a name a kill would leave.
TEST(FilePreferences, ThePlacedDocumentLetsGoOfTheOldOne) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("p");
    const QString aside = folder + "/zarvela_db_v1.pref.old";
    {
        FilePreferences prefs(folder);
        const QByteArray large(5 << 20, 'x');  // over a step of the letting go
        ASSERT_TRUE(
            stored(prefs.setUtf8Pieces("zarvela_db_v1", [&](const auto& piece) { return piece(large); })));
        ASSERT_TRUE(
            stored(prefs.stageUtf8Pieces("zarvela_db_v1", [](const auto& piece) { return piece("new"); })));
        ASSERT_TRUE(stored(prefs.placeStaged("zarvela_db_v1")));
        EXPECT_EQ(prefs.getString("zarvela_db_v1"), QString("new"));
        ASSERT_TRUE(prefs.flush());
        EXPECT_FALSE(QFile::exists(aside));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"zarvela_db_v1.pref"});
    }
    // What a kill during the letting go leaves is removed by the next start.
    {
        QFile left(aside);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("old");
    }
    FilePreferences again(folder);
    EXPECT_FALSE(QFile::exists(aside));
    EXPECT_EQ(again.getString("zarvela_db_v1"), QString("new"));
}

// Journal writes have a writer of their own: an append is synced while a long write of a value queued
// before it is still under way.
TEST(FilePreferences, AJournalAppendDoesNotWaitForAValueBeingWritten) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    ASSERT_TRUE(prefs.replaceJournal("zarvela_db_v1", "H").isValid());
    ASSERT_TRUE(prefs.flush());
    std::atomic<bool> appended{false}, writing{false};
    QFuture<bool> value = prefs.setUtf8Pieces("zarvela_db_v1", [&](const auto& piece) {
        writing = true;
        // The value's write goes on only once the append behind it is through.
        for (int i = 0; i < 5000 && !appended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return piece(appended ? "after the append" : "the append waited");
    });
    while (!writing) std::this_thread::yield();
    QFuture<bool> append = prefs.appendJournal("zarvela_db_v1", "e", 1);
    append.waitForFinished();
    appended = append.result();
    EXPECT_TRUE(appended.load());
    value.waitForFinished();
    EXPECT_TRUE(value.result());
    EXPECT_EQ(prefs.getString("zarvela_db_v1"), QString("after the append"));
    EXPECT_EQ(prefs.getJournal("zarvela_db_v1"), QByteArray("He"));
}

// A key's next journal is a file of its own: appended to as the current one is, merged into the
// current one's place (the merge sees both as stored) and removed then, removed too when the current
// journal is replaced, and moved or kept aside together with the current one.
TEST(FilePreferences, TheNextJournalTakesTheCurrentOnesPlace) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    const QString key = "zarvela_db_v1";
    const Preferences::JournalMerge join = [](const std::optional<QByteArray>& current,
                                              const QByteArray& next) {
        return std::optional<QByteArray>(current.value_or("none") + "+" + next);
    };
    ASSERT_TRUE(stored(prefs.replaceJournal(key, "C")));
    ASSERT_TRUE(stored(prefs.replaceJournal(key, "N", JournalFile::Next)));
    EXPECT_TRUE(stored(prefs.appendJournal(key, "1", 1, JournalFile::Next)));
    EXPECT_EQ(prefs.getJournal(key), QByteArray("C"));
    EXPECT_EQ(prefs.getJournal(key, JournalFile::Next), QByteArray("N1"));
    EXPECT_FALSE(stored(prefs.promoteJournal(key, [](const auto&, const auto&) { return std::nullopt; })));
    EXPECT_EQ(prefs.getJournal(key, JournalFile::Next), QByteArray("N1"));
    EXPECT_TRUE(stored(prefs.promoteJournal(key, join)));
    EXPECT_EQ(prefs.getJournal(key), QByteArray("C+N1"));
    EXPECT_EQ(prefs.getJournal(key, JournalFile::Next), std::nullopt);
    EXPECT_TRUE(stored(prefs.promoteJournal(key, join)));  // none: nothing changes
    EXPECT_EQ(prefs.getJournal(key), QByteArray("C+N1"));

    ASSERT_TRUE(stored(prefs.replaceJournal(key, "N2", JournalFile::Next)));
    ASSERT_TRUE(stored(prefs.replaceJournal(key, "fresh")));
    EXPECT_EQ(prefs.getJournal(key, JournalFile::Next), std::nullopt);

    ASSERT_TRUE(stored(prefs.replaceJournal(key, "N3", JournalFile::Next)));
    EXPECT_TRUE(stored(prefs.keepJournalAside(key, "aside")));
    EXPECT_EQ(prefs.getJournal("aside"), QByteArray("fresh"));
    EXPECT_EQ(prefs.getJournal("aside", JournalFile::Next), QByteArray("N3"));
    ASSERT_TRUE(stored(prefs.replaceJournal(key, "again", JournalFile::Next)));
    EXPECT_FALSE(stored(prefs.keepJournalAside(key, "aside")));  // never over journals kept before
    prefs.setString("moved", "doc");
    EXPECT_TRUE(stored(prefs.moveJournal(key, "moved")));
    EXPECT_EQ(prefs.getJournal("moved", JournalFile::Next), QByteArray("again"));
    EXPECT_EQ(prefs.getJournal(key, JournalFile::Next), std::nullopt);
}

// Appends from one thread, done by it at once whenever the journal writer is idle, and replaces,
// merges and moves asked for from another at the same time go through the journal one at a time, in
// the order they were asked for. The journal becomes a log: every entry names how much the other
// thread had asked for before it, and must come after all of that.
TEST(FilePreferences, AppendsDoneAtOnceKeepTheirOrderAgainstOtherJournalWrites) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    const QString key = "zarvela_db_v1";
    prefs.setString(key, "doc");
    ASSERT_TRUE(stored(prefs.replaceJournal(key, "H|")));
    const Preferences::JournalMerge join = [](const std::optional<QByteArray>& current,
                                              const QByteArray& next) {
        return std::optional<QByteArray>(current.value_or("") + next);
    };
    constexpr int rounds = 24;
    std::atomic<int> appendsAsked{0}, roundsAsked{0};
    std::atomic<bool> go{false}, othersDone{false};
    std::vector<QFuture<bool>> appends, others;
    int atOnce = 0, queued = 0;
    std::thread appender([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 5000 && (!othersDone || i < 60); ++i) {
            const QByteArray entry =
                "a" + QByteArray::number(i) + '@' + QByteArray::number(roundsAsked) + '|';
            appends.push_back(prefs.appendJournal(key, entry));
            ++(appends.back().isFinished() ? atOnce : queued);
            appendsAsked = i + 1;
            if (i % 3 == 2) appends.back().waitForFinished();  // a few of its own queued at a time
        }
    });
    std::thread other([&] {
        while (!go) std::this_thread::yield();
        for (int r = 0; r < rounds; ++r) {
            const QByteArray mark = QByteArray::number(r) + '@' + QByteArray::number(appendsAsked) + '|';
            if (r % 2 == 0) {
                others.push_back(prefs.replaceJournal(key, "R" + mark, JournalFile::Next));
                others.push_back(prefs.promoteJournal(key, join));
            } else {
                // The appends meanwhile find no journal and fail.
                prefs.setString("aside", "doc");
                others.push_back(prefs.moveJournal(key, "aside"));
                others.push_back(prefs.appendJournal("aside", "M" + mark));
                others.push_back(prefs.moveJournal("aside", key));
            }
            roundsAsked = r + 1;
            // The journal writer idle for a few appends, then busy again with them under way.
            others.back().waitForFinished();
            const int seen = appendsAsked;
            while (appendsAsked < seen + 3) std::this_thread::yield();
        }
        othersDone = true;
    });
    go = true;
    appender.join();
    other.join();
    prefs.flush();
    EXPECT_GT(atOnce, 0);
    EXPECT_GT(queued, 0);
    for (const QFuture<bool>& f : others) EXPECT_TRUE(f.result());
    EXPECT_EQ(prefs.getJournal(key, JournalFile::Next), std::nullopt);
    EXPECT_EQ(prefs.getJournal("aside"), std::nullopt);

    const std::optional<QByteArray> log = prefs.getJournal(key);
    ASSERT_TRUE(log);
    QList<QByteArray> items = log->split('|');
    ASSERT_EQ(items.takeFirst(), "H");
    ASSERT_EQ(items.takeLast(), "");
    std::vector<int> appendAt(appends.size(), -1), markAt;
    std::vector<std::pair<int, int>> appendsBefore;  // (place, appends asked before it) of each mark
    for (int at = 0; at < items.size(); ++at) {
        const QList<QByteArray> parts = items[at].mid(1).split('@');
        ASSERT_EQ(parts.size(), 2) << items[at].toStdString();
        const int n = parts[0].toInt(), asked = parts[1].toInt();
        if (items[at][0] == 'a') {
            ASSERT_LT(n, int(appends.size()));
            EXPECT_EQ(appendAt[n], -1) << "stored twice: " << n;
            EXPECT_TRUE(n == 0 || appendAt[n - 1] < at) << "out of order: " << n;
            appendAt[n] = at;
            EXPECT_TRUE(asked == 0 || markAt.size() >= std::size_t(asked))
                << items[at].toStdString() << " went before a write asked for before it";
        } else {
            EXPECT_EQ(n, int(markAt.size()));
            EXPECT_EQ(items[at][0], n % 2 == 0 ? 'R' : 'M');
            markAt.push_back(at);
            appendsBefore.emplace_back(at, asked);
        }
    }
    EXPECT_EQ(markAt.size(), std::size_t(rounds));
    for (const auto& [at, asked] : appendsBefore)
        for (int i = 0; i < asked; ++i)
            EXPECT_TRUE(appendAt[i] < at) << "append " << i << " went after a write asked for after it";
    for (std::size_t i = 0; i < appends.size(); ++i) {
        const bool ok = appends[i].result();
        EXPECT_EQ(ok, appendAt[i] >= 0) << "append " << i;
        if (ok) continue;
        // A failed one found no journal: between the stored appends around it the journal was away.
        int before = 0, after = int(items.size());
        for (std::size_t j = 0; j < appends.size(); ++j) {
            if (appendAt[j] < 0) continue;
            if (j < i) before = appendAt[j];
            if (j > i) {
                after = appendAt[j];
                break;
            }
        }
        EXPECT_TRUE(std::any_of(markAt.begin(), markAt.end(),
                                [&](int m) { return m > before && m < after && items[m][0] == 'M'; }))
            << "append " << i << " failed with its journal in place";
    }
}

// An append that fails is told, done at once or queued: its future gives false, the next flush()
// false, and the journal is as it was.
TEST(FilePreferences, AFailedAppendIsToldAndCountsInFlush) {
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath("p"));
    const QString key = "zarvela_db_v1";
    ASSERT_TRUE(stored(prefs.replaceJournal(key, "HEAD")));
    struct Case {
        const char* name;
        QString key;
        qint64 after;
        bool fromUiThread;  // queued; any other thread appends at once
    };
    const Case cases[] = {
        {"no journal", "none", -1, false},
        {"shorter than its writer knows", key, 40, false},
        {"no journal, from the UI thread", "none", -1, true},
        {"shorter, from the UI thread", key, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFuture<bool> appended;
        bool finishedOnReturn = false;
        const auto append = [&] {
            appended = prefs.appendJournal(c.key, "e", c.after);
            finishedOnReturn = appended.isFinished();
        };
        if (c.fromUiThread) {
            append();
        } else {
            std::thread(append).join();
            EXPECT_TRUE(finishedOnReturn);
        }
        EXPECT_FALSE(prefs.flush());
        EXPECT_TRUE(appended.isFinished());
        EXPECT_FALSE(appended.result());
        EXPECT_TRUE(prefs.flush());  // told once
        EXPECT_EQ(prefs.getJournal(key), QByteArray("HEAD"));
        EXPECT_EQ(prefs.getJournal("none"), std::nullopt);
    }
}

#ifdef Q_OS_UNIX
namespace {
// A journal that is a pipe: an append to it goes on as long as the test has not read all of it, and
// then fails, a pipe cannot be synced.
class PipeJournal {
  public:
    explicit PipeJournal(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0) return;
        // Opened without waiting for a writer; a writer of its own keeps a read waiting for bytes
        // between the appends' writers.
        fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0) held_ = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (held_ >= 0) ::fcntl(fd_, F_SETFL, 0);
    }
    ~PipeJournal() {
        for (int fd : {fd_, held_})
            if (fd >= 0) ::close(fd);
    }
    bool open() const { return held_ >= 0; }
    // The next `size` bytes appended, waiting for them.
    QByteArray read(qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 at = 0; at < size;) {
            const qint64 n = ::read(fd_, bytes.data() + at, size - at);
            if (n <= 0) return bytes.left(at);
            at += n;
        }
        return bytes;
    }

  private:
    int fd_ = -1, held_ = -1;
};

// Runs `work` on the UI thread (this one) or a thread of its own, and tells once it has returned.
class Asker {
  public:
    Asker(bool fromUiThread, std::function<void()> work) {
        const auto ask = [this, work = std::move(work)] {
            work();
            returned_.release();
        };
        if (fromUiThread)
            ask();
        else
            thread_ = std::thread(ask);
    }
    ~Asker() {
        if (thread_.joinable()) thread_.join();
    }
    // Whether `work` returned. Only where it waits for the reading the test does after this does the
    // test go on unasked.
    bool returned() { return returned_.try_acquire_for(std::chrono::seconds(30)); }

  private:
    std::binary_semaphore returned_{0};
    std::thread thread_;
};

const QByteArray pipeBytes(1 << 20, 'e');  // far more than a pipe holds

// A store whose journal is a pipe.
class FilePreferencesPipe : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pipe.open()); }
    QTemporaryDir dir;
    FilePreferences prefs{dir.filePath("p")};
    const QString key = "zarvela_db_v1";
    PipeJournal pipe{prefs.journalFileFor(key)};
};
}  // namespace

// An append its caller does at once is under way until it is done: flush() waits for it and gives its
// failure.
TEST_F(FilePreferencesPipe, FlushWaitsForAnAppendItsCallerDoes) {
    std::atomic<bool> returned{false};
    QFuture<bool> appended;
    std::thread caller([&] {
        appended = prefs.appendJournal(key, pipeBytes);
        returned = true;
    });
    QByteArray read = pipe.read(1);
    EXPECT_FALSE(returned) << "the append was not done by its caller";
    std::thread reader([&] { read += pipe.read(pipeBytes.size() - 1); });
    EXPECT_FALSE(prefs.flush());
    caller.join();
    reader.join();
    EXPECT_EQ(read, pipeBytes);
    EXPECT_FALSE(appended.result());
    EXPECT_TRUE(prefs.flush());
}

// The UI thread never waits for the disk: its append is queued, and is still under way when the call
// returns.
TEST_F(FilePreferencesPipe, AnAppendFromTheUiThreadIsQueued) {
    QFuture<bool> appended;
    bool finishedOnReturn = true;
    Asker asker(true, [&] {
        appended = prefs.appendJournal(key, pipeBytes);
        finishedOnReturn = appended.isFinished();
    });
    EXPECT_TRUE(asker.returned());
    EXPECT_FALSE(finishedOnReturn);
    EXPECT_EQ(pipe.read(pipeBytes.size()), pipeBytes);
    EXPECT_FALSE(appended.result());
    EXPECT_FALSE(prefs.flush());
}

// A second append asked for while the first is under way, done at once by its caller or by the journal
// writer, waits for it: its bytes come after the first one's, never among them.
TEST(FilePreferences, AnAppendUnderWayHoldsBackTheNextOne) {
    struct Case {
        const char* name;
        bool firstFromUiThread, secondFromUiThread;
    };
    const Case cases[] = {
        {"at once, then queued from the UI thread", false, true},
        {"at once, then from another thread", false, false},
        {"queued, then from another thread", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        FilePreferences prefs(dir.filePath("p"));
        const QString key = "zarvela_db_v1";
        PipeJournal pipe(prefs.journalFileFor(key));
        ASSERT_TRUE(pipe.open());
        const QByteArray first(pipeBytes.size(), 'a'), second(pipeBytes.size(), 'b');
        Asker firstAsker(c.firstFromUiThread, [&] { prefs.appendJournal(key, first); });
        QByteArray read = pipe.read(1);  // the first is under way
        Asker secondAsker(c.secondFromUiThread, [&] { prefs.appendJournal(key, second); });
        EXPECT_TRUE(secondAsker.returned()) << "the second append did not wait its turn";
        read += pipe.read(first.size() + second.size() - 1);
        EXPECT_EQ(read, first + second);
        EXPECT_FALSE(prefs.flush());
    }
}
#endif
