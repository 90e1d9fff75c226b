#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

namespace zv {

class UrlLauncher;

// Opens a chat with the phone and the prepared text in the messaging application (or the
// browser); when nothing could open it and the screen is still there, says so in red.
QCoro::Task<> openWhatsApp(QWidget* context, UrlLauncher& launcher, QString phone, QString text);

}  // namespace zv
