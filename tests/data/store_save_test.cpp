/*
 * Checks that what the store holds in memory is what ends up in its saved document, whichever way
 * a record was changed. Tests edit records in place through inside(), commit, wait with settle()
 * and compare saved() with _toJson(); some also reopen the store to test the way back. A commit()
 * without arguments covers the whole store, while commit(Changes) looks at the named records and
 * the lists' ends and leaves the rest to an idle sweep. Tests of that sweep switch verifySaves
 * off, because with it on an unnamed change is an error.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <functional>

#include "data/serials.h"
#include "data/store_document.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

class StoreSave : public StoreFixture {
  protected:
    // A shop with one record of every core kind, saved once so that the save cache holds them all.
    void setUpRecords() {
        setUpShop();
        auto p = std::make_shared<Product>();
        p->id = "p1";
        p->name = "جالاكسي";
        p->cashierStock["c-2"] = 1;
        // Put first, so that the tests find this record at index 0 whatever setUpShop left in the
        // list; the other kinds are placed alike.
        inside(*store).products.insert(inside(*store).products.begin(), p);
        auto cu = std::make_shared<Party>();
        cu->id = "cu1";
        cu->name = "محمد";
        inside(*store).customers.insert(inside(*store).customers.begin(), cu);
        auto inv = std::make_shared<Invoice>();
        inv->id = "i1";
        inv->number = 1;
        inv->type = "sale";
        inv->date = clock.now();
        inv->lines = {Line("p1", "جالاكسي", 1, 100, 80, {"111"}), Line("p2", "غطاء", 2, 10, 5)};
        inside(*store).invoices.insert(inside(*store).invoices.begin(), inv);
        auto m = std::make_shared<CashMove>();
        m->id = "m1";
        m->date = clock.now();
        m->kind = "sale";
        m->note = "فاتورة";
        inside(*store).cash.insert(inside(*store).cash.begin(), m);
        auto b = std::make_shared<UsedBuy>();
        b->id = "u1";
        b->date = clock.now();
        b->imei = "356938035643809";
        b->checks = {{"الشاشة", true}, {"البطارية", true}};
        inside(*store).usedBuys.insert(inside(*store).usedBuys.begin(), b);
        inside(*store).commit();
        // This save must be finished before a test goes on. Otherwise the test's change could go
        // out with the first save and prove nothing about how changes are noticed.
        ASSERT_TRUE(settle());
    }
};

}  // namespace

// Screens change records in place and commit; whatever they touch must reach the document, also
// through a reference taken before an earlier commit, and also once the save cache has let go of
// its copies (saves not checked).
TEST_F(StoreSave, ChangesMadeInPlaceAreWritten) {
    using Change = std::function<void(AppStore&)>;
    // Each entry is a change that a cheap comparison could miss: a single character, an item deep
    // in a nested list, or -0.0, which compares equal to 0.0. They write to the records directly,
    // with no call that could tell the store what was touched.
    const std::pair<const char*, Change> cases[] = {
        {"line quantity", [](AppStore& s) { inside(s).invoices[0]->lines[0].qty = 3; }},
        {"serial added", [](AppStore& s) { inside(s).invoices[0]->lines[1].serials.push_back("222"); }},
        {"serial edited in place", [](AppStore& s) { inside(s).invoices[0]->lines[0].serials[0][0] = u'9'; }},
        {"line removed", [](AppStore& s) { inside(s).invoices[0]->lines.pop_back(); }},
        {"invoice turned into a return", [](AppStore& s) { inside(s).invoices[0]->returnOf = "i0"; }},
        {"name character",
         [](AppStore& s) {
             inside(s).products[0]->name[0] = u'ج';
             inside(s).products[0]->name[1] = u'x';
         }},
        {"text appended", [](AppStore& s) { inside(s).cash[0]->note += " 1"; }},
        {"cashier store quantity", [](AppStore& s) { inside(s).products[0]->cashierStock["c-2"] += 1; }},
        {"zero turned negative", [](AppStore& s) { inside(s).customers[0]->balance = -0.0; }},
        {"two signs flipped together",
         [](AppStore& s) {
             // Both signs flip, so quantity times price is the same as before; only a look at each
             // field shows the change.
             auto& l = inside(s).invoices[0]->lines[0];
             l.qty = -l.qty;
             l.price = -l.price;
         }},
        {"text swapped between two fields",
         [](AppStore& s) { std::swap(inside(s).customers[0]->phone, inside(s).customers[0]->address); }},
        {"checklist item", [](AppStore& s) { inside(s).usedBuys[0]->checks[1].second = false; }},
        {"battery", [](AppStore& s) { inside(s).usedBuys[0]->battery = 90; }},
        {"date", [](AppStore& s) { inside(s).cash[0]->date = inside(s).cash[0]->date.addDays(1); }},
        {"settings switch", [](AppStore& s) { inside(s).settings.modWallets = false; }},
        {"cashier name", [](AppStore& s) { inside(s).cashiers[0]->name = "مدير"; }},
        {"catalog colour", [](AppStore& s) { inside(s).companies[0]->color = 1; }},
    };
    for (const bool checked : {true, false})
        for (const auto& [what, change] : cases) {
            SCOPED_TRACE(std::string(what) + (checked ? ", checked" : ""));
            // Every case starts from emptied prefs and a new store, so none can lean on what an
            // earlier one saved.
            for (const QString& k : prefs.keys()) prefs.remove(k);
            StoreOptions options = testOptions();
            options.verifySaves = checked;
            store = std::make_unique<AppStore>(prefs, clock, options);
            setUpRecords();
            change(*store);
            inside(*store).commit();
            ASSERT_TRUE(settle());
            // The first check covers writing, the second reading: a store opened from the saved
            // text must hold the same data again.
            EXPECT_EQ(saved(), inside(*store)._toJson());
            EXPECT_EQ(inside(*reopen())._toJson(), inside(*store)._toJson());
        }
}

// A saved record's old text, let go of and its buffer taken by the next text of the same length,
// must not pass for unchanged: the cache holds the buffers its fingerprints point at.
TEST_F(StoreSave, ATextReplacedTwiceBetweenSavesIsWritten) {
    StoreOptions options = testOptions();
    options.verifySaves = false;
    store = std::make_unique<AppStore>(prefs, clock, options);
    setUpRecords();
    // Whether a freed buffer is handed out again is up to the allocator, so the swap is tried
    // twenty times. The letters run from a to t, hence each note differs from the one saved before
    // it and from the x written in between.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CashMove& m = *inside(*store).cash[0];
        m.note = QString(12, QChar(u'x'));                    // the saved text goes
        m.note = QString(12, QChar(char16_t(u'a' + round)));  // and a new one may take its place
        inside(*store).commit();
        ASSERT_TRUE(settle());
        ASSERT_EQ(saved()["cash"][0]["note"], std::string(12, char('a' + round)));
    }
}

// A screen may hold a reference to a line or a map entry while something else commits. The commit
// must therefore leave the store's own records where they are, and the next save must notice a
// write through the old reference.
TEST_F(StoreSave, ReferenceHeldAcrossACommitStillCounts) {
    setUpRecords();
    Line& line = inside(*store).invoices[0]->lines[0];
    double& qty = inside(*store).products[0]->cashierStock["c-2"];
    inside(*store).commit();
    ASSERT_TRUE(settle());
    line.name = "اسم جديد";
    qty = 9;
    inside(*store).commit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["invoices"][0]["lines"][0]["name"], "اسم جديد");
    EXPECT_EQ(saved()["products"][0]["cashierStock"]["c-2"], 9.0);
}

// Six hundred moves make a list long enough to be saved in several blocks, and the steps then
// shift, cut and reorder it.
TEST_F(StoreSave, ManyRecordsAddedRemovedAndReordered) {
    setUpShop();
    for (int i = 0; i < 600; ++i) {
        auto m = std::make_shared<CashMove>();
        m->id = QString::number(i);
        m->date = clock.now();
        m->kind = "sale";
        m->amount = i;
        inside(*store).cash.insert(inside(*store).cash.begin(), m);
    }
    inside(*store).commit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), inside(*store)._toJson());

    // The steps work on one list in turn, so their order counts: there are 600 moves after the
    // first step, then 599, 598 and 597. Indexes 300 and 477 are in range when their turn comes,
    // and emptying the list has to come last.
    const std::pair<const char*, std::function<void(RecordList<CashMove>&)>> steps[] = {
        {"new first",
         [](auto& l) {
             // The last move is put in front before it leaves the back, so the count stays at 600
             // and only the positions change.
             l.insert(l.begin(), l.back());
             l.pop_back();
         }},
        {"middle removed", [](auto& l) { l.erase(l.begin() + 300); }},
        {"oldest removed", [](auto& l) { l.pop_back(); }},
        {"newest removed", [](auto& l) { l.erase(l.begin()); }},
        {"reversed", [](auto& l) { std::reverse(l.begin(), l.end()); }},
        {"one changed", [](auto& l) { l[477]->amount = -1; }},
        {"emptied", [](auto& l) { l.clear(); }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step(inside(*store).cash);
        inside(*store).commit();
        ASSERT_TRUE(settle());
        EXPECT_EQ(saved(), inside(*store)._toJson());
        EXPECT_EQ(inside(*store).saver().stats().bytes,
                  savedText().toUtf8().size());  // told before it is written
    }
}

// Large lists are compared by several threads at once; the result must be the same.
TEST_F(StoreSave, LargeListsAreComparedInParts) {
    StoreOptions options = testOptions();
    options.verifySaves = false;  // checking would compare on the UI thread alone
    store = std::make_unique<AppStore>(prefs, clock, options);
    load();
    for (int i = 0; i < 6000; ++i) {
        auto m = std::make_shared<CashMove>();
        m->id = QString::number(i);
        m->date = clock.now();
        m->kind = "sale";
        inside(*store).cash.push_back(m);
    }
    inside(*store).commit();
    ASSERT_TRUE(settle());
    // The edits lie far apart, one in the middle and one at the last index, so that they can fall
    // to different threads.
    inside(*store).cash[3000]->note = "تغير";
    inside(*store).cash[5999]->amount = 5;
    // Moves the fourth record to the front: after the insert the old index 3 is index 4, and
    // erasing that one leaves 6000 records in the order 3, 0, 1, 2, 4 and on.
    inside(*store).cash.insert(inside(*store).cash.begin(), inside(*store).cash[3]);
    inside(*store).cash.erase(inside(*store).cash.begin() + 4);
    inside(*store).commit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), inside(*store)._toJson());
}

// Listeners are called inside commit, before anything is written, so the write count they read is
// still the old one. The single write shows up once settle has returned.
TEST_F(StoreSave, ListenersHearFirstThenTheDocumentIsWritten) {
    load();
    const int before = prefs.writeCount();
    // A count cannot be -1, so this value would show that the listener was not called during the
    // commit.
    int writesSeen = -1;
    QObject::connect(store.get(), &AppStore::changed, [&] { writesSeen = prefs.writeCount(); });
    inside(*store).commit();
    EXPECT_EQ(writesSeen, before);
    ASSERT_TRUE(settle());
    EXPECT_EQ(prefs.writeCount(), before + 1);
}

// After a failed write the change lives on in memory alone. The next commit writes the whole
// document, so the theme from the failed save arrives together with the new store name.
TEST_F(StoreSave, AFailedWriteIsNotSuccessAndTheNextCommitWritesAgain) {
    load();
    prefs.setFailWrites(true);
    store->setTheme(2);
    EXPECT_FALSE(settle());
    EXPECT_FALSE(store->lastSaveOk());
    EXPECT_FALSE(test::wait(inside(*store)._save()));
    prefs.setFailWrites(false);
    inside(*store).settings.storeName = "محل";
    inside(*store).commit();
    EXPECT_TRUE(settle());
    EXPECT_TRUE(store->lastSaveOk());
    EXPECT_EQ(saved()["settings"]["themeIndex"], 2);
    EXPECT_EQ(saved()["settings"]["storeName"], "محل");
}

// Whether saving works follows every finished save: the first failure says so once, with why, the
// failures after it say nothing new, and the next save that is stored ends it.
TEST_F(StoreSave, TheSaveHealthFollowsTheWritesAndSaysWhy) {
    load();
    // The signal marks a change in the kind of trouble, not each failed save: the count is 1 after
    // the first failure, still 1 after the second, 2 once a free space of 0 turns CannotWrite into
    // DiskFull, and 3 when a save works again.
    QSignalSpy told(store.get(), &AppStore::saveHealthChanged);
    EXPECT_TRUE(store->saveHealth().ok());

    prefs.setFailWrites(true);
    store->setTheme(1);
    EXPECT_FALSE(settle());
    EXPECT_EQ(store->saveHealth().trouble, SaveTrouble::CannotWrite);  // the room is not known
    EXPECT_GT(store->saveHealth().documentBytes, 100);
    EXPECT_EQ(told.count(), 1);
    store->setTheme(2);
    EXPECT_FALSE(settle());
    EXPECT_EQ(told.count(), 1);

    prefs.setFreeSpace(0);
    store->setTheme(3);
    EXPECT_FALSE(settle());
    EXPECT_EQ(store->saveHealth().trouble, SaveTrouble::DiskFull);
    EXPECT_EQ(store->saveHealth().freeBytes, 0);
    EXPECT_EQ(told.count(), 2);

    // Nothing changed since, yet the document is written again once there is room.
    prefs.setFailWrites(false);
    // No commit is made here, so saveAgain has to start a write on its own. Theme 3, whose save
    // failed above, is what it must bring into the document.
    store->saveAgain();
    EXPECT_TRUE(settle());
    EXPECT_TRUE(store->saveHealth().ok());
    EXPECT_EQ(told.count(), 3);
    EXPECT_EQ(saved()["settings"]["themeIndex"], 3);
}

// A failed write is put down to the room left where it goes: the new file must fit beside the old
// one, so the free space alone must hold the whole document.
TEST(SaveTroubleOfAFailedWrite, DependsOnTheFreeSpace) {
    constexpr qint64 kMega = 1024 * 1024;
    // With 6 MB to write, 4 KB free counts as a full disk, 4 MB as too little for both copies, and
    // 7 MB as enough, so the cause must lie elsewhere. When the free space is unknown, the disk is
    // not blamed either.
    const struct {
        qint64 bytes;
        std::optional<qint64> free;
        SaveTrouble trouble;
    } cases[] = {
        {2000, std::nullopt, SaveTrouble::CannotWrite},
        {2000, 0, SaveTrouble::DiskFull},
        {6 * kMega, 4 * 1024, SaveTrouble::DiskFull},
        {6 * kMega, 4 * kMega, SaveTrouble::NoRoomForBothCopies},  // 10 MB at first: the second save fails
        {6 * kMega, 6 * kMega, SaveTrouble::NoRoomForBothCopies},  // no room left for the blocks' rounding
        {6 * kMega, 7 * kMega, SaveTrouble::CannotWrite},          // room enough: something else failed
        {2000, 10 * kMega, SaveTrouble::CannotWrite},
    };
    for (const auto& c : cases)
        EXPECT_EQ(troubleOfFailedWrite(c.bytes, c.free), c.trouble) << c.bytes << " " << c.free.value_or(-1);
}

// Nothing is awaited between the commits, so a save may be under way when the next change comes.
// Only the last state is required; how many writes it took is left open.
TEST_F(StoreSave, QuickCommitsEndWithTheLatestState) {
    load();
    for (int i = 0; i < 20; ++i) {
        inside(*store).settings.storeName = QString::number(i);
        inside(*store).commit();
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["settings"]["storeName"], "19");
}

// There is no settle here: destroying the store must itself finish the pending save. The text can
// still be read afterwards because the prefs belong to the fixture, not to the store.
TEST_F(StoreSave, TheLastCommitIsKeptWhenTheStoreGoes) {
    load();
    inside(*store).settings.storeName = "آخر";
    inside(*store).commit();
    store.reset();
    EXPECT_EQ(saved()["settings"]["storeName"], "آخر");
}

// The fast reader of stored text must agree with the reader of a parsed document.
TEST(StoreDocument, TextAndTreeReadersAgree) {
    const PinHasher pins(2);
    const std::string c = R"({"id":"c","name":"n","pinSalt":"00","pinHash":"11"})";
    // The samples cover repeated keys, unknown keys and nested values, a number of 2^64 - 1 that a
    // signed 64-bit integer cannot hold, sections of the wrong type, and text after the closing
    // brace. The test does not say which of them can be read, only that both readers must decide
    // alike.
    const std::string docs[] = {
        R"({"cashiers":[)" + c + R"(]})",
        R"({"cashiers":[)" + c + R"(],"settings":null,"products":null,"x":{"cashiers":[]},"y":[[{}],1]})",
        R"({"cashiers":[)" + c + R"(],"cashiers":[)" + c + "," + c + R"(]})",  // the last key wins
        R"({"cash":[{"id":"m","date":"2026-03-01T10:00:00.5","kind":"sale","kind":"expense","amount":1}],)"
        R"("cashiers":[)" +
            c + R"(],"settings":{"storeName":"أ","extra":{"a":[1,{"b":null}]}}})",
        R"({"invoices":[{"id":"i","number":18446744073709551615,"type":"sale","date":"2026-03-01T10:00:00"}],)"
        R"("cashiers":[)" +
            c + R"(]})",
        R"({"cashiers":[)" + c + R"(],"products":[{"id":"p","name":"n","cashierStock":{"a":1,"b":2.5}}]})",
        R"({"cashiers":[)" + c + R"(],"devices":[{"id":"d","nested":{"deep":[1,2,{"x":"y"}]}}]})",
        R"({"cashiers":[)" + c + R"(],"settings":{"themeIndex":1.0}})",
        // A repeated key counts with its last value, also when an earlier one cannot be read.
        R"({"products":5,"cashiers":[)" + c + R"(],"products":[{"id":"p","name":"n"}]})",
        R"({"cashiers":[)" + c + R"(],"settings":[],"settings":{"storeName":"ب"}})",
        R"({"cashiers":[)" + c + R"(],"products":[{"id":1}],"products":null})",
        R"({"cashiers":[)" + c + R"(],"products":[[]],"products":[]})",
        R"({"cashiers":{},"cashiers":[)" + c + R"(]})",
        R"({"cashiers":[)" + c + R"(],"products":[],"products":[[]]})",
        R"({"cashiers":[)" + c + R"(],"settings":{"themeIndex":1},"settings":{"themeIndex":"1"}})",
        R"({"cashiers":[)" + c + R"(],"products":[[]]})",
        R"({"cashiers":{}})",
        R"({"settings":[],"cashiers":[)" + c + R"(]})",
        R"({"cashiers":[)" + c + R"(],"invoices":"none"})",
        R"([])",
        R"("text")",
        R"({"cashiers":[)" + c + R"(]}{})",
        R"({"cashiers":[]})",
        R"({})",
    };
    for (const std::string& text : docs) {
        SCOPED_TRACE(text);
        std::string fromTree, fromText;
        try {
            // Both results go through the same writer and are compared as text, so a written field
            // that the two readers fill differently shows up.
            fromTree = writeDocument(readDocument(Json::parse(text), pins)).dump();
        } catch (const std::exception& e) {
            // This route can fail in two places, in the parser or in the reader, so any standard
            // exception counts as a failure here.
            fromTree = std::string("fails: ") + (dynamic_cast<const ReadError*>(&e) ? "read" : "parse");
        }
        try {
            fromText = writeDocument(readDocumentText(QByteArray::fromStdString(text), pins)).dump();
        } catch (const ReadError&) {
            // The text reader is held to one kind of failure: an exception other than ReadError,
            // such as one of the parser's own, would leave the test body and fail it.
            fromText = "fails";
        }
        if (fromTree.rfind("fails", 0) == 0) {
            EXPECT_EQ(fromText, "fails");
        } else {
            EXPECT_EQ(fromText, fromTree);
        }
    }
}

namespace {

// A shop with enough records for several save blocks per list, saved once; saves are not checked
// (a change left unnamed is what the sweep is for).
class NamedCommit : public StoreSave {
  protected:
    // The known records stay at index 0; 300 copies follow in the invoices, products and
    // customers, and 600 new moves in the cash list. Indexes such as 150 or 400 are therefore well
    // inside, where a commit does not look unless told to.
    void SetUp() override {
        StoreOptions options = testOptions();
        options.verifySaves = false;
        store = std::make_unique<AppStore>(prefs, clock, options);
        setUpRecords();
        // Records after the first ones, so that a change can sit away from a list's ends.
        for (int i = 0; i < 300; ++i) {
            const QString id = "f" + QString::number(i);
            // A new record is made from the first one; adding the same pointer again would make an
            // edit of one change them all. The copy then needs an id of its own.
            inside(*store).invoices.push_back(std::make_shared<Invoice>(*inside(*store).invoices[0]));
            inside(*store).invoices.back()->id = id;
            inside(*store).products.push_back(std::make_shared<Product>(*inside(*store).products[0]));
            inside(*store).products.back()->id = id;
            inside(*store).customers.push_back(std::make_shared<Party>(*inside(*store).customers[0]));
            inside(*store).customers.back()->id = id;
        }
        for (int i = 0; i < 600; ++i) {
            auto m = std::make_shared<CashMove>();
            m->id = QString::number(i);
            m->date = clock.now();
            m->kind = "sale";
            m->amount = i;
            inside(*store).cash.push_back(m);
        }
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }
    qint64 sweepSaves() const { return inside(*store).saver().stats().sweepSaves; }
};

}  // namespace

// Whatever a named commit leaves out, the written document ends equal to the data once the sweep
// has run; what it names (or what the lists' ends show) is written by the commit itself.
TEST_F(NamedCommit, TheDocumentAlwaysEndsEqualToTheData) {
    // Each change is made twice, named and not, so none sets a value it already has.
    using Change = std::function<void(AppStore&, Changes&)>;
    struct Case {
        const char* what;
        Change change;
        bool endsShowIt;  // the lists' ends (their first and last records) alone show the change
    };
    // The lambdas alter the data and add the record to c, often in one comma expression. Where the
    // Changes parameter has no name, the change is one the commit is expected to see without help.
    // All cases run one after the other on the same store, so each starts from what the last one
    // left.
    const Case cases[] = {
        {"old move's amount",
         [](AppStore& s, Changes& c) { inside(s).cash[400]->amount -= 7, c.add(inside(s).cash[400]); },
         false},
        {"invoice line",
         [](AppStore& s, Changes& c) {
             inside(s).invoices[0]->lines[0].qty += 5, c.add(inside(s).invoices[0]);
         },
         true},
        {"product stock in a cashier's store",
         [](AppStore& s, Changes& c) {
             inside(s).products[0]->cashierStock["c-2"] += 4, c.add(inside(s).products[0]);
         },
         true},
        {"customer's text edited in place",
         [](AppStore& s, Changes& c) {
             inside(s).customers[0]->name[0] = u'ح', c.add(*inside(s).customers[0]);
         },
         true},
        {"older invoice's line",
         [](AppStore& s, Changes& c) {
             inside(s).invoices[150]->lines[0].qty += 5, c.add(inside(s).invoices[150]);
         },
         false},
        {"stock of a product further down",
         [](AppStore& s, Changes& c) {
             inside(s).products[150]->cashierStock["c-2"] += 4, c.add(inside(s).products[150]);
         },
         false},
        {"text edited in place further down",
         [](AppStore& s, Changes& c) {
             inside(s).customers[150]->name[0] = u'ح', c.add(*inside(s).customers[150]);
         },
         false},
        {"new move first",
         [](AppStore& s, Changes&) {
             auto m = std::make_shared<CashMove>(*s.cash[5]);
             m->id = "new";
             inside(s).cash.insert(inside(s).cash.begin(), m);
         },
         true},
        {"new cashier last",
         [](AppStore& s, Changes&) {
             inside(s).cashiers.push_back(std::make_shared<Cashier>(*inside(s).cashiers[0]));
         },
         true},
        {"first record changed and a new one put before it",
         [](AppStore& s, Changes& c) {
             inside(s).cash[0]->note = "أول";
             c.add(inside(s).cash[0]);
             inside(s).cash.insert(inside(s).cash.begin(), std::make_shared<CashMove>(*inside(s).cash[3]));
         },
         true},  // the old first block is cut anew with the new record
        {"middle record removed",
         [](AppStore& s, Changes&) { inside(s).cash.erase(inside(s).cash.begin() + 300); }, true},
        {"middle record replaced",
         [](AppStore& s, Changes& c) {
             inside(s).cash[250] = std::make_shared<CashMove>(*s.cash[251]);
             c.add(inside(s).cash[250]);
         },
         false},
        {"two records swapped",
         [](AppStore& s, Changes& c) {
             // Both places are named, since each now holds the other's record although neither
             // record changed in itself.
             std::swap(inside(s).cash[100], inside(s).cash[500]);
             c.add(inside(s).cash[100]).add(inside(s).cash[500]);
         },
         false},
        {"settings", [](AppStore& s, Changes&) { inside(s).settings.storeName = "جديد"; }, true},
        {"a record of another list named",
         [](AppStore& s, Changes& c) {
             // Naming an untouched cash move as well must do no harm: the invoice is still written
             // and the sweep finds nothing more.
             inside(s).invoices[150]->paid += 3, c.add(inside(s).invoices[150]).add(inside(s).cash[2]);
         },
         false},
    };
    for (const auto& [what, change, endsShowIt] : cases) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(what) + (named ? ", named" : ", not named"));
            Changes given, unused;
            // In the unnamed run the lambda still names its records, but into a set that is thrown
            // away, so the commit below gets an empty one.
            change(*store, named ? given : unused);
            const qint64 sweepsBefore = sweepSaves();
            inside(*store).commit(given);
            ASSERT_TRUE(settle());
            // An unnamed change away from the ends may still be missing from the document at this
            // point, so nothing is claimed about it until the sweep has run.
            if (named || endsShowIt) {
                EXPECT_EQ(saved(), inside(*store)._toJson());
            }
            inside(*store)._sweepNow();
            ASSERT_TRUE(settle());
            EXPECT_EQ(saved(), inside(*store)._toJson());
            EXPECT_EQ(inside(*reopen())._toJson(), inside(*store)._toJson());
            // The sweep saves only what the commit could not see.
            EXPECT_EQ(sweepSaves() - sweepsBefore, named || endsShowIt ? 0 : 1);
        }
    }
}

// Nothing calls _sweepNow here; the sweep has to move on while the event loop runs. The ten-second
// limit turns a sweep that never ends into a failure instead of a hang.
TEST_F(NamedCommit, TheSweepRunsByItselfBetweenEvents) {
    inside(*store).cash[123]->note = "منسي";
    inside(*store).commit(Changes{});
    QElapsedTimer t;
    t.start();
    while (inside(*store).saver().sweeping() && t.elapsed() < 10000) QCoreApplication::processEvents();
    ASSERT_FALSE(inside(*store).saver().sweeping());
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["cash"][123]["note"], "منسي");
}

// The change is not named and the test runs no event loop after the commit, so destroying the
// store has to take the last look at the data and write what it finds.
TEST_F(NamedCommit, AChangeLeftUnnamedIsWrittenWhenTheStoreGoes) {
    inside(*store).customers[150]->phone = "0123";  // away from the ends, which every commit looks at
    inside(*store).commit(Changes{});
    store.reset();
    EXPECT_EQ(saved()["customers"][150]["phone"], "0123");
}

// With saves checked, as in the store's tests, a named commit that leaves a change out fails, so
// the store's own operations are held to naming everything they change. A list's first and last
// records are always looked at.
TEST_F(StoreSave, CheckedSavesRefuseAChangeLeftUnnamed) {
    setUpRecords();
    // Two copies make three invoices, so index 1 is neither the first nor the last.
    for (int i = 0; i < 2; ++i)
        inside(*store).invoices.push_back(std::make_shared<Invoice>(*inside(*store).invoices[0]));
    inside(*store).commit();
    Invoice& middle = *inside(*store).invoices[1];
    middle.paid = 9;
    // The refused commit leaves paid at 9 in memory, and the same change passes as soon as the
    // invoice is named.
    EXPECT_THROW(inside(*store).commit(Changes{}), std::logic_error);
    EXPECT_NO_THROW(inside(*store).commit(Changes{}.add(middle)));
    inside(*store).invoices[0]->paid = 8;
    inside(*store).invoices[2]->paid = 7;
    EXPECT_NO_THROW(inside(*store).commit(Changes{}));
}

namespace {

// A shop whose lists run over several save blocks, the records the counter works on among them,
// and saves left unchecked, so that only the written document tells whether a commit named enough.
class CounterCommits : public ShopFixture {
  protected:
    // The products, parties and device the steps work on are added between two rounds of fillers.
    // They lie inside their lists whichever end the helpers add to, so the look at the ends cannot
    // cover up a missing name.
    void SetUp() override {
        StoreOptions options = testOptions();
        options.verifySaves = false;
        store = std::make_unique<AppStore>(prefs, clock, options);
        setUpShop();
        fillers();
        phone = addProduct("جالاكسي A15", 9000, 7000, 0, true);
        cover = addProduct("جراب", 100, 40, 50);
        customer = addCustomer("محمد");
        supplier = addSupplier("الوكيل");
        addDevice(imei(1), *phone, 7000);
        wallet = std::make_shared<Wallet>("w1", "فودافون", WalletProvider::vodafone);
        inside(*store).wallets.push_back(wallet);
        fillers();
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }
    void fillers() {
        for (int i = 0; i < 150; ++i) {
            addProduct("صنف", 10, 5, 3);
            addCustomer("عميل");
            addSupplier("مورد");
            // The number is the list's length plus 100, which keeps clear of phones 1 and 2 and
            // grows with each device. From an empty list the first round gives 100 to 249, and the
            // second starts at 251, as the phone's own device was added in between.
            addDevice(imei(100 + inside(*store).devices.size()), *store->products[0], 5, "main", "sold");
            auto m = std::make_shared<CashMove>();
            m->id = store->newId();
            m->date = clock.now();
            m->kind = "sale";
            m->amount = 100;
            inside(*store).cash.insert(inside(*store).cash.begin(), m);
        }
    }
    // The prefix 35 and the number padded to twelve digits make 14, and the check digit completes
    // the 15 of an IMEI; imei(1) is built on 35000000000001.
    static QString imei(std::size_t n) {
        return withImeiCheckDigit(QString("35%1").arg(n, 12, 10, QChar('0')));
    }
    qint64 sweepSaves() const { return inside(*store).saver().stats().sweepSaves; }

    std::shared_ptr<Product> phone, cover;
    std::shared_ptr<Party> customer, supplier;
    std::shared_ptr<Wallet> wallet;
};

}  // namespace

// Every operation of the store names what it changes (none commits plainly: only a restore, which
// replaces the whole store, does): each one's own save already writes the document equal to the
// data, and the idle sweep finds nothing left to write.
TEST_F(CounterCommits, EachOperationWritesAllItChangedAtOnce) {
    // The steps share these variables and build on one another: a record made in one is used by
    // later ones, so they cannot be reordered freely.
    std::shared_ptr<UsedBuy> tradeIn;
    std::shared_ptr<RepairTicket> ticket;
    const auto openRepair = [&](const QString& serial, double deposit) {
        RepairIntake intake;
        intake.deposit = deposit;
        intake.imei = serial;
        return inside(*store).openRepair("منى", "جالاكسي", "الشاشة", "0111", 400, intake);
    };
    std::shared_ptr<OnlineOrder> order;
    // Sent twice under the same external id, first as delivered and then as returned, so the
    // second call is about the same order as the first.
    OnlineOrder platform;
    platform.externalId = "77";
    platform.date = clock.now();
    platform.source = "tovrix";
    platform.customerName = "زبون الموقع";
    using Step = std::function<void()>;
    const std::pair<const char*, Step> steps[] = {
        {"cash sale of a phone and a cover",
         [&] {
             std::vector<Line> lines{line(*phone, 1, 9000, {imei(1)}), line(*cover, 2, 100)};
             inside(*store).saveSale(lines, 9200);
         }},
        {"phone taken in trade",
         [&] {
             UsedPurchase in;
             in.imei = imei(2);
             in.price = 1500;
             in.product = phone;
             in.payFromCash = false;
             tradeIn = inside(*store).saveUsedPurchase(in);
         }},
        {"credit sale with the trade-in",
         [&] {
             // Thirty covers come to 3000. Of the 2000 paid, the trade-in stands for 1500 and the
             // cash box gets 500; the other 1000 goes on the customer's balance. One commit thus
             // has to name records in several lists.
             std::vector<Line> lines{line(*cover, 30, 100)};
             SaleOptions opt;
             opt.customer = customer;
             opt.tradeIn = tradeIn;
             inside(*store).saveSale(lines, 2000, opt);
         }},
        {"customer pays part", [&] { inside(*store).settle(*customer, 300); }},
        {"customer's opening balance set", [&] { store->setOpening(*customer, 250); }},
        {"new customer added at the counter",
         [&] {
             auto walkIn = std::make_shared<Party>();
             walkIn->id = "new";
             walkIn->name = "زبون جديد";
             walkIn->opening = 40;
             walkIn->balance = 40;
             inside(*store).upsertParty(walkIn);
         }},
        {"installment sale",
         [&] {
             inside(*store).saveInstallmentSale(customer, DateTime(2026, 4, 1),
                                                Guarantor{"سامح", "0100", "", ""}, {line(*cover, 5, 100)}, 3,
                                                100, 20, 10);
         }},
        {"late fee", [&] { store->collectLateFee(*store->plans[0], 20); }},
        {"installments paid", [&] { store->payInstallments(*store->plans[0], 150); }},
        {"sale payment moved to a wallet",
         [&] { store->moveSalePaymentToWallet(*store->invoices.back(), *wallet, 500); }},
        {"wallet topped up from the box",
         [&] { inside(*store).walletTx(WalletTxKind::topup, "", *wallet, 1000); }},
        {"purchase that buys the sold phone back",
         [&] {
             // The phone sold in the first step comes back under its old serial, which lets later
             // steps put it on a shelf, into repair and across to the counter.
             std::vector<Line> lines{line(*cover, 10, 40), line(*phone, 1, 6000, {imei(1)})};
             inside(*store).savePurchase(lines, supplier, 1000);
         }},
        {"supplier paid", [&] { inside(*store).settle(*supplier, 2000); }},
        {"local order placed",
         [&] { order = inside(*store).placeOrder("منى", "0111", "", "", {line(*cover, 1, 100)}); }},
        {"local order delivered", [&] { store->setOrderStatus(order, OrderStatus::delivered); }},
        {"platform order delivered",
         [&] {
             platform.status = OrderStatus::delivered;
             platform.lines = {line(*cover, 2, 100)};
             inside(*store).upsertExternalOrder(platform, true);
         }},
        {"platform order returned",
         [&] {
             platform.status = OrderStatus::returned;
             inside(*store).upsertExternalOrder(platform, true);
         }},
        {"counter cashier added", [&] { store->addCashier("سارة", "1111", false); }},
        {"counter cashier removed with a phone and covers on her shelf",
         [&] {
             // Put on her shelf as the demo's transfer would, without a commit of its own.
             const auto sara = inside(*store).cashiers.back();
             const auto unit = inside(*store).deviceBySerial(imei(1));
             // The device's store and the quantities of both products change here, so the commit
             // made by removeCashier has to name the device, the phone and the cover for all of it
             // to be written.
             unit->storeId = sara->id;
             phone->addQty("main", -1);
             phone->addQty(sara->id, 1);
             cover->addQty("main", -4);
             cover->addQty(sara->id, 4);
             store->removeCashier(sara);
         }},
        {"product edited in place",
         [&] {
             // The price is set on the store's own record before the call, so upsertProduct is
             // handed an object the store already holds and cannot find the change by comparing
             // the two.
             phone->price = 9500;
             inside(*store).upsertProduct(phone);
         }},
        {"company, section and category added",
         [&] {
             const auto company = inside(*store).addCompany("شاومي");
             const auto section = inside(*store).addSection(company->id, "موبايلات");
             inside(*store).addCategory(section->id, "ريدمي");
         }},
        {"theme chosen", [&] { store->setTheme(2); }},
        {"product deleted", [&] { store->deleteProduct(inside(*store).products[120]); }},
        {"prices raised", [&] { store->adjustPrices(std::nullopt, 10); }},
        {"customer's balance fixed",
         [&] {
             customer->opening += 75;  // the balance left behind, as older data may have it
             store->fixBalance(*customer);
         }},
        {"expense paid", [&] { store->addCash("expense", "كهرباء", 120); }},
        {"repair of the phone opened with a deposit", [&] { ticket = openRepair(imei(1), 150); }},
        {"repair status", [&] { store->setRepairStatus(*ticket, RepairStatus::repairing, "بدأ"); }},
        {"repair labour and technician", [&] { store->updateRepair(*ticket, 250, QString("كريم")); }},
        {"repair part taken from stock",
         [&] { EXPECT_EQ(store->addRepairPart(*ticket, *cover), std::nullopt); }},
        {"repair part given back", [&] { store->removeRepairPart(*ticket, ticket->parts.front()); }},
        {"repair delivered, the phone available again",
         [&] {
             store->addRepairPart(*ticket, *cover);
             store->deliverRepair(*ticket);
         }},
        {"repair cancelled, its part and deposit given back",
         [&] {
             // This needs the delivery in the step before, which made the phone available for
             // another repair.
             const auto other = openRepair(imei(1), 80);
             store->addRepairPart(*other, *cover);
             store->cancelRepair(*other, "العميل رجع في كلامه");
         }},
        {"wallet added",
         [&] {
             inside(*store).saveWallet(std::make_shared<Wallet>("w2", "اتصالات", WalletProvider::vodafone));
         }},
        {"wallet edited",
         [&] {
             wallet->name = "فودافون كاش";
             inside(*store).saveWallet(wallet);
         }},
        {"wallet reconciled", [&] { store->reconcileWallet(*wallet, 40); }},
        {"covers moved to the counter", [&] { inside(*store).transfer(cover->id, 3); }},
        {"phones moved to the counter",
         [&] { inside(*store).transferDevices(inside(*store).devicesOf(phone->id, "main")); }},
        {"backup written", [&] { store->backupWritten(store->exportBackup().at); }},
        {"shop set up again", [&] { store->finishSetup("مدير", "0100", "4321", "محل جديد", "general"); }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        const Json before = inside(*store)._toJson();
        const qint64 sweepsBefore = sweepSaves();
        // Both counters are read before the step: the first marks the point from which named
        // changes are asked for, and the second must not move, since it counts commits made
        // without names.
        const quint64 generation = inside(*store).commits_, plain = inside(*store).plainCommits_;
        step();
        // Every commit of the step named its records, so that the kept figures look at those alone.
        EXPECT_TRUE(inside(*store)._namedSince<Product>(generation).has_value());
        EXPECT_EQ(inside(*store).plainCommits_, plain);
        // A step that did nothing would pass the checks that follow, so it must first be shown to
        // have changed the data.
        ASSERT_NE(inside(*store)._toJson(), before);
        ASSERT_TRUE(settle());
        // Compared before _sweepNow is called, so the step's own save should have written
        // everything. The sweep count checked below then confirms that no sweep had to add a save.
        EXPECT_EQ(saved(), inside(*store)._toJson());
        inside(*store)._sweepNow();
        ASSERT_TRUE(settle());
        EXPECT_EQ(sweepSaves(), sweepsBefore);
    }
    EXPECT_EQ(inside(*reopen())._toJson(), inside(*store)._toJson());
}
