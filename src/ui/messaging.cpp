#include "ui/messaging.h"

#include <QPointer>

#include "platform/url_launcher.h"
#include "ui/dialogs.h"
#include "ui/format.h"

namespace zv {

QCoro::Task<> openWhatsApp(QWidget* context, UrlLauncher& launcher, QString phone, QString text) {
    QPointer<QWidget> screen(context);
    // A named address: GCC 12 destroys temporaries inside a co_await expression twice.
    QUrl address = chatUrl(phone, text);
    const bool opened = co_await launcher.openExternal(std::move(address));
    if (!opened && screen && screen->isVisible()) toast(screen, QStringLiteral("تعذر فتح واتساب"), true);
}

void showRefusal(QWidget* context, const Refusal& refusal) {
    toast(context, refusal.message, true);
}

}  // namespace zv
