/*
 * Completes a promise before it goes away, since an unfinished one would cancel its future.
 */
#include "platform/futures.h"

#include <QPromise>

namespace zv {

QFuture<bool> readyFuture(bool ok) {
    QPromise<bool> p;
    p.start();
    p.addResult(ok);
    p.finish();
    return p.future();
}

}  // namespace zv
