/*
 * Converts UTF-16 to UTF-8 and splits the command line with the system's own functions.
 */
#include "runner/win32/win32_text.h"

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

namespace zv::runner {

namespace {
// Both types are 16 bits wide on Windows, so only the pointer's type changes.
const wchar_t* wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}
}  // namespace

std::size_t Win32Utf16Converter::utf8Length(const char16_t* text, std::size_t units) {
    // The system call treats a zero count as an error, so empty text is answered here; a failed
    // conversion gives 0 too.
    if (units == 0) return 0;
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide(text), int(units), nullptr, 0,
                                           nullptr, nullptr);
    return length > 0 ? std::size_t(length) : 0;
}

bool Win32Utf16Converter::toUtf8(const char16_t* text, std::size_t units, char* out, std::size_t length) {
    // The count is explicit, so no terminating null is added.
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide(text), int(units), out, int(length),
                               nullptr, nullptr) != 0;
}

std::optional<std::vector<std::u16string>> Win32CommandLine::split() {
    const wchar_t* line = given_ ? wide(given_->c_str()) : GetCommandLineW();
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line, &count);
    if (!argv) return std::nullopt;
    std::vector<std::u16string> arguments;
    arguments.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    // The array and its strings are one block from the system, freed once they are copied.
    LocalFree(argv);
    return arguments;
}

}  // namespace zv::runner
