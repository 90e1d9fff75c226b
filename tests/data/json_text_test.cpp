#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/json_read.h"
#include "data/json_tree.h"
#include "support/json_keys.h"

using namespace zv;

namespace {

// An object's text from its members in order, repeats and all.
std::string objectText(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (const auto& [k, v] : members) {
        if (out.size() > 1) out += ',';
        out += '"' + k + "\":" + v;
    }
    return out + '}';
}

std::vector<std::pair<std::string, std::string>> numbered(int count) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < count; ++i) out.emplace_back("k" + std::to_string(i), std::to_string(i));
    return out;
}

std::string described(JsonIn v) {
    switch (v.kind()) {
        case JsonIn::Kind::Text:
            return "text " + std::string(v.text());
        case JsonIn::Kind::List:
            return "list of " + std::to_string(v.elements().size());
        case JsonIn::Kind::Object:
            return "object of " + std::to_string(v.members().size());
        default:
            return v.numberText();
    }
}

// Every member as a view gives it, key and value.
std::vector<std::pair<std::string, std::string>> written(JsonIn o) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [k, v] : o.members()) out.emplace_back(std::string(k), described(v));
    return out;
}

}  // namespace

// Large objects compare their keys apart from nlohmann's walk; what they read and build must stay what
// nlohmann's own tree reads: a repeated key keeps its first place and takes its last value, wherever
// the repeat falls.
TEST(JsonText, LargeObjectsReadAsNlohmannsOwnTree) {
    auto repeated = [](int count, std::vector<std::pair<int, std::string>> again) {
        auto m = numbered(count);
        for (const auto& [i, v] : again) m.emplace_back("k" + std::to_string(i), v);
        return m;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
    } cases[] = {
        {"small, a repeat", repeated(5, {{1, "\"x\""}})},
        {"just below the index", repeated(15, {{0, "\"x\""}, {14, "[1]"}})},
        {"the key that starts the index, again", repeated(16, {{15, "\"x\""}})},
        {"repeats of keys from before and after the index",
         repeated(40, {{2, "\"a\""}, {30, "{}"}, {2, "7"}})},
        {"a repeat while the index is built",
         [] {
             auto m = numbered(10);
             m.emplace_back("k3", "\"x\"");
             for (const auto& e : numbered(30)) m.push_back(e);
             return m;
         }()},
        {"keys that order differently than they come",
         {{"b", "1"},        {"a", "2"},  {"", "3"},   {"\\u00e9", "4"}, {"é", "5"},
          {"a\\u0000", "6"}, {"b", "7"},  {"c", "8"},  {"d", "9"},       {"e", "10"},
          {"f", "11"},       {"g", "12"}, {"h", "13"}, {"i", "14"},      {"j", "15"},
          {"k", "16"},       {"l", "17"}, {"", "18"},  {"a", "19"},      {"a\\u0000", "20"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string inner = objectText(c.members);
        // The object alone, and the same inside a list inside an object beside another large one.
        for (const std::string& text :
             {inner, "{\"x\":[" + inner + "," + objectText(numbered(20)) + "],\"y\":" + inner + "}"}) {
            const Json own = Json::parse(text);
            EXPECT_EQ(parseJson(text).dump(), own.dump());
        }
        // Filled key by key, the same object.
        JsonObjectFiller filler;
        for (const auto& [k, v] : c.members)
            filler[Json::parse('"' + k + '"').get<std::string>()] = Json::parse(v);
        EXPECT_EQ(filler.take().dump(), Json::parse(inner).dump());

        // The records' own parser gives the same members.
        QuickParser quick;
        const auto parsed = quick.parse(inner, 0);
        ASSERT_TRUE(parsed);
        const Json own = Json::parse(inner);
        EXPECT_EQ(written(*parsed), written(JsonIn(own)));

        // Each key looked up on its own takes its last value too, asked for in either order, with
        // another object read in between; a key the object lacks gives none.
        const auto both = quick.parse("[" + inner + "," + objectText(numbered(3)) + "]", 0);
        ASSERT_TRUE(both);
        const std::vector<JsonIn> two = both->elements();
        std::vector<std::string> keys;
        for (const auto& [k, v] : own.items())
            if (k.find('\0') == std::string::npos) keys.push_back(k);
        for (int round = 0; round < 2; ++round) {
            for (const std::string& k : keys) {
                const auto got = two[0].find(k.c_str());
                ASSERT_TRUE(got) << k;
                EXPECT_EQ(described(*got), described(JsonIn(own[k]))) << k;
                ASSERT_TRUE(two[1].find("k1"));
                EXPECT_EQ(two[1].find("k1")->numberText(), "1");
            }
            EXPECT_FALSE(two[0].find("missing"));
            std::reverse(keys.begin(), keys.end());
        }
    }
}

// Outside text may be hostile: nesting as deep as the text is long, or one object of a great many
// keys. Either is refused or read, in time near that of any text as long.
TEST(JsonText, DeepAndWideTextIsRefusedOrReadInOnePass) {
    EXPECT_THROW(parseJson(test::nested(100000, false)), ReadError);
    EXPECT_THROW(parseJson(test::nested(100000, true)), ReadError);
    const Json wide = parseJson("{" + test::manyKeys(200000) + "}");
    ASSERT_EQ(wide.size(), 200000u);
    EXPECT_EQ(wide.begin().key(), "k000000");
    EXPECT_EQ((--wide.end()).key(), "k199999");
    const std::string again = "{" + test::manyKeys(200000) + "," + test::manyKeys(200000) + "}";
    EXPECT_EQ(parseJson(again).size(), 200000u);

    QuickParser quick;
    const std::string text = "{" + test::manyKeys(200000) + "," + test::manyKeys(1000) + "}";
    const auto parsed = quick.parse(text, 0);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->members().size(), 200000u);
}

// A record's date is read from its bytes where the writer's form allows; every text, in that form
// or near it, must come to what DateTime::parseIso makes of it, a refusal included.
TEST(JsonText, DatesReadAsTheGeneralReaderReadsThem) {
    const char* const cases[] = {
        "2026-03-01T10:00:00.000",     "2026-03-01T10:00:00.123456",
        "2026-03-01T23:59:59.999",     "2026-03-01T10:00:00",
        "0001-01-01T00:00:00.000",     "9999-12-31T23:59:59.999999",
        "2024-02-29T12:00:00.000",     "2026-03-01T10:00:00.5",
        "2026-03-01T10:00:00.1234567", "2026-03-01",
        "2026-03-01 10:00:00.000",     "2026-03-01t10:00:00.000",
        "2026-03-01T10:00:00.000Z",    "2026-03-01T10:00:00+02:00",
        " 2026-03-01T10:00:00.000",    "2026-03-01T10:00:00.000 ",
        "2026-03-01T24:00:00.000",     "2026-03-01T24:00:00.001",
        "2026-02-29T10:00:00.000",     "2026-13-01T10:00:00.000",
        "2026-00-10T10:00:00.000",     "2026-03-32T10:00:00.000",
        "0000-03-01T10:00:00.000",     "2026-03-01T10:60:00.000",
        "2026-03-01T10:00:60.000",     "2026-03-01T10:00:00,123",
        "2026-03-01T1a:00:00.000",     "2026-03-01T10:00:00.12a",
        "2026/03/01T10:00:00.000",     "+026-03-01T10:00:00.000",
        "2026-03-01T10:00:00.-12",     "",
        "٢٠٢٦-03-01T10:00:00.000",
    };
    for (const char* text : cases) {
        const auto fast = parseDate(text);
        const auto general = DateTime::parseIso(QString::fromUtf8(text));
        ASSERT_EQ(fast.has_value(), general.has_value()) << text;
        if (fast) EXPECT_TRUE(*fast == *general) << text;
    }
    // What the writer writes reads back as itself.
    const DateTime written(2026, 3, 1, 10, 5, 7, 123, 456);
    EXPECT_TRUE(parseDate(written.toIso().toStdString()) == written);
    EXPECT_TRUE(parseDate(DateTime(2026, 3, 1, 10, 5, 7, 123).toIso().toStdString()) ==
                DateTime(2026, 3, 1, 10, 5, 7, 123));
}
