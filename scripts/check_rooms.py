#!/usr/bin/env python3
"""Fails on an include that runs against the one-way order of the screens' subsystem folders.

Each folder under src/screens may include the folders before it in ROOMS, never one after it:
a screen that must open a screen of a later folder does it through an opener the app context
holds (screens/app_context.h). Files directly under src/screens (the app context) are below
every folder. A folder that is not in ROOMS fails too, so that a new one is given its place.

    check_rooms.py [SRC_DIR]     (default: the src/ folder next to this script's folder)

Prints FILE:LINE: reason for each finding and exits 1 when there is any, 2 when SRC_DIR has no
screens folder.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import cpp_text  # noqa: E402

# Lowest first. `common` holds what several subsystems share (the page kit, the device dialogs,
# the used-phone draft).
ROOMS = ["common", "counter", "stock", "parties", "devices", "money", "online", "reps", "suppliers",
         "office", "shell"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"screens/([^/"]+)/')


def check(src):
    screens = os.path.join(src, "screens")
    cpp_text.require([screens])
    findings = []
    for room in sorted(os.listdir(screens)):
        folder = os.path.join(screens, room)
        if not os.path.isdir(folder):
            continue
        if room not in ROOMS:
            findings.append(f"{folder}: the folder has no place in the order of check_rooms.py")
            continue
        rank = ROOMS.index(room)
        for path in cpp_text.files_under([folder]):
            for number, line in enumerate(cpp_text.read(path).split("\n"), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                other = m.group(1)
                if other not in ROOMS:
                    findings.append(f"{path}:{number}: includes screens/{other}, which has no place in the order")
                elif ROOMS.index(other) > rank:
                    findings.append(f"{path}:{number}: {room} includes screens/{other}, which comes after it "
                                    f"(open its screens through the app context instead)")
    return findings


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(here), "src")
    findings = check(src)
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
