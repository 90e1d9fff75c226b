// Built into the ThreadSanitizer test program only. Qt is not built with ThreadSanitizer, so the
// order its own primitives keep between threads is invisible to it: a task handed to QThreadPool
// and the wait for the pool's tasks, a call queued to another thread's object, the last holder of a
// future's results letting them go, a QSemaphore
// released and acquired, a QMutex taken after another thread waited on it (its slow path is in the
// library). Code on both sides would then seem to race although Qt orders it.
// The program's calls to those entries come here instead (a definition in the program comes before
// the library's): each tells ThreadSanitizer of the order and calls the library's own entry.

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <QFutureInterface>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <functional>

namespace {

// The library's own entry of a mangled name.
template <class F>
F qtEntry(const char* name) {
    void* entry = dlvsym(RTLD_NEXT, name, "Qt_6");
    if (!entry) entry = dlsym(RTLD_NEXT, name);
    return reinterpret_cast<F>(entry);
}

// The task, with its order told: released once it is whole, acquired before it runs. The task's
// own address is the mark, so the pool's thread reads nothing of it before the acquire. Once it is
// gone, its end is released on the pool, which waitForDone acquires.
class OrderedTask final : public QRunnable {
  public:
    OrderedTask(QThreadPool* pool, std::function<void()> task) : pool_(pool), task_(std::move(task)) {
        setAutoDelete(true);
    }
    ~OrderedTask() override {
        task_ = nullptr;
        __tsan_release(pool_);
    }
    void run() override {
        __tsan_acquire(this);
        task_();
    }

  private:
    QThreadPool* pool_;
    std::function<void()> task_;
};

QRunnable* ordered(QThreadPool* pool, std::function<void()> task) {
    auto* runnable = new OrderedTask(pool, std::move(task));
    __tsan_release(runnable);
    return runnable;
}

// A call queued to an object, with its order told the same way.
class OrderedSlot final : public QtPrivate::QSlotObjectBase {
  public:
    explicit OrderedSlot(QtPrivate::QSlotObjectBase* call) : QSlotObjectBase(&impl), call_(call) {}

  private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* me = static_cast<OrderedSlot*>(self);
        switch (which) {
            case Destroy:
                __tsan_acquire(me);  // after the call, which may have run on another thread
                me->call_->destroyIfLastRef();
                delete me;
                break;
            case Call:
                __tsan_acquire(me);
                me->call_->call(receiver, args);
                __tsan_release(me);
                break;
            case Compare:
                *ret = false;
                break;
        }
    }
    QtPrivate::QSlotObjectBase* call_;
};

}  // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    if (!functionToRun) return;
    start(ordered(this, std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun) {
    if (!functionToRun) return false;
    QRunnable* runnable = ordered(this, std::move(functionToRun));
    if (tryStart(runnable)) return true;
    delete runnable;
    return false;
}

bool QThreadPool::waitForDone(int msecs) {
    static const auto real = qtEntry<bool (*)(QThreadPool*, int)>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = real(this, msecs);
    if (done) __tsan_acquire(this);
    return done;
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret) {
    static const auto real = qtEntry<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType,
                                              void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    auto* ordered = new OrderedSlot(slot);
    __tsan_release(ordered);
    return real(object, ordered, type, ret);
}

bool QFutureInterfaceBase::derefT() const noexcept {
    static const auto real =
        qtEntry<bool (*)(const QFutureInterfaceBase*)>("_ZNK20QFutureInterfaceBase6derefTEv");
    const void* shared = d;
    __tsan_release(const_cast<void*>(shared));
    const bool held = real(this);
    if (!held) __tsan_acquire(const_cast<void*>(shared));
    return held;
}

void QSemaphore::release(int n) {
    static const auto real = qtEntry<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

void QSemaphore::acquire(int n) {
    static const auto real = qtEntry<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n) {
    static const auto real = qtEntry<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool got = real(this, n);
    if (got) __tsan_acquire(this);
    return got;
}

bool QSemaphore::tryAcquire(int n, int timeout) {
    static const auto real = qtEntry<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool got = real(this, n, timeout);
    if (got) __tsan_acquire(this);
    return got;
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT {
    static const auto real = qtEntry<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    real(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    static const auto real = qtEntry<bool (*)(QBasicMutex*, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool got = real(this, timeout);
    if (got) __tsan_acquire(this);
    return got;
}

void QBasicMutex::unlockInternal() noexcept {
    static const auto real = qtEntry<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    real(this);
}
