/*
 * Runs the shared tables through the Windows converter and command line splitter. The raw command
 * line is used here, so splitting and conversion are checked one after the other on the same row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runner/win32/win32_text.h"
#include "text_cases.h"

namespace zv::runner::testing {
namespace {

TEST(Win32Utf8FromUtf16, StrictWithTheSystemsConversion) {
    Win32Utf16Converter system;
    EXPECT_EQ(utf8FromUtf16(system, nullptr), "");
    for (const auto& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8FromUtf16(system, c.input.c_str()), c.expected);
    }
}

TEST(Win32CommandLineArguments, SplitByTheSystemsRules) {
    Win32Utf16Converter system;
    for (const auto& c : argumentCases()) {
        SCOPED_TRACE(c.name);
        Win32CommandLine commandLine(c.commandLine);
        // Checked before the conversion, so a failure shows which of the two steps went wrong.
        EXPECT_EQ(commandLine.split(), std::optional(c.argv));
        EXPECT_EQ(commandLineArguments(commandLine, system), c.expected);
    }
}

TEST(Win32CommandLineArguments, TheProcessesOwnCommandLineStartsWithTheProgram) {
    // Without an argument the object reads the command line of the running test program.
    Win32CommandLine own;
    const auto argv = own.split();
    ASSERT_TRUE(argv.has_value());
    ASSERT_FALSE(argv->empty());
    EXPECT_TRUE(argv->front().ends_with(u".exe")) << std::string(argv->front().begin(), argv->front().end());
}

}  // namespace
}  // namespace zv::runner::testing
