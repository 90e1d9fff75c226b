/*
 * Starts the runner on Qt; the application object is built before the platform and outlives it.
 */
#include <QApplication>

#include "runner/core/runner.h"
#include "runner/qt/qt_runner_platform.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zarvela"));
    zv::runner::QtRunnerPlatform platform;
    return zv::runner::runRunner(platform);
}
