#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zv::runner {

// The system's strict UTF-16 to UTF-8 conversion: an unpaired surrogate makes it fail.
class Utf16Converter {
  public:
    virtual ~Utf16Converter() = default;
    // UTF-8 bytes for the first `units` code units; 0 on failure.
    virtual std::size_t utf8Length(const char16_t* text, std::size_t units) = 0;
    // Converts into `out`, which has exactly `length` bytes; false on failure.
    virtual bool toUtf8(const char16_t* text, std::size_t units, char* out, std::size_t length) = 0;
};

// The longest argument that is converted; the rest is cut off.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// The UTF-8 form of a null-terminated string, or "" for none, an empty string and anything
// the strict conversion refuses (also a surrogate pair split by the cut).
std::string utf8FromUtf16(Utf16Converter& converter, const char16_t* text);

// The system's splitting of the process's command line; none when it fails.
class CommandLine {
  public:
    virtual ~CommandLine() = default;
    virtual std::optional<std::vector<std::u16string>> split() = 0;
};

// Every argument after the program's path, in order, as UTF-8; one that cannot be converted
// keeps its place as "". A command line that cannot be split gives no arguments.
std::vector<std::string> commandLineArguments(CommandLine& commandLine, Utf16Converter& converter);

}  // namespace zv::runner
