#include "runner/qt/qt_engine.h"

#include <QCoreApplication>
#include <cstdio>

namespace zv::runner {

QtViewController::QtViewController(const EngineProject& project, int width, int height)
    : library_(QString::fromStdString(project.appLibrary.string())) {
    entry_ = reinterpret_cast<ZarvelaMainFn>(library_.resolve("zarvela_main"));
    stop_ = reinterpret_cast<ZarvelaStopFn>(library_.resolve("zarvela_stop"));
    if (!hasEngine()) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(library_.errorString()));
        return;
    }
    host_ = new QWidget;
    host_->resize(width, height);
    // The application takes no arguments and the desktop has no start address.
    const ZarvelaStart start{kZarvelaStartVersion, host_, nullptr, nullptr, &QtViewController::onReady, this};
    started_ = entry_(&start) == 0;
}

QtViewController::~QtViewController() {
    if (started_) stop_();
    delete host_.data();
}

void QtViewController::onReady(void* context, int status) {
    auto* self = static_cast<QtViewController*>(context);
    if (status != 0) {
        // The run ends: with 0 when the program that has the data folder shows its window instead,
        // with 1 when the application could not start. Queued, since this may come before the
        // loop runs, when an exit would be lost.
        const int code = status == kZarvelaHandedOver ? 0 : 1;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        return;
    }
    self->ready_ = true;
    if (auto callback = std::exchange(self->nextFrame_, nullptr)) callback();
}

void QtViewController::setNextFrameCallback(std::function<void()> callback) {
    if (ready_) {
        callback();
        return;
    }
    nextFrame_ = std::move(callback);
}

void QtViewController::forceRedraw() {
    if (host_) host_->update();
}

}  // namespace zv::runner
