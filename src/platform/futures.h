#pragma once

#include <QFuture>

namespace zv {

// A future that has already finished with `ok`: for writes that are done, or refused, at once.
QFuture<bool> readyFuture(bool ok);

}  // namespace zv
