#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>

#include "data/store_inside.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

class DocumentBytes : public StoreFixture {};

// The demonstration shop, with fixed PIN salts, and one cash move of values that are easy to write
// wrongly.
void makeKnownShop(AppStore& s) {
    for (std::size_t i = 0; i < inside(s).cashiers.size(); ++i) {
        inside(s).cashiers[i]->pinSalt = QString(32, QChar(u'0' + int(i % 10)));
        inside(s).cashiers[i]->pinHash = QString(64, QChar(u'a' + int(i % 6)));
    }
    auto m = std::make_shared<CashMove>();
    m->id = "m-odd";
    m->date = DateTime(2026, 3, 1, 10, 0, 0, 1, 7);
    m->amount = -0.0;
    m->kind = "expense";
    m->note = "\"quoted\"\n\ttab \\ slash \u0001 \U0001F4F1 \u200f";
    inside(s).cash.insert(inside(s).cash.begin(), m);
    auto tiny = std::make_shared<CashMove>(*m);
    tiny->id = "m-tiny";
    tiny->amount = 1e-7;
    tiny->note = "";
    inside(s).cash.push_back(tiny);
    auto big = std::make_shared<CashMove>(*tiny);
    big->id = "m-big";
    big->amount = 123456789012.345;
    inside(s).cash.push_back(big);
}

}  // namespace

// A document saved from the same data has the same bytes as one saved by the writer this file was
// made with (ZARVELA_WRITE_GOLDEN=1 writes it anew).
TEST_F(DocumentBytes, SameDataGivesTheBytesOfTheKnownDocument) {
    load(true);
    makeKnownShop(*store);
    inside(*store).commit();
    ASSERT_TRUE(settle());
    // A second save, after the cache has seen every record, reuses texts: it must not differ either.
    inside(*store).commit();
    ASSERT_TRUE(settle());
    const QByteArray text = savedText().toUtf8();

    QFile golden(QStringLiteral(ZV_TEST_FILES "/demo_document.json"));
    if (qEnvironmentVariableIsSet("ZARVELA_WRITE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(text);
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    ASSERT_GT(expected.size(), 10000);
    if (text != expected) {
        qsizetype at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
        FAIL() << "first difference at byte " << at << ": "
               << text.mid(std::max<qsizetype>(0, at - 60), 120).toStdString()
               << "\nexpected: " << expected.mid(std::max<qsizetype>(0, at - 60), 120).toStdString();
    }
    // The tree writer gives the same bytes.
    EXPECT_EQ(text.toStdString(), inside(*store)._toJson().dump());
}

// With a journal, the document it is folded into has the same bytes as the one written whole.
TEST_F(DocumentBytes, AJournalFoldedInGivesTheBytesOfTheKnownDocument) {
    prefs.setKeepsJournals(true);
    store = makeStore();
    load(true);
    inside(*store).commit();
    ASSERT_TRUE(settle());
    makeKnownShop(*store);
    Changes changes;
    for (const auto& c : inside(*store).cashiers) changes.add(c);
    inside(*store).commit(changes);  // appended: the cash moves at the ends, the cashiers named
    ASSERT_TRUE(settle());
    ASSERT_GT(prefs.getJournal(AppStore::kDocumentKey)->size(), 100);
    store.reset();  // folds the journal in

    QFile golden(QStringLiteral(ZV_TEST_FILES "/demo_document.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_TRUE(savedText().toUtf8() == golden.readAll());
}
