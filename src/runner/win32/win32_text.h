#pragma once

#include <optional>
#include <string>

#include "runner/core/text.h"

namespace zv::runner {

// The system's strict conversion (an unpaired surrogate fails it).
class Win32Utf16Converter : public Utf16Converter {
  public:
    std::size_t utf8Length(const char16_t* text, std::size_t units) override;
    bool toUtf8(const char16_t* text, std::size_t units, char* out, std::size_t length) override;
};

// The system's standard splitting of the process's command line, or of a given one.
class Win32CommandLine : public CommandLine {
  public:
    Win32CommandLine() = default;
    explicit Win32CommandLine(std::u16string commandLine) : given_(std::move(commandLine)) {}
    std::optional<std::vector<std::u16string>> split() override;

  private:
    std::optional<std::u16string> given_;
};

}  // namespace zv::runner
