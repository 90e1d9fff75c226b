#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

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
