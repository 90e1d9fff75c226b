#pragma once

// The conversion and argument tables, shared by the Linux tests (Qt's conversion) and the Windows
// tests (the system's own conversion and splitting, run under Wine). Standard C++ only.

#include <string>
#include <vector>

namespace zv::runner::testing {

inline std::string bytes(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}
inline std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list);
}

struct ConversionCase {
    const char* name;
    std::u16string input;
    std::string expected;
};

inline std::vector<ConversionCase> conversionCases() {
    const char16_t high = 0xD83D, low = 0xDCF1;  // U+1F4F1, a mobile phone
    std::vector<ConversionCase> cases = {
        {"empty", u"", ""},
        {"ascii", u"abc", "abc"},
        {"arabic", u"زرفيلا", bytes(u8"زرفيلا")},
        {"surrogate pair", units({u'a', high, low}), bytes(u8"a\U0001F4F1")},
        {"unpaired high surrogate", units({u'a', 0xD800, u'b'}), ""},
        {"unpaired low surrogate", units({0xDC00}), ""},
        {"pair in the wrong order", units({low, high}), ""},
        {"high surrogate at the end", units({u'a', high}), ""},
        {"longest argument", std::u16string(32767, u'x'), std::string(32767, 'x')},
        {"one unit too long", std::u16string(32768, u'x'), std::string(32767, 'x')},
        {"arabic past the cut", std::u16string(32767, u'x') + u"ز", std::string(32767, 'x')},
    };
    // A surrogate pair just inside the cut survives; one that the cut splits empties the argument.
    cases.push_back({"pair ends at the cut", std::u16string(32765, u'x') + units({high, low}),
                     std::string(32765, 'x') + bytes(u8"\U0001F4F1")});
    cases.push_back({"cut splits a pair", std::u16string(32766, u'x') + units({high, low}), ""});
    return cases;
}

struct ArgumentCase {
    const char* name;
    std::u16string commandLine;        // as the system hands it to the process
    std::vector<std::u16string> argv;  // what the system's splitting makes of it
    std::vector<std::string> expected;
};

inline std::vector<ArgumentCase> argumentCases() {
    return {
        {"the program's path alone", u"zarvela.exe", {u"zarvela.exe"}, {}},
        {"two arguments", u"zarvela.exe a \"b c\"", {u"zarvela.exe", u"a", u"b c"}, {"a", "b c"}},
        {"quoted path with spaces",
         u"\"C:\\Program Files\\Zarvela\\zarvela.exe\" a",
         {u"C:\\Program Files\\Zarvela\\zarvela.exe", u"a"},
         {"a"}},
        {"arabic", u"zarvela.exe زرفيلا", {u"zarvela.exe", u"زرفيلا"}, {bytes(u8"زرفيلا")}},
        {"an empty quoted argument", u"zarvela.exe \"\" x", {u"zarvela.exe", u"", u"x"}, {"", "x"}},
        {"escaped quote and plain backslashes",
         u"zarvela.exe \"a\\\"b\" c\\\\d",
         {u"zarvela.exe", u"a\"b", u"c\\\\d"},
         {"a\"b", "c\\\\d"}},
        {"an unpaired surrogate keeps its place",
         u"zarvela.exe a " + units({0xD800}) + u" c",
         {u"zarvela.exe", u"a", units({0xD800}), u"c"},
         {"a", "", "c"}},
    };
}

}  // namespace zv::runner::testing
