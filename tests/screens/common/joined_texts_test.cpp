#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "screens/common/joined_texts.h"

namespace zv {
namespace {

// Entry 1 has no text; entry 3 holds "c" in both of its texts; the last text ends the whole.
class JoinedTextsTest : public ::testing::Test {
  protected:
    JoinedTextsTest() { fill({{u"abc", u"x1"}, {}, {u"bcd"}, {u"c", u"cab"}, {u"جالاكسي", u"8806"}}); }
    void fill(const std::vector<std::vector<const char16_t*>>& entries) {
        texts.clear();
        for (const auto& entry : entries) {
            texts.beginEntry();
            for (const char16_t* t : entry) texts.add(QString::fromUtf16(t));
        }
    }
    std::vector<std::size_t> holding(const QString& query) {
        std::vector<std::size_t> out;
        EXPECT_TRUE(texts.forEachHolding(query, [&](std::size_t i) { out.push_back(i); }));
        return out;
    }
    JoinedTexts texts;
};

TEST_F(JoinedTextsTest, EveryEntryHoldingTheQueryOnceInOrder) {
    using Hits = std::vector<std::size_t>;
    const struct {
        const char16_t* query;
        Hits expected;
    } cases[] = {
        {u"bc", {0, 2}}, {u"c", {0, 2, 3}},    // entry 3 once, though both its texts hold it
        {u"cab", {3}},                         // a later text of an entry
        {u"x1", {0}},                          // the second text of the first entry
        {u"8806", {4}},                        // the very end of the joined text
        {u"جالا", {4}},  {u"cx", {}},          // would run from one text into the next of the same entry
        {u"1b", {}},                           // would run from one entry into the next
        {u"dc", {}},                           // the same across an entry with no text
        {u"ABC", {}},                          // letter case counts
        {u"abcx1", {}},  {u"", {0, 2, 3, 4}},  // every entry with a text
    };
    for (const auto& c : cases)
        EXPECT_EQ(holding(QString::fromUtf16(c.query)), c.expected)
            << QString::fromUtf16(c.query).toStdString();
    EXPECT_EQ(texts.entries(), 5u);
}

TEST_F(JoinedTextsTest, AQueryHoldingTheSeparatorIsLeftToTheCaller) {
    bool called = false;
    const QString query = QStringLiteral("c") + QChar(0) + QStringLiteral("cab");
    EXPECT_FALSE(texts.forEachHolding(query, [&](std::size_t) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(JoinedTextsTest, FilledAgainItHoldsOnlyTheNewEntries) {
    fill({{u"zz"}, {u"abc"}});
    EXPECT_EQ(texts.entries(), 2u);
    EXPECT_EQ(holding(QStringLiteral("abc")), (std::vector<std::size_t>{1}));
    EXPECT_EQ(holding(QStringLiteral("bcd")), (std::vector<std::size_t>{}));
    fill({});
    EXPECT_EQ(texts.entries(), 0u);
    EXPECT_EQ(holding(QStringLiteral("a")), (std::vector<std::size_t>{}));
    EXPECT_EQ(holding(QString()), (std::vector<std::size_t>{}));
}

}  // namespace
}  // namespace zv
