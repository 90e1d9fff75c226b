/*
 * Supplies the runner's process services from Qt: text conversion, arguments, program folder,
 * window and event loop. Both conversion calls go through one strict encoder, so they agree on
 * length and on what fails.
 */
#include "runner/qt/qt_runner_platform.h"

#include <QApplication>
#include <QStringEncoder>

namespace zv::runner {

namespace {
// Strict: an unpaired surrogate is an error, not a replacement character.
std::optional<QByteArray> encodeStrict(const char16_t* text, std::size_t units) {
    // Stateless makes a high surrogate at the very end an error too, instead of being held back
    // for a next call.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(QStringView(text, qsizetype(units)));
    if (encoder.hasError()) return std::nullopt;
    return bytes;
}
}  // namespace

QtRunnerPlatform::QtRunnerPlatform() {
    // The runner ends the loop itself once the main window is gone.
    QApplication::setQuitOnLastWindowClosed(false);
}

std::size_t QtRunnerPlatform::utf8Length(const char16_t* text, std::size_t units) {
    const auto bytes = encodeStrict(text, units);
    // Empty text also gives 0, the same as a failure.
    return bytes ? std::size_t(bytes->size()) : 0;
}

bool QtRunnerPlatform::toUtf8(const char16_t* text, std::size_t units, char* out, std::size_t length) {
    const auto bytes = encodeStrict(text, units);
    // Copies only on an exact match, so `out` is neither overrun nor left partly filled.
    if (!bytes || std::size_t(bytes->size()) != length) return false;
    std::copy(bytes->begin(), bytes->end(), out);
    return true;
}

std::optional<std::vector<std::u16string>> QtRunnerPlatform::split() {
    std::vector<std::u16string> argv;
    for (const QString& argument : QCoreApplication::arguments()) argv.push_back(argument.toStdU16String());
    return argv;
}

std::filesystem::path QtRunnerPlatform::programFolder() {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

std::unique_ptr<RunnerWindow> QtRunnerPlatform::makeMainWindow(EngineProject project) {
    // The window keeps a reference to the engine member, so it must be released before this
    // platform. The plugin list is empty here.
    return std::make_unique<EngineWindow>(windows_, engine_, std::move(project), std::vector<Plugin>{});
}

int QtRunnerPlatform::runMessageLoop() {
    return QApplication::exec();
}

}  // namespace zv::runner
