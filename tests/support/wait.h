/*
 * Blocks until a task is done and gives back its result or its exception. The task runs inside a
 * wrapper coroutine that catches what it throws, so the wrapper itself finishes normally and
 * waitFor returns.
 */
#pragma once

// QCoro::waitFor never returns when the awaited task throws; this one rethrows instead.

#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace zv::test {

template <typename T>
T wait(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        // The task is a parameter, not a capture, so it lives in the coroutine's own frame.
        auto run = [](QCoro::Task<T> t, std::exception_ptr& err) -> QCoro::Task<void> {
            try {
                co_await t;
            } catch (...) {
                err = std::current_exception();
            }
        };
        QCoro::waitFor(run(std::move(task), error));
        if (error) std::rethrow_exception(error);
    } else {
        auto run = [](QCoro::Task<T> t, std::exception_ptr& err) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await t;
            } catch (...) {
                err = std::current_exception();
                co_return std::nullopt;
            }
        };
        auto result = QCoro::waitFor(run(std::move(task), error));
        // Must come before the dereference: after an exception the optional is empty.
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

}  // namespace zv::test
