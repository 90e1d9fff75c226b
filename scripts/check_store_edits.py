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

Prints FILE:LINE: reason for each finding and exits 1 when there is any. Comments and string
literals are not looked at.
"""
import os
import re
import sys

EXTENSIONS = (".cpp", ".cc", ".h", ".hpp")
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

def blank(text):
    """Blanks comments and the insides of string and character literals, keeping line numbers."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                       or text[i - 1] in "uUL8"):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "".join(ch if ch == "\n" else " " for ch in text[i + 2:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def check_file(path):
    with open(path, encoding="utf-8") as f:
        original = f.read()
    text = blank(original)
    found = []
    # Statements may run over lines: each rule is searched in the whole text and reported at the
    # line where its match starts.
    for rule, reason in RULES:
        for m in rule.finditer(text):
            number = text.count("\n", 0, m.start()) + 1
            found.append((number, reason))
    return sorted(set(found))


def files_under(paths):
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                for name in sorted(names):
                    if name.endswith(EXTENSIONS):
                        yield os.path.join(root, name)
        elif os.path.isfile(p):
            yield p
        else:
            print(f"{p}: no such file or folder", file=sys.stderr)
            sys.exit(2)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.join(os.path.dirname(here), "src")
    paths = argv or [os.path.join(src, d) for d in ("screens", "ui", "print")]
    bad = 0
    for path in files_under(paths):
        for number, reason in check_file(path):
            print(f"{path}:{number}: {reason}: change the store through one of its operations")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
