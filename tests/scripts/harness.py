"""What the tests of the source checks share: running one checker script, counting what failed,
and the planted files every statement check is tried on.

    checks = harness.Checks(SOURCE_DIR, "check_x.py")
    checks.check("what", condition, detail)
    checks.statements(HEADER, BAD, GOOD, "what the good lines are")
    checks.done()
"""
import os
import subprocess
import sys
import tempfile


class Checks:
    def __init__(self, source_dir, script):
        self.source_dir = source_dir
        self.checker = os.path.join(source_dir, "scripts", script)
        self.failures = 0

    def check(self, what, condition, detail=""):
        print(("ok: " if condition else "FAILED: ") + what + ("" if condition else "\n" + detail))
        self.failures += 0 if condition else 1

    def run(self, *args):
        """The checker's exit code and all it printed."""
        r = subprocess.run([sys.executable, self.checker, *args], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr

    def statements(self, header, bad, good, good_what, folder="screens"):
        """Each bad body after the header fails naming its line (bad: (what, body, the line of the
        body that must be named)); the good body passes; a folder is searched whole, and one bad
        header among good files fails it; a path that does not exist stops the check before
        anything is looked at."""
        with tempfile.TemporaryDirectory() as work:
            for n, (what, body, line) in enumerate(bad):
                path = os.path.join(work, f"bad{n}.cpp")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(header + body + "}\n")
                rc, out = self.run(path)
                expected = f"{path}:{header.count(chr(10)) + line}:"
                self.check(f"fails on {what}", rc == 1 and expected in out, out)

            good_path = os.path.join(work, "good.cpp")
            with open(good_path, "w", encoding="utf-8") as f:
                f.write(header + good)
            rc, out = self.run(good_path)
            self.check("passes " + good_what, rc == 0 and not out, out)

            tree = os.path.join(work, "tree", folder)
            os.makedirs(tree)
            for name, text in (("a.cpp", header + good), ("b.h", header + bad[0][1] + "}\n")):
                with open(os.path.join(tree, name), "w", encoding="utf-8") as f:
                    f.write(text)
            rc, out = self.run(os.path.join(work, "tree"))
            self.check("a bad header in a folder fails it", rc == 1 and "b.h:" in out and "a.cpp" not in out, out)

            missing = os.path.join(work, "nowhere")
            rc, out = self.run(os.path.join(tree, "b.h"), missing)
            self.check("a path that does not exist is an error named before any finding",
                       rc == 2 and f"{missing}: no such file or folder" in out and "b.h:" not in out, out)

    def done(self):
        sys.exit(1 if self.failures else 0)
