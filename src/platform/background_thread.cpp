#include "platform/background_thread.h"

#include <QThread>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

namespace zv {

void markBackgroundThread() {
    static thread_local bool marked = false;
    if (marked) return;
    marked = true;
#if defined(Q_OS_LINUX) && defined(SCHED_BATCH)
    // Linux gives every normal thread the same priority; a batch thread keeps its share of the
    // processor but never preempts the one that woke it.
    sched_param none{};
    if (pthread_setschedparam(pthread_self(), SCHED_BATCH, &none) == 0) return;
#endif
    QThread::currentThread()->setPriority(QThread::LowPriority);
}

}  // namespace zv
