#!/usr/bin/env python3
"""The check against screens changing the store themselves, on planted files: each bad statement
fails naming its line, reads and operations pass, and the source tree passes.
    check_store_edits_test.py SOURCE_DIR
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

src = sys.argv[1]
checks = harness.Checks(src, "check_store_edits.py")

HEADER = """#include "screens/x.h"
void Screen::go() {
"""

# (what, the body, the line of the body that must be named)
BAD = [
    ("a commit", "    ctx_.store.commit();\n", 1),
    ("a named commit", "    store_.commit(Changes{}.add(product));\n", 1),
    ("the underscored commit", "    store->_commit();\n", 1),
    ("a push_back on a list", "    ctx_.store.orders.push_back(order);\n", 1),
    ("an insert through store_", "    store_.invoices.insert(store_.invoices.begin(), inv);\n", 1),
    ("an erase through a pointer", "    store->devices.erase(it);\n", 1),
    ("a clear", "    store.cash.clear();\n", 1),
    ("std::erase on a list", "    std::erase(store.usedBuys, buy);\n", 1),
    ("std::erase_if over lines",
     "    std::erase_if(ctx_.store.devices,\n                  [&](const auto& d) { return d->sold(); });\n", 1),
    ("a list replaced", "    store.cashiers = {};\n", 1),
    ("a setting assigned", "    ctx_.store.settings.storeOpen = on;\n", 1),
    ("a setting through a member pointer", "    ctx_.store.settings.*member = on;\n", 1),
    ("a setting added to", "    store.settings.themeIndex += 1;\n", 1),
    ("a setting counted up", "    ++store.settings.themeIndex;\n", 1),
    ("the settings replaced", "    store_.settings = AppSettings{};\n", 1),
    ("the settings held to change", "    AppSettings& s = ctx_.store.settings;\n", 1),
    ("a list held to change", "    RecordList<Product>& all = store.products;\n", 1),
    ("an assignment on the next line", "    ctx_.store.settings.phone =\n        phone_->text();\n", 1),
    ("an edit after numbers with digit separators and a raw text",
     "    idle.setInterval(20'000);\n    const auto re = R\"x(a \"quote\" )\" and\n)x\";\n    store.cash.clear();\n", 4),
]

GOOD = """    ctx_.store.setStoreOpen(on);
    ctx_.store.setSwitch(member, on);
    const AppSettings& s = ctx_.store.settings;
    const bool open = store.settings.storeOpen == true;
    if (store.settings.storeOpen != open) refresh();
    for (const auto& o : store.orders) shown.push_back(o);
    cards_.insert(cards_.begin(), card);
    names.erase(names.begin());
    std::erase(shown, order);
    const auto n = store.orders.size();
    const QString name = store.settings.storeName;
    // ctx_.store.commit(); in a comment
    /* store.orders.push_back(o); */
    const QString text = QStringLiteral("store.settings.storeOpen = true; commit()");
    const auto pattern = QStringLiteral(R"(store.orders.clear();
        commit())");
    const QChar quote = u'"';
    ctx_.store.upsertProduct(product);
    onCommit(changes);
}
"""

checks.statements(HEADER, BAD, GOOD, "operations, reads, other lists, comments and texts", folder="ui")

rc, out = checks.run()
checks.check("the screens, the UI kit and printing pass", rc == 0, out)
checks.done()
