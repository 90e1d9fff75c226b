/*
 * Passes an address to the desktop's handler, or records it and returns a preset answer.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace zv {

QCoro::Task<bool> QtUrlLauncher::openExternal(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}

QCoro::Task<bool> FakeUrlLauncher::openExternal(QUrl url) {
    opened_.append(url);
    co_return succeeds_;
}

}  // namespace zv
