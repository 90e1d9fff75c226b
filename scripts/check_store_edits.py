#!/usr/bin/env python3
"""Fails when the screens, the UI kit or printing change the store's data themselves.

Every change goes through one of the store's operations, which checks it, commits once and names
what changed. So under src/screens, src/ui and src/print nothing may:
  - call commit( or _commit( on anything;
  - edit one of the store's lists: store.<list>.push_back / insert / erase / clear / ... (also
    through store_, store-> or ctx_.store), std::erase(store.<list>, ...) or std::erase_if(...),
    or assign to a list;
  - assign to the settings: store.settings.<x> = ..., += ..., ++, store.settings.*member = ...,
    or the whole store.settings;
  - hold the settings or a list by a reference that is not const.

    check_store_edits.py [DIR_OR_FILE...]   (default: src/screens, src/ui and src/print next to this script)

Prints FILE:LINE: reason for each finding and exits 1 when there is any, 2 on a path that does
not exist. Comments and the insides of literals are not looked at (cpp_text.blank).
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import cpp_text  # noqa: E402

LISTS = (
    "companies|sections|categories|products|customers|suppliers|invoices|cash|orders|cashiers|"
    "devices|usedBuys|repairs|plans|wallets|walletTxs"
)
EDITS = (
    "push_back|push_front|emplace_back|emplace_front|emplace|insert|erase|clear|pop_back|pop_front|"
    "resize|assign|swap"
)
STORE = r"\bstore_?(?:\(\))?\s*(?:\.|->)\s*"
ASSIGN = r"(?:=(?!=)|\+=|-=|\*=|/=|\|=|&=|\+\+|--)"

RULES = [
    (re.compile(r"(?<!\w)_?commit\s*\("), "calls commit"),
    (re.compile(STORE + r"(?:" + LISTS + r")\s*\.\s*(?:" + EDITS + r")\s*\("), "edits a store list"),
    (re.compile(r"\bstd\s*::\s*erase(?:_if)?\s*\(\s*[\w.>()\-]*?" + STORE + r"(?:" + LISTS + r")\b"),
     "edits a store list"),
    (re.compile(STORE + r"(?:" + LISTS + r")\s*(?:=(?!=))"), "replaces a store list"),
    (re.compile(STORE + r"settings\s*(?:(?:\.|->)\s*\w+\s*|(?:\.\*|->\*)\s*\w+\s*)*" + ASSIGN),
     "assigns to the settings"),
    (re.compile(r"(?:\+\+|--)\s*" + STORE + r"settings\b"), "assigns to the settings"),
    (re.compile(r"(?<!const )\b(?:AppSettings|RecordList\s*<\s*\w+\s*>)\s*&\s*\w+\s*=\s*[^;]*" + STORE
                + r"(?:settings|" + LISTS + r")\b"), "holds the store's data by a reference that is not const"),
]

def check_file(path):
    text = cpp_text.blank(cpp_text.read(path))
    found = []
    # Statements may run over lines: each rule is searched in the whole text and reported at the
    # line where its match starts.
    for rule, reason in RULES:
        for m in rule.finditer(text):
            number = text.count("\n", 0, m.start()) + 1
            found.append((number, reason))
    return sorted(set(found))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.join(os.path.dirname(here), "src")
    paths = argv or [os.path.join(src, d) for d in ("screens", "ui", "print")]
    bad = 0
    for path in cpp_text.files_under(paths):
        for number, reason in check_file(path):
            print(f"{path}:{number}: {reason}: change the store through one of its operations")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
