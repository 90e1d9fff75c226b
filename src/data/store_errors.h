#pragma once

// Refusals: an operation that will not go ahead says why in one complete Arabic sentence, ready to
// show as it stands, and has changed nothing. Every refusal of the program is a `Refusal`: thrown
// by the operations that throw (as one of the types below, so that a caller can catch just the
// refusals of the operation it calls), or handed back by the operations that answer with "none, or
// the message" (`std::optional<Refusal>`). Screens show one with `showRefusal` (ui/messaging.h).
//
// What is not a refusal is not one of these: a caller's mistake that no screen can make (an
// argument outside an operation's contract) is a std::logic_error, and the platform's own failures
// (a file, a socket, a device) are std::runtime_error; both are faults of the program or the machine,
// and the screens that expect them say in their own words what failed.
//
// The others that derive from it: WalletError (data/wallet.h), ReadError (data/json_read.h) and
// TovrixFormatError, TovrixException (data/tovrix/tovrix_client.h), PrintError (print/printer.h).

#include <QString>
#include <exception>
#include <string>

namespace zv {

class Refusal : public std::exception {
  public:
    explicit Refusal(QString message) : message(std::move(message)), detail_(this->message.toStdString()) {}
    // When the account kept for the log (what()) says more than the user is told.
    Refusal(QString message, std::string detail) : message(std::move(message)), detail_(std::move(detail)) {}
    const char* what() const noexcept override { return detail_.c_str(); }

    QString message;  // what the user is told

  private:
    std::string detail_;
};

// The store's general business error: a sale, installment sale, purchase or used-phone buy that
// breaks one of its rules (stock, serials, installment terms, the used phone's IMEI and price), and
// a number series that has no number left.
class SerialError : public Refusal {
  public:
    using Refusal::Refusal;
};

}  // namespace zv
