#pragma once

// The store's general business error: thrown by a sale, installment sale, purchase or
// used-phone buy that breaks one of its rules. The operation has changed nothing, and the
// message is a complete Arabic sentence to show as it stands.

#include <QString>
#include <exception>
#include <string>

namespace zv {

class SerialError : public std::exception {
  public:
    explicit SerialError(QString message) : message(std::move(message)), utf8_(this->message.toStdString()) {}
    const char* what() const noexcept override { return utf8_.c_str(); }

    QString message;

  private:
    std::string utf8_;
};

}  // namespace zv
