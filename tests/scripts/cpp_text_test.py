#!/usr/bin/env python3
"""The source checks' shared text handling: what blanking takes out and what it leaves, that every
line and column keeps its place over the whole source tree, and how files are found.
    cpp_text_test.py SOURCE_DIR
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

src = sys.argv[1]
checks = harness.Checks(src, "cpp_text.py")  # nothing is run: it only counts what failed
sys.path.insert(0, os.path.join(src, "scripts"))
import cpp_text  # noqa: E402

# (what, the text, blanked, blanked with directives): a blank shows as _ below.
CASES = [
    ("a line comment", "a; // b()\nc;", "a; ______\nc;", None),
    ("a line comment a backslash continues", "a; // b \\\nc();\nd;", "a; ______\n____\nd;", None),
    ("a comment over lines", "a /* b\nc */ d", "a ____\n____ d", None),
    ("a string, an escaped quote kept inside", 'f("a\\"b", x);', 'f("____", x);', None),
    ("a character and an escaped quote", "c = '\\''; d = 'x';", "c = '__'; d = '_';", None),
    ("prefixed literals", 'u8"ab" L\'c\' u"d"', 'u8"__" L\'_\' u"_"', None),
    ("digit separators are no quotes", "n = 1'000'000 + 0x1'F; s = 'a';", "n = 1'000'000 + 0x1'F; s = '_';", None),
    ("a raw literal with quotes and a close inside", 'R"x(a )" "b"\n)x"; c', 'R"__________\n__"; c', None),
    ("a raw literal with a prefix", 'u8R"(a)" b', 'u8R"___" b', None),
    ("a literal not closed on its line", 'f("ab\ng();', 'f("__\ng();', None),
    ("comment marks inside a text", 'f("// no", "/* no */");', 'f("_____", "________");', None),
    ("a quote inside a comment", "a; // it's\nb = 'c';", "a; _______\nb = '_';", None),
    ("a directive, kept unless asked", '#include "a.h"\n  # define X(a) \\\n    a ? b : c\nint x;',
     '#include "___"\n  # define X(a) \\\n    a ? b : c\nint x;',
     '______________\n_________________\n_____________\nint x;'),
    ("a directive whose comment runs on", "#if A /* x\ny */\nint z;", "#if A ____\n____\nint z;",
     "__________\n____\nint z;"),
    ("a # further in a line is no directive", 'a = "#"; b # c', 'a = "_"; b # c', 'a = "_"; b # c'),
]

for what, text, blanked, directives in CASES:
    got = cpp_text.blank(text)
    checks.check(what, got == blanked.replace("_", " "), repr(got))
    if directives is not None:
        got = cpp_text.blank(text, directives=True)
        checks.check(what + " (directives blanked)", got == directives.replace("_", " "), repr(got))

# Over every source file: each character stays or becomes a blank, and every newline stays.
changed = []
files = cpp_text.files_under([os.path.join(src, d) for d in ("src", "tests", "bench", "fuzz")])
for path in files:
    text = cpp_text.read(path)
    for directives in (False, True):
        out = cpp_text.blank(text, directives)
        if len(out) != len(text) or any(o != t and (o != " " or t == "\n") for o, t in zip(out, text)):
            changed.append(path)
checks.check(f"every line and column keeps its place in the {len(files)} source files", files and not changed,
             "\n".join(changed))

with tempfile.TemporaryDirectory() as work:
    for name in ("b/z.h", "b/a/y.cpp", "a.hpp", "n.txt", "c.cc", "b/n.py"):
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        open(os.path.join(work, name), "w").close()
    named = os.path.join(work, "n.txt")
    found = [os.path.relpath(p, work) for p in cpp_text.files_under([work, named])]
    checks.check("C++ files under a folder in name order, and a file named", found ==
                 ["a.hpp", "c.cc", "b/z.h", "b/a/y.cpp", "n.txt"], str(found))

    # A missing path, as a check meets it.
    missing = os.path.join(work, "nowhere")
    rc, out = harness.Checks(src, "check_coawait.py").run(named, missing)
    checks.check("a path that does not exist stops the check with its name",
                 rc == 2 and out.strip() == f"check_coawait.py: {missing}: no such file or folder", out)

checks.done()
