#include <gtest/gtest.h>

#include <QThread>
#include <string>
#include <vector>

#include "data/json_read.h"
#include "data/store_inside.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

bool sameBuffer(const QString& a, const QString& b) {
    return a.constData() == b.constData();
}

class SharedTextsInStore : public StoreFixture {
  protected:
    // Two sales of the same phone to the same customer.
    static Json twoSales() {
        Json doc = minimalDocument();
        for (const char* id : {"i1", "i2"})
            doc["invoices"].push_back(
                {{"id", id},
                 {"number", id[1] - '0'},
                 {"type", "sale"},
                 {"partyId", "cu1"},
                 {"partyName", "محمد"},
                 {"lines",
                  {{{"productId", "p1"}, {"name", "جالاكسي"}, {"qty", 1}, {"price", 100}, {"cost", 80}}}},
                 {"date", "2026-03-01T10:00:00.000000"}});
        return doc;
    }
};

}  // namespace

TEST(SharedTexts, EqualTextsShareOneBufferOnlyWhileAScopeLives) {
    const std::string a = "جالاكسي A1", b = "جالاكسي A1";
    EXPECT_FALSE(sameBuffer(SharedTexts::text(a), SharedTexts::text(b)));
    {
        SharedTexts outer;
        const QString first = SharedTexts::text(a);
        EXPECT_TRUE(sameBuffer(first, SharedTexts::text(b)));
        EXPECT_EQ(first, QStringLiteral("جالاكسي A1"));
        {
            SharedTexts inner;  // a scope of its own, then the outer one again
            EXPECT_FALSE(sameBuffer(first, SharedTexts::text(a)));
        }
        EXPECT_TRUE(sameBuffer(first, SharedTexts::text(a)));
        // Another thread has no scope of its own, so it shares nothing with this one.
        QString there;
        std::unique_ptr<QThread> t(QThread::create([&] { there = SharedTexts::text(a); }));
        t->start();
        t->wait();
        EXPECT_EQ(there, first);
        EXPECT_FALSE(sameBuffer(first, there));
    }
    EXPECT_FALSE(sameBuffer(SharedTexts::text(a), SharedTexts::text(b)));
}

// Many texts, each twice, so that the table grows past its first size several times over; texts that
// differ only in their last byte, or in length, stay apart.
TEST(SharedTexts, EveryTextReadsBackAsItself) {
    SharedTexts scope;
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) texts.push_back("منتج " + std::to_string(i));
    texts.push_back("منتج 1 ");
    texts.push_back("a");
    texts.push_back(std::string(500, 'x'));
    std::vector<QString> first;
    for (const std::string& t : texts) first.push_back(SharedTexts::text(t));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString again = SharedTexts::text(texts[i]);
        ASSERT_EQ(again, QString::fromStdString(texts[i])) << i;
        EXPECT_TRUE(sameBuffer(again, first[i])) << i;
    }
    EXPECT_TRUE(SharedTexts::text("").isEmpty());
}

// The lines of a loaded shop share their product's name; a change to one of them, even in place,
// reaches the document and leaves the other line as it was.
TEST_F(SharedTextsInStore, ALoadedShopSharesItsRepeatedTextsAndEachChangesAlone) {
    loadDocument(twoSales());
    ASSERT_EQ(inside(*store).invoices.size(), 2u);
    Invoice& one = *inside(*store).invoices[0];
    Invoice& two = *inside(*store).invoices[1];
    EXPECT_TRUE(sameBuffer(one.lines[0].name, two.lines[0].name));
    EXPECT_TRUE(sameBuffer(one.partyName, two.partyName));
    EXPECT_TRUE(sameBuffer(*one.partyId, *two.partyId));

    one.lines[0].name[0] = u'ق';
    two.partyName += QStringLiteral(" علي");
    inside(*store).commit();
    ASSERT_TRUE(settle());
    const Json doc = saved();
    EXPECT_EQ(doc, inside(*store)._toJson());
    EXPECT_EQ(doc["invoices"][0]["lines"][0]["name"], "قالاكسي");
    EXPECT_EQ(doc["invoices"][1]["lines"][0]["name"], "جالاكسي");
    EXPECT_EQ(doc["invoices"][0]["partyName"], "محمد");
    EXPECT_EQ(doc["invoices"][1]["partyName"], "محمد علي");
}
