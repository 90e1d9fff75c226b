/*
 * Turns the split command line into UTF-8 strings through the two system interfaces.
 */
#include "runner/core/text.h"

namespace zv::runner {

std::string utf8FromUtf16(Utf16Converter& converter, const char16_t* text) {
    if (!text) return {};
    std::size_t units = 0;
    while (units < kMaxArgumentUnits && text[units] != 0) ++units;
    // Measured first, so the buffer has exactly the size the second call expects.
    const std::size_t length = converter.utf8Length(text, units);
    if (length == 0) return {};
    std::string out(length, '\0');
    if (!converter.toUtf8(text, units, out.data(), length)) return {};
    return out;
}

std::vector<std::string> commandLineArguments(CommandLine& commandLine, Utf16Converter& converter) {
    const auto argv = commandLine.split();
    std::vector<std::string> arguments;
    // Without the check for an empty list, size() - 1 below would wrap around to a huge reserve.
    if (!argv || argv->empty()) return arguments;
    arguments.reserve(argv->size() - 1);
    for (std::size_t i = 1; i < argv->size(); ++i)
        arguments.push_back(utf8FromUtf16(converter, (*argv)[i].c_str()));
    return arguments;
}

}  // namespace zv::runner
