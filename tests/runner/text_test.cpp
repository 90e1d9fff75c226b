/*
 * Runs the shared tables through utf8FromUtf16 and commandLineArguments with Qt's converter.
 * GivenArgv hands over arguments that are already split, so the splitting itself plays no part
 * here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runner/core/text.h"
#include "runner/qt/qt_runner_platform.h"
#include "text_cases.h"

namespace zv::runner::testing {
namespace {

class GivenArgv : public CommandLine {
  public:
    explicit GivenArgv(std::optional<std::vector<std::u16string>> argv) : argv_(std::move(argv)) {}
    std::optional<std::vector<std::u16string>> split() override { return argv_; }

  private:
    std::optional<std::vector<std::u16string>> argv_;
};

TEST(Utf8FromUtf16, StrictWithQtsConversion) {
    QtRunnerPlatform qt;
    // Null gives an empty string; the table can't hold this case because its inputs are string
    // objects.
    EXPECT_EQ(utf8FromUtf16(qt, nullptr), "");
    for (const auto& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8FromUtf16(qt, c.input.c_str()), c.expected);
    }
}

TEST(CommandLineArguments, AfterTheProgramsPathInOrder) {
    QtRunnerPlatform qt;
    for (const auto& c : argumentCases()) {
        SCOPED_TRACE(c.name);
        GivenArgv argv(c.argv);
        EXPECT_EQ(commandLineArguments(argv, qt), c.expected);
    }
    // No value stands for a failed split, which must give no arguments at all.
    GivenArgv unsplittable(std::nullopt);
    EXPECT_TRUE(commandLineArguments(unsplittable, qt).empty());
}

}  // namespace
}  // namespace zv::runner::testing
