#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <type_traits>
#include <utility>

#include "data/store_errors.h"

namespace zv {

class UrlLauncher;

// Opens a chat with the phone and the prepared text in the messaging application (or the
// browser); when nothing could open it and the screen is still there, says so in red.
QCoro::Task<> openWhatsApp(QWidget* context, UrlLauncher& launcher, QString phone, QString text);

// Why an operation did not go ahead, as it stands, in the red floating message over the context's
// window. Every screen that shows a refusal in a toast shows it through here.
void showRefusal(QWidget* context, const Refusal& refusal);

// Runs the operation; when it refuses with a `Refused` (the refusal type of the operation called:
// SerialError, WalletError ...), shows why and gives false. Anything else it throws passes on.
template <class Refused, class Operation>
bool goesAhead(QWidget* context, Operation&& operation) {
    static_assert(std::is_base_of_v<Refusal, Refused>);
    try {
        std::forward<Operation>(operation)();
    } catch (const Refused& refusal) {
        showRefusal(context, refusal);
        return false;
    }
    return true;
}

}  // namespace zv
