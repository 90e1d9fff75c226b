#pragma once

// Waits in a coroutine for the first of several signals. The coroutine resumes from the
// event loop, never inside the emitting object's signal, so the code after the co_await
// may freely delete or reuse that object.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace zv {

class AnySignal {
  public:
    template <typename Obj, typename Signal>
    AnySignal& on(Obj* sender, Signal signal) {
        connectors_.push_back([sender, signal](std::function<void()> fire) {
            return QObject::connect(sender, signal, sender, [fire](auto&&...) { fire(); });
        });
        return *this;
    }

    bool await_ready() const noexcept { return connectors_.empty(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto state = state_;
        state->handle = handle;
        auto fire = [state] {
            if (state->fired) return;
            state->fired = true;
            for (auto& c : state->connections) QObject::disconnect(c);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [state] { state->handle.resume(); }, Qt::QueuedConnection);
        };
        for (auto& connect : connectors_) state->connections.push_back(connect(fire));
    }
    void await_resume() const noexcept {}

  private:
    struct State {
        std::coroutine_handle<> handle;
        std::vector<QMetaObject::Connection> connections;
        bool fired = false;
    };
    std::vector<std::function<QMetaObject::Connection(std::function<void()>)>> connectors_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zv
