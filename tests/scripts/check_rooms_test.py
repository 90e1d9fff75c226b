#!/usr/bin/env python3
"""The screens' include order on planted trees: an include against the order fails naming its
file and line, includes along the order pass, and so does the source tree.
    check_rooms_test.py SOURCE_DIR
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

src = sys.argv[1]
checks = harness.Checks(src, "check_rooms.py")


def planted(files):
    """A src/ tree holding the files (path under src/screens -> text); gives the checker's answer."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, "screens", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return checks.run(root)


GOOD = '#include "screens/app_context.h"\n#include "screens/common/page_kit.h"\n'

# (what, the files, the finding that must be printed: None for a tree that passes)
CASES = [
    ("a later folder's screen", {"counter/pos_screen.cpp": GOOD + '#include "screens/devices/used_screen.h"\n'},
     "pos_screen.cpp:3: counter includes screens/devices"),
    ("the kit including a screen", {"common/page_kit.h": '#pragma once\n#include "screens/stock/catalog_screen.h"\n'},
     "page_kit.h:2: common includes screens/stock"),
    ("an include in a header, spaced", {"money/a.h": '#pragma once\n#  include "screens/shell/home_shell.h"\n'},
     "a.h:2: money includes screens/shell"),
    ("a folder without a place", {"extras/x.cpp": GOOD}, "extras: the folder has no place"),
    ("an include of a folder without a place", {"stock/x.cpp": '#include "screens/extras/y.h"\n'},
     "x.cpp:1: includes screens/extras"),
    ("earlier folders and the app context", {
        "devices/plan_detail_screen.cpp": GOOD + '#include "screens/counter/invoices_screen.h"\n',
        "shell/home_shell.cpp": '#include "screens/office/dashboard_screen.h"\n#include "screens/reps/reps_screen.h"\n',
        "counter/pos_screen.cpp": '#include "screens/counter/checkout_sheet.h"\n// #include "screens/shell/x.h"\n',
    }, None),
]

for what, files, finding in CASES:
    rc, out = planted(files)
    if finding is None:
        checks.check(what + " pass", rc == 0 and not out.strip(), out)
    else:
        checks.check(what + " fails", rc == 1 and finding in out, out)

with tempfile.TemporaryDirectory() as empty:
    rc, out = checks.run(empty)
    checks.check("a source folder without screens is an error", rc == 2 and "screens: no such file or folder" in out,
                 out)

rc, out = checks.run(os.path.join(src, "src"))
checks.check("the source tree passes", rc == 0, out)
checks.done()
