#!/usr/bin/env python3
"""The co_await checker on planted files: each bad statement fails naming its line, the good ones
pass, and so does the source tree.
    check_coawait_test.py SOURCE_DIR
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

src = sys.argv[1]
checks = harness.Checks(src, "check_coawait.py")

HEADER = """#include "x.h"
QCoro::Task<bool> ask(QWidget* context, QString title, QString label = QStringLiteral("الاسم"));
QCoro::Task<bool> askAmount(QWidget* context, QString title, std::optional<double> initial = std::nullopt);
QCoro::Task<> Screen::go() {
"""

# (what, the body, the line of the body that must be named)
BAD = [
    ("a conditional", "    auto d = co_await open(this, c ? a : QString());\n", 1),
    ("a conditional on its own line of a long call",
     "    auto d = co_await open(this,\n                          customer ? customer->name\n"
     "                                   : empty);\n", 2),
    ("QStringLiteral on the second line",
     "    const bool yes = co_await confirm(this, title,\n        QStringLiteral(\"هل؟\"));\n", 2),
    ("tr()", "    co_await confirm(this, tr(\"a\"), text);\n", 1),
    ("a string literal", "    co_await send(\"GET\", address);\n", 1),
    ("a function's result", "    co_await pick(this, store.currentStore(), serials);\n", 1),
    ("a braced temporary", "    co_await print(this, Env{store, printer});\n", 1),
    ("a braced list", "    co_await list(path, member, {});\n", 1),
    ("a lambda", "    co_await waitWhile([&] { return busy(); });\n", 1),
    ("a co_await's result straight into a call", "    if (on) worked(co_await secrets.write(key));\n", 1),
    ("an awaited temporary object", "    co_await AnySignal().on(s, &S::done).on(s, &S::failed);\n", 1),
    ("a parenthesised co_await used further", "    t = (co_await vault.read()).value_or(none);\n", 1),
    ("a class default left out", "    const bool yes = co_await ask(this, title);\n", 1),
    ("a conditional in the same statement before it",
     "    co_return ready ? co_await first() : co_await second();\n", 1),
]

GOOD = """    const bool yes = co_await confirm(this, title, question);
    co_await env.print.printPdf(bytes, name, choice == roll, drawer);
    const bool opened = co_await launcher.openExternal(std::move(address));
    const int r = co_await qCoro(waiter, &DialogWaiter::done);
    while (guard && guard->isVisible()) co_await closed;
    if (prefs.getString(key)) co_await prefs.remove(key);
    if (abandoned) co_await std::suspend_always{};
    const bool named = co_await ask(this, title, label);
    const auto amount = co_await askAmount(this, title);
    const auto pages = co_await render(pdf, *pages, items[0], -1, 2.5, true, nullptr);
    // co_await open(this, c ? a : QString()) in a comment
    /* co_await send(QByteArray("GET"), uri(path)); */
    const QString text = QStringLiteral("co_await f(a ? b : QString())");
    const QString raw = QStringLiteral(R"x(co_await f(a ? b : "c")"
        )x");
#define AWAIT_ALL(x) \\
    co_await f(x ? QString() : x)
    const qint64 micro = 60'000'000;
    const auto x = co_await next();
    const int y = x ? 1 : 2;
    setLabel(QStringLiteral("بعد"), money(y));
    auto job = [=]() -> QCoro::Task<void> { co_await run(env, copy); };
    co_return co_await single(method, path, std::move(body), member, Resend::Always);
}
"""

checks.statements(HEADER, BAD, GOOD, "plain arguments, conditions, comments and texts", folder="screens")

rc, out = checks.run(os.path.join(src, "src"))
checks.check("the source tree passes", rc == 0, out)
checks.done()
