#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>

#include "data/change_journal.h"
#include "data/store_document.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

TEST(StreamDigest, KnownValuesAndAnySplitOfThePieces) {
    EXPECT_EQ(StreamDigest::of(""), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(StreamDigest::of("abc"), 0x44BC2CF5AD770999ull);
    QByteArray text;
    for (int i = 0; i < 1000; ++i) text += char('a' + (i * 7) % 26);
    const std::uint64_t whole = StreamDigest::of(text);
    for (const qsizetype piece : {1, 3, 31, 32, 33, 64, 999}) {
        SCOPED_TRACE(piece);
        StreamDigest d;
        for (qsizetype at = 0; at < text.size(); at += piece)
            d.add(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)));
        EXPECT_EQ(d.value(), whole);
    }
    text[500] = 'A';
    EXPECT_NE(StreamDigest::of(text), whole);
}

namespace {

// A set-up shop over preferences that keep journals.
class Journal : public ShopFixture {
  protected:
    void SetUp() override {
        prefs.setKeepsJournals(true);
        store = makeStore();
        ShopFixture::SetUp();
        phone = addProduct("هاتف", 1000, 700, 50);
        customer = addCustomer("منى");
        supplier = addSupplier("مورد");
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }
    static QString key() { return QString::fromLatin1(AppStore::kDocumentKey); }
    QByteArray journal() { return prefs.getJournal(key()).value_or(QByteArray()); }
    void setJournal(const QByteArray& bytes) { prefs.replaceJournal(key(), bytes); }
    // The data a start would find now.
    Json restarted() { return inside(*reopen())._toJson(); }

    // Acknowledged changes of the counter's kinds: a sale, a customer's payment, a purchase.
    void sell(double paid) {
        std::vector<Line> lines{line(*phone, 1, 1000)};
        SaleOptions opt;
        opt.customer = customer;
        inside(*store).saveSale(lines, paid, opt);
    }
    void pay(double amount) { inside(*store).settle(*customer, amount); }
    void buy() {
        std::vector<Line> lines{line(*phone, 2, 650)};
        inside(*store).savePurchase(lines, supplier, 1300);
    }
    // A change, and everything its save set going (a compaction included) through: whether it was stored.
    bool commit(const std::function<void()>& change) {
        change();
        const bool stored = settle();
        inside(*store)._saver().drain();
        return stored;
    }

    std::shared_ptr<Product> phone;
    std::shared_ptr<Party> customer, supplier;
};

}  // namespace

// A named commit is stored by its journal entry: the document stays as it was, and a start reads
// the document and the entries to the same data.
TEST_F(Journal, NamedCommitsAreEntriesThatAStartReplays) {
    const QString document = savedText();
    EXPECT_EQ(journal().size(), kJournalHeaderBytes);
    const std::function<void()> changes[] = {[&] { sell(1000); }, [&] { pay(200); }, [&] { buy(); },
                                             [&] { sell(0); }, [&] { store->setTheme(2); }};
    qsizetype size = journal().size();
    for (const auto& change : changes) {
        change();
        ASSERT_TRUE(settle());
        EXPECT_EQ(savedText(), document);
        EXPECT_GT(journal().size(), size);
        // A sale costs about its own records, not a block of neighbours.
        EXPECT_LT(journal().size() - size, 8000);
        size = journal().size();
        EXPECT_EQ(restarted(), snapshot());
    }
}

// A named commit is durable without the UI thread: its entry goes from the writer thread straight to
// the file writer, and the caller hears of it from there.
TEST_F(Journal, ANamedCommitIsDurableWhileTheUiThreadHandlesNoEvents) {
    const std::function<void()> changes[] = {[&] { sell(1000); }, [&] { pay(200); }, [&] { buy(); }};
    for (const auto& change : changes) {
        change();
        const QFuture<bool> stored = store->lastSave();
        QElapsedTimer t;
        t.start();
        while (!stored.isFinished() && t.elapsed() < 3000) QThread::msleep(1);
        ASSERT_TRUE(stored.isFinished());
        EXPECT_TRUE(stored.result());
        ASSERT_TRUE(settle());
        inside(*store)._saver().drain();
        EXPECT_EQ(restarted(), snapshot());
    }
}

// An entry cut short or damaged is dropped with whatever follows it; the next commit writes the
// document and a new journal.
TEST_F(Journal, ATornEntryAndAllAfterItAreDropped) {
    std::vector<Json> states{snapshot()};
    std::vector<qsizetype> ends{journal().size()};
    for (double paid : {1000.0, 300.0, 0.0}) {
        sell(paid);
        ASSERT_TRUE(settle());
        states.push_back(snapshot());
        ends.push_back(journal().size());
    }
    const QByteArray whole = journal();
    struct Case {
        const char* what;
        std::function<QByteArray()> journal;
        std::size_t state;  // which state a start finds
    };
    const Case cases[] = {
        {"cut inside the last entry's length", [&] { return whole.first(ends[2] + 2); }, 2},
        {"cut inside the last entry's text", [&] { return whole.first(ends[3] - 1); }, 2},
        {"cut inside the first entry", [&] { return whole.first(ends[0] + 20); }, 0},
        {"a byte of the second entry changed",
         [&] {
             QByteArray j = whole;
             j[ends[2] - 5] = char(j[ends[2] - 5] ^ 1);
             return j;
         },
         1},
        {"zeros after the last entry", [&] { return whole + QByteArray(64, '\0'); }, 3},
        {"the header cut", [&] { return whole.first(10); }, 0},
        {"empty", [&] { return QByteArray(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setJournal(c.journal());
        EXPECT_EQ(restarted(), states[c.state]);
    }
    // The next commit after a torn start: the document is written whole and the journal begins again.
    setJournal(whole.first(ends[3] - 1));
    // The store that wrote it stays as if killed: going, it would fold its own data in.
    const auto killed = std::move(store);
    store = reopen();
    phone = inside(*store).products.front();
    customer = inside(*store).customers.front();
    pay(50);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), snapshot());
    EXPECT_EQ(journal().size(), kJournalHeaderBytes);
    pay(20);
    ASSERT_TRUE(settle());
    EXPECT_GT(journal().size(), kJournalHeaderBytes);
    EXPECT_EQ(restarted(), snapshot());
}

// A journal is applied only to the document it follows, and its entries only in their own order.
TEST_F(Journal, AJournalIsNeverAppliedToAnotherDocumentNorOutOfOrder) {
    const QString first = savedText();
    const Json before = snapshot();
    const qsizetype start = journal().size();
    sell(1000);
    ASSERT_TRUE(settle());
    const qsizetype end1 = journal().size();
    pay(100);
    ASSERT_TRUE(settle());
    const QByteArray mine = journal();
    const QByteArray e1 = mine.mid(start, end1 - start), e2 = mine.mid(end1);

    // Another shop's journal, as from a folder of another machine.
    MemoryPreferences otherPrefs;
    otherPrefs.setKeepsJournals(true);
    QByteArray foreign;
    {
        AppStore other(otherPrefs, clock, testOptions());
        test::wait(other.load());
        other.finishSetup("سعيد", "", "1234", "محل", "phones");
        other.setTheme(3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.lastSave().isFinished(); }, 5000));
        ASSERT_TRUE(other.lastSave().result());
        foreign = otherPrefs.getJournal(key()).value_or(QByteArray());  // before it is folded in
    }
    ASSERT_GT(foreign.size(), kJournalHeaderBytes);

    struct Case {
        const char* what;
        QString document;
        QByteArray journal;
        Json expected;
    };
    const Case cases[] = {
        {"entries swapped", first, mine.first(start) + e2 + e1, before},
        {"the second entry twice", first, mine + e2, snapshot()},
        {"the document from a backup of another shop", otherPrefs.getString(key()).value_or(QString()), mine,
         parseJson(otherPrefs.getString(key())->toStdString())},
        {"another shop's journal", first, foreign, before},
        {"another shop's entries after the header", first, mine.first(start) + foreign.mid(start), before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.setString(key(), c.document);
        setJournal(c.journal);
        auto again = reopen();
        Json got = inside(*again)._toJson();
        Json want = c.expected;
        EXPECT_EQ(got, want);
    }
}

// A write that fails is never taken for stored; the next commit writes the whole document again.
TEST_F(Journal, AFailedAppendFailsTheCommitAndTheNextWritesTheDocument) {
    prefs.setFailWritesOf(key());
    sell(1000);
    EXPECT_FALSE(settle());
    EXPECT_FALSE(store->saveHealth().ok());
    prefs.setFailWritesOf(std::nullopt);
    pay(100);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(store->saveHealth().ok());
    EXPECT_EQ(saved(), snapshot());
    EXPECT_EQ(journal().size(), kJournalHeaderBytes);
    EXPECT_EQ(restarted(), snapshot());
}

// A full disk refuses the commits it cannot store, and the journal is not given up: once a little
// room is back, far less than the whole document needs, the next commit is an append that holds the
// refused ones' changes too.
TEST_F(Journal, AfterAFullDiskTheNextCommitIsAnAppendAgain) {
    for (int i = 0; i < 60; ++i) addCustomer(QStringLiteral("عميل بعنوان طويل في شارع بعيد %1").arg(i));
    inside(*store).commit();
    ASSERT_TRUE(settle());
    const QString document = savedText();
    const qint64 documentBytes = document.toUtf8().size();
    const qint64 compactions = inside(*store)._saver().stats().compactions;
    const QByteArray before = journal();
    prefs.setDiskSpace(0);
    sell(1000);
    EXPECT_FALSE(settle());
    EXPECT_EQ(store->saveHealth().trouble, SaveTrouble::DiskFull);
    pay(100);
    EXPECT_FALSE(settle());
    EXPECT_EQ(journal(), before);

    prefs.setDiskSpace(documentBytes / 2);
    sell(500);
    ASSERT_TRUE(settle());
    inside(*store)._saver().drain();
    EXPECT_TRUE(store->saveHealth().ok());
    EXPECT_EQ(savedText(), document);
    EXPECT_EQ(inside(*store)._saver().stats().compactions, compactions);
    EXPECT_TRUE(journal().startsWith(before));
    EXPECT_GT(journal().size(), before.size());
    EXPECT_EQ(restarted(), snapshot());
    pay(10);  // and the one after follows it
    ASSERT_TRUE(settle());
    EXPECT_EQ(restarted(), snapshot());
    prefs.setDiskSpace(std::nullopt);
}

// A compaction that fails leaves every commit stored by its entry and is tried again at the next;
// failing twice in a row it shows as a save trouble, which an append stored meanwhile does not hide,
// until one succeeds.
TEST_F(Journal, CompactionsThatKeepFailingShowAsASaveTrouble) {
    DocumentSaver& saver = inside(*store)._saver();
    saver.setJournalLimit(1);  // every entry is past it
    const QString document = savedText();
    prefs.setFolderReadOnly(true);
    ASSERT_TRUE(commit([&] { sell(1000); }));
    EXPECT_TRUE(store->saveHealth().ok());
    ASSERT_TRUE(commit([&] { pay(100); }));
    EXPECT_EQ(store->saveHealth().trouble, SaveTrouble::CannotWrite);
    ASSERT_TRUE(commit([&] { pay(50); }));
    EXPECT_EQ(store->saveHealth().trouble, SaveTrouble::CannotWrite);
    EXPECT_EQ(savedText(), document);
    EXPECT_EQ(restarted(), snapshot());

    prefs.setFolderReadOnly(false);
    ASSERT_TRUE(commit([&] { pay(20); }));
    EXPECT_TRUE(store->saveHealth().ok());
    EXPECT_EQ(saved(), snapshot());
    EXPECT_EQ(journal().size(), kJournalHeaderBytes);
    // A failure after a success counts from one again.
    prefs.setFolderReadOnly(true);
    ASSERT_TRUE(commit([&] { pay(10); }));
    EXPECT_TRUE(store->saveHealth().ok());
    prefs.setFolderReadOnly(false);
}

// A journal that does not fit the document beside it (another document's, or whole entries that stop
// at one that does not fit the data) is applied not at all or up to that entry, and kept aside byte
// for byte under the name an unreadable document gets, before the first commit starts a fresh one.
TEST_F(Journal, AJournalThatDoesNotFitIsKeptAsideByteForByte) {
    const QString document = savedText();
    const Json none = snapshot();
    sell(1000);
    ASSERT_TRUE(settle());
    const Json one = snapshot();
    pay(100);
    ASSERT_TRUE(settle());
    const JournalTie tie = JournalTie::of(document.toUtf8());
    const QByteArray mine = journal();
    const JournalContents read = readJournal(mine, tie);
    ASSERT_EQ(read.texts.size(), 2u);
    const std::string first(read.texts[0]), second(read.texts[1]);
    const JournalTie other{tie.bytes + 1, tie.digest};
    const std::string pastTheEnd = R"({"cash":[100000,-1]})";
    struct Case {
        const char* what;
        QByteArray journal;
        Json expected;
    };
    const Case cases[] = {
        {"another document's", journalHeader(other) + journalEntry(other, 1, first), none},
        {"an entry that does not fit, whole ones behind it",
         journalHeader(tie) + journalEntry(tie, 1, first) + journalEntry(tie, 2, pastTheEnd) +
             journalEntry(tie, 3, second),
         one},
    };
    std::vector<std::unique_ptr<AppStore>> killed;  // as if killed: going, each would fold its data in
    killed.push_back(std::move(store));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.advanceSecs(60);  // a name of its own each time
        prefs.setString(key(), document);
        setJournal(c.journal);
        store = reopen();
        EXPECT_EQ(inside(*store)._toJson(), c.expected);
        const QString aside =
            QString::fromLatin1(AppStore::kBadDocumentPrefix) + QString::number(clock.now().toEpochMillis());
        store->setTheme(4);
        ASSERT_TRUE(settle());
        EXPECT_EQ(prefs.getJournal(aside), c.journal);
        EXPECT_EQ(journal().size(), kJournalHeaderBytes);  // the fresh document's own
        EXPECT_EQ(saved(), snapshot());
        EXPECT_EQ(restarted(), snapshot());
        killed.push_back(std::move(store));
    }
}

// The document takes in its journal when the journal passes its size, when nothing is saved for a
// while and when the store goes; a commit that names nothing writes it at once.
TEST_F(Journal, TheDocumentIsCompactedAndEachTimeGetsANewJournal) {
    DocumentSaver& saver = inside(*store)._saver();
    saver.setJournalLimit(3000);
    const qint64 before = saver.stats().compactions;
    for (int i = 0; i < 8; ++i) {
        sell(1000);
        ASSERT_TRUE(settle());
        EXPECT_EQ(restarted(), snapshot());
    }
    EXPECT_GT(saver.stats().compactions, before);
    EXPECT_LT(journal().size(), 3000 + 8000);

    sell(10);
    inside(*store).commit();  // names nothing
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), snapshot());
    EXPECT_EQ(journal().size(), kJournalHeaderBytes);

    saver.setJournalLimit(0);
    saver.setIdleCompaction(10);
    pay(5);
    ASSERT_TRUE(settle());
    EXPECT_GT(journal().size(), kJournalHeaderBytes);
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal().size() == kJournalHeaderBytes; }, 5000));
    EXPECT_EQ(saved(), snapshot());

    saver.setIdleCompaction(600'000);
    pay(6);
    ASSERT_TRUE(settle());
    const Json last = snapshot();
    store.reset();
    EXPECT_EQ(saved(), last);
    EXPECT_EQ(journal().size(), kJournalHeaderBytes);
}

// The first commit after a start is stored by its entry while the blocks the start read are still
// waiting to be formatted, which on a large shop takes seconds; so is the commit after it.
TEST_F(Journal, CommitsAfterAStartAreStoredBeforeTheDocumentIsFormatted) {
    for (int i = 0; i < 400; ++i) addCustomer(QStringLiteral("عميل %1").arg(i));
    inside(*store).commit();
    sell(1000);
    ASSERT_TRUE(settle());
    const auto killed = std::move(store);
    store = reopen();
    phone = inside(*store).products.front();
    customer = inside(*store).customers.front();

    QSemaphore gate;
    std::atomic<int> formatting{0};
    inside(*store)._saver().setBeforeFormatting([&] {
        ++formatting;
        gate.acquire();
    });
    const qsizetype before = journal().size();
    sell(500);
    const QFuture<bool> first = store->lastSave();
    // Stored while the writer is held before the blocks.
    const bool durable = QTest::qWaitFor([&] { return first.isFinished() && formatting.load() == 1; }, 3000);
    const qsizetype during = journal().size();
    pay(100);  // the next commit follows the first in the journal, the formatting still held
    const QFuture<bool> second = store->lastSave();
    const bool secondDurable = QTest::qWaitFor([&] { return second.isFinished(); }, 3000);
    const qsizetype after = journal().size();
    const int formatted = formatting.load();
    gate.release(1000);  // the formatting goes on
    EXPECT_TRUE(durable);
    ASSERT_TRUE(first.isFinished());
    EXPECT_TRUE(first.result());
    EXPECT_GT(during, before);
    EXPECT_TRUE(secondDurable);
    ASSERT_TRUE(second.isFinished());
    EXPECT_TRUE(second.result());
    EXPECT_GT(after, during);
    EXPECT_EQ(formatted, 1);  // still held before the first commit's blocks
    ASSERT_TRUE(settle());
    inside(*store)._saver().drain();
    inside(*store)._saver().setBeforeFormatting(nullptr);
    EXPECT_EQ(restarted(), snapshot());
}

// Whatever a kill leaves of a compaction (the old or the new document, the current journal, the next
// one begun, named, torn, or merged already), a start finds every stored commit once; its first
// commit stores the two journals as one, which the next start reads alike.
TEST_F(Journal, AStartFindsItsWayFromWhateverACompactionLeft) {
    const QByteArray d0 = savedText().toUtf8();
    sell(1000);
    ASSERT_TRUE(settle());
    pay(200);
    ASSERT_TRUE(settle());
    const Json two = snapshot();
    // The document the compaction writes: any text of the data after the first two entries.
    const QByteArray d1 = QByteArray::fromStdString(writeDocument(inside(*store)).dump());
    buy();
    ASSERT_TRUE(settle());
    const Json three = snapshot();
    sell(0);
    ASSERT_TRUE(settle());
    const Json four = snapshot();
    const JournalTie t0 = JournalTie::of(d0), t1 = JournalTie::of(d1);
    const JournalContents read = readJournal(journal(), t0);
    ASSERT_EQ(read.texts.size(), 4u);
    const std::vector<std::string> e(read.texts.begin(), read.texts.end());

    // The compaction began after two entries; the next journal took the other two.
    const QByteArray current = journalHeader(t0) + journalEntry(t0, 1, e[0]) + journalEntry(t0, 2, e[1]);
    const JournalTie follows = journalEnd(current, current.size());
    const QByteArray third = nextJournalHeader(follows) + journalEntry(follows, 1, e[2]);
    const QByteArray named = third + journalDocumentRecord(follows, 2, t1);
    const QByteArray untied = third + journalEntry(follows, 2, e[3]);
    const QByteArray tied = named + journalEntry(follows, 3, e[3]);
    const QByteArray merged = journalHeader(t1) + journalEntry(t1, 1, e[2]) + journalEntry(t1, 2, e[3]);
    const QByteArray mergedOnTheOld = current + journalEntry(t0, 3, e[2]) + journalEntry(t0, 4, e[3]);
    struct Case {
        const char* what;
        QByteArray document, current;
        std::optional<QByteArray> next;
        Json expected;
        bool keptAside = false;
    };
    const Case cases[] = {
        {"the next journal begun, the old document in place", d0, current, untied, four},
        {"the new document written and named, not in place", d0, current, tied, four},
        {"the new document in place", d1, current, tied, four},
        {"the journals merged, the next one not yet removed", d1, merged, tied, four},
        {"the journals merged at a start, the next one not removed", d0, mergedOnTheOld, untied, four},
        {"the journals merged, nothing left", d1, merged, std::nullopt, four},
        {"a kill inside the next journal's last entry", d0, current, untied.chopped(3), three},
        {"a kill inside the record", d0, current, named.chopped(5), three},
        {"the new document, the next journal never naming it", d1, current, untied, two, true},
    };
    std::vector<std::unique_ptr<AppStore>> killed;  // as if killed: going, each would fold its data in
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.advanceSecs(60);  // a name of its own for what is kept aside
        prefs.setString(key(), QString::fromUtf8(c.document));
        setJournal(c.current);  // which removes any next journal
        if (c.next) prefs.replaceJournal(key(), *c.next, JournalFile::Next);
        auto again = reopen();
        EXPECT_EQ(inside(*again)._toJson(), c.expected);
        EXPECT_EQ(prefs.getJournal(key(), JournalFile::Next), c.next);  // a start only reads
        const QString aside =
            QString::fromLatin1(AppStore::kBadDocumentPrefix) + QString::number(clock.now().toEpochMillis());
        again->setTheme(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return again->lastSave().isFinished(); }, 5000));
        ASSERT_TRUE(again->lastSave().result());
        inside(*again)._saver().drain();
        EXPECT_EQ(prefs.getJournal(key(), JournalFile::Next), std::nullopt);
        EXPECT_EQ(inside(*reopen())._toJson(), inside(*again)._toJson());
        if (c.keptAside) {
            EXPECT_EQ(prefs.getJournal(aside), c.current);
            EXPECT_EQ(prefs.getJournal(aside, JournalFile::Next), c.next);
        }
        killed.push_back(std::move(again));
    }
}

// A named commit made while the whole document is being written is stored by its entry in the next
// journal before that write ends, and a kill then loses none of them; once the document is in place
// the next journal becomes the current one, holding those commits after it.
TEST_F(Journal, ACommitDuringAWholeWriteIsStoredBeforeTheWriteEnds) {
    DocumentSaver& saver = inside(*store)._saver();
    saver.setJournalLimit(1);   // every entry is past it
    prefs.holdWritesOf(key());  // the document's write takes its time
    const struct Release {
        MemoryPreferences& prefs;
        ~Release() { prefs.releaseHeldWrites(); }
    } release{prefs};
    sell(1000);
    ASSERT_TRUE(settle());
    // The commit's caller hears of its entry first; the compaction begins right after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.compacting(); }, 3000));
    const qint64 compactions = saver.stats().compactions;
    const QString before = savedText();
    pay(200);
    ASSERT_TRUE(settle());
    buy();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(saver.compacting());
    EXPECT_EQ(saver.stats().compactions, compactions);
    EXPECT_EQ(savedText(), before);
    EXPECT_TRUE(prefs.getJournal(key(), JournalFile::Next).has_value());
    EXPECT_EQ(restarted(), snapshot());

    prefs.releaseHeldWrites();
    saver.drain();
    EXPECT_FALSE(saver.compacting());
    EXPECT_EQ(saver.stats().compactions, compactions + 1);
    EXPECT_EQ(prefs.getJournal(key(), JournalFile::Next), std::nullopt);
    EXPECT_EQ(readJournal(journal(), JournalTie::of(savedText().toUtf8())).texts.size(), 2u);
    EXPECT_EQ(restarted(), snapshot());
}

// A compaction whose document cannot be written is tried again at the next commit, with the same next
// journal, which takes the commits meanwhile; failing twice in a row it shows as a save trouble, and
// once it succeeds everything is in the document and its journal.
TEST_F(Journal, AFailedWholeWriteIsTriedAgainWhileTheCommitsGoOn) {
    for (int i = 0; i < 60; ++i) addCustomer(QStringLiteral("عميل بعنوان طويل في شارع بعيد %1").arg(i));
    inside(*store).commit();
    ASSERT_TRUE(settle());
    DocumentSaver& saver = inside(*store)._saver();
    saver.setJournalLimit(1);
    const QString document = savedText();
    prefs.setDiskSpace(document.toUtf8().size() / 2);  // room for entries, not for a second document
    ASSERT_TRUE(commit([&] { sell(1000); }));
    EXPECT_TRUE(saver.compacting());
    EXPECT_TRUE(store->saveHealth().ok());
    const std::optional<QByteArray> next = prefs.getJournal(key(), JournalFile::Next);
    ASSERT_TRUE(next.has_value());
    ASSERT_TRUE(commit([&] { pay(100); }));
    EXPECT_FALSE(store->saveHealth().ok());
    EXPECT_TRUE(prefs.getJournal(key(), JournalFile::Next).value_or(QByteArray()).startsWith(*next));
    EXPECT_EQ(savedText(), document);
    EXPECT_EQ(restarted(), snapshot());

    prefs.setDiskSpace(std::nullopt);
    ASSERT_TRUE(commit([&] { buy(); }));
    EXPECT_FALSE(saver.compacting());
    EXPECT_TRUE(store->saveHealth().ok());
    EXPECT_EQ(prefs.getJournal(key(), JournalFile::Next), std::nullopt);
    EXPECT_NE(savedText(), document);
    EXPECT_EQ(restarted(), snapshot());
}

// A document that cannot be read is kept aside with its journal, which is neither applied to the
// fresh shop nor lost, also when keeping them aside fails at first.
TEST_F(Journal, AnUnreadableDocumentIsKeptAsideWithItsJournal) {
    std::vector<std::unique_ptr<AppStore>> killed;  // as if killed: going, each would fold its data in
    for (const bool copyFailsFirst : {false, true}) {
        SCOPED_TRACE(copyFailsFirst);
        clock.advanceSecs(60);                     // a key of its own each time
        if (!inside(*store).settings.setupDone) {  // the shop started fresh the time before
            store->finishSetup("المدير", "01000000000", "1234", "محل", "phones");
            phone = addProduct("هاتف", 1000, 700, 50);
            customer = addCustomer("منى");
        }
        inside(*store).commit();
        ASSERT_TRUE(settle());
        sell(1000);
        ASSERT_TRUE(settle());
        const QByteArray entries = journal();
        ASSERT_GT(entries.size(), kJournalHeaderBytes);
        killed.push_back(std::move(store));

        const QString damaged = savedText().chopped(40);
        prefs.setString(key(), damaged);
        setJournal(entries);
        const QString bad =
            QString::fromLatin1(AppStore::kBadDocumentPrefix) + QString::number(clock.now().toEpochMillis());
        if (copyFailsFirst) prefs.setFailWritesOf(bad);
        store = reopen();
        EXPECT_TRUE(inside(*store).invoices.empty());
        if (copyFailsFirst) {
            EXPECT_FALSE(settle());
            EXPECT_EQ(savedText(), damaged);
            EXPECT_EQ(journal(), entries);
            EXPECT_EQ(prefs.getJournal(bad), std::nullopt);
            prefs.setFailWritesOf(std::nullopt);
            store->setTheme(1);
        }
        ASSERT_TRUE(settle());
        EXPECT_EQ(prefs.getString(bad), damaged);
        EXPECT_EQ(prefs.getJournal(bad), entries);
        EXPECT_EQ(journal().size(), kJournalHeaderBytes);  // the fresh document's own
        EXPECT_EQ(saved(), snapshot());
        EXPECT_TRUE(restarted()["invoices"].empty());
    }
}

namespace {

// The ids of the cash box after `entries` (steps over "cash") are replayed on a box of ten moves,
// beside what plain list edits give; how many entries were applied.
struct Replayed {
    std::vector<QString> ids, expected;
    std::size_t applied = 0;
};

Replayed replayCash(const std::vector<std::string>& entries) {
    StoreData d;
    std::vector<QString> model;
    for (int i = 0; i < 10; ++i) {
        auto m = std::make_shared<CashMove>();
        m->id = QStringLiteral("c%1").arg(i);
        m->kind = QStringLiteral("sale");
        d.cash.push_back(m);
        model.push_back(m->id);
    }
    std::vector<std::string_view> texts(entries.begin(), entries.end());
    Replayed out;
    out.applied = replayJournal(d, texts, PinHasher(1));
    for (const auto& m : d.cash) out.ids.push_back(m->id);
    // The same steps as edits of a plain list, entry by entry, each whole or not at all.
    for (std::size_t e = 0; e < out.applied; ++e) {
        const Json steps = Json::parse(entries[e])["cash"];
        std::size_t at = 0;
        for (const Json& s : steps) {
            if (s.is_array()) {
                for (const Json& r : s)
                    model.insert(model.begin() + std::ptrdiff_t(at++),
                                 QString::fromStdString(r["id"].get<std::string>()));
            } else if (s.get<qint64>() < 0) {
                model.erase(model.begin() + std::ptrdiff_t(at),
                            model.begin() + std::ptrdiff_t(at - s.get<qint64>()));
            } else {
                at += s.get<std::size_t>();
            }
        }
    }
    out.expected = model;
    return out;
}

std::string put(std::initializer_list<const char*> ids) {
    std::string s = "[";
    for (const char* id : ids) {
        CashMove m;
        m.id = QString::fromUtf8(id);
        m.date = DateTime(2026, 3, 1, 10);
        m.kind = QStringLiteral("expense");
        s += (s.size() > 1 ? "," : "") + m.toJson().dump();
    }
    return s + "]";
}

}  // namespace

// Records put in, taken out and changed anywhere in a list, over many entries, come out in the places
// plain list edits give them; an entry that does not fit stops the replay with nothing of it applied.
TEST(JournalReplay, StepsAnywhereInAListGiveThePlainEditsResult) {
    const auto cash = [](const std::string& steps) { return "{\"cash\":[" + steps + "]}"; };
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::size_t applied;
    };
    std::vector<std::string> manyAtTheFront;
    for (int i = 0; i < 300; ++i) manyAtTheFront.push_back(cash(put({("f" + std::to_string(i)).c_str()})));
    manyAtTheFront.push_back(cash("150,-1," + put({"deep"})));
    manyAtTheFront.push_back(cash("305,-2"));
    manyAtTheFront.push_back(cash(put({"front"})));
    const Case cases[] = {
        {"put at the front", {cash(put({"n1", "n2"}))}, 1},
        {"changed in place", {cash("2,-1," + put({"r2"})), cash("9,-1," + put({"r9"}))}, 2},
        {"put in the middle, then at the end", {cash("5," + put({"m1", "m2"})), cash("12," + put({"e"}))}, 2},
        {"taken out", {cash("1,-3"), cash("-1"), cash("5,-1")}, 3},
        {"one replaced by two, two by one",
         {cash("-1," + put({"a", "b"})), cash("4,-2," + put({"z"})), cash("0," + put({"x"}))},
         2},  // a keep of 0 is no step of the writer's
        {"puts on both sides of a kept stretch", {cash(put({"f1"}) + ",3," + put({"f2"}) + ",2,-1")}, 1},
        {"a gap moved back and forth",
         {cash("8," + put({"p"})), cash(put({"q"})), cash("6,-2"), cash("9," + put({"s"})), cash("1,-1")},
         5},
        {"an entry past the end stops the replay",
         {cash(put({"ok"})), cash("11,-1"), cash(put({"never"}))},
         1},
        {"an entry of two lists, one not fitting, goes in not at all",
         {"{\"cash\":[" + put({"half"}) + "],\"invoices\":[1]}", cash(put({"never"}))},
         0},
        {"many at the front, then deep changes", manyAtTheFront, manyAtTheFront.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Replayed r = replayCash(c.entries);
        EXPECT_EQ(r.applied, c.applied);
        EXPECT_EQ(r.ids, r.expected);
    }
}
