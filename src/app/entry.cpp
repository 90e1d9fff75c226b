/*
 * Holds the single Application behind the two C entry points. zarvela_main creates it and launches
 * the run coroutine, which reports through ready; a failed start destroys it again, so another
 * zarvela_main call may follow.
 */
#include "app/entry.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/startup.h"
#include "platform/allocator.h"

namespace {
std::unique_ptr<zv::Application>& application() {
    static std::unique_ptr<zv::Application> app;
    return app;
}

QCoro::Task<> run(ZarvelaStart start) {
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    zv::StartConfig config{start.startAddress ? QString::fromUtf8(start.startAddress) : QString(),
                           start.profileDir ? QString::fromUtf8(start.profileDir) : QString(), true};
    auto& app = *application();
    const bool ok = co_await app.start(start.host, std::move(config));
    // Read before reset() destroys the object that knows it.
    const bool handedOver = !ok && app.handedOver();
    if (!ok) application().reset();
    if (!start.ready) co_return;
    if (!ok) {
        start.ready(start.context, handedOver ? kZarvelaHandedOver : kZarvelaFailed);
        co_return;
    }
    // Ready once the first screen has been laid out and drawn.
    QTimer::singleShot(0, [start] { start.ready(start.context, 0); });
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int zarvela_main(const ZarvelaStart* start) {
    // A refusal here returns 1 and never calls ready.
    if (!start || start->version != kZarvelaStartVersion || !start->host || application()) return 1;
    zv::tuneAllocator();
    application() = std::make_unique<zv::Application>();
    // run takes the struct by value, since the coroutine can go on after zarvela_main has returned
    // and the caller's struct is gone.
    run(*start);
    return 0;
}

extern "C" __attribute__((visibility("default"))) void zarvela_stop() {
    application().reset();
}
