#!/usr/bin/python3
"""Refuses a handle released by hand outside the files of its owners.

    check-releases.py <source root>

Every handle lives in its owner: GDI objects, device contexts, windows,
menus and hooks in gui/handles.h, kernel handles, modules, registry keys,
processes and windows made below gui in runtime/os/. Those files alone call
the releasing functions (ReleaseDC, DeleteObject, DeleteDC, FreeLibrary,
RegCloseKey, UnhookWindowsHookEx, CloseHandle, DestroyWindow); anywhere
else, tests and benchmarks included, such a call is a handle that a thrown
error or an early return leaks, so it is refused. Comments and string
literals are not read. tools/check-layers.py runs this check beside its own.

Prints one line per call and exits 1 if there is any.
"""

import importlib.util
import os
import re
import sys

RELEASES = ("ReleaseDC", "DeleteObject", "DeleteDC", "FreeLibrary", "RegCloseKey",
            "UnhookWindowsHookEx", "CloseHandle", "DestroyWindow")
# The owners' files: a path equal to one, or under one ending in "/".
OWNERS = ("gui/handles.h", "runtime/os/")

# A call of a releasing function: not a member (x.Close, p->DestroyWindow)
# nor a longer name (MyDeleteObject); "::Name(" counts.
CALL = re.compile(r"(?<![\w.>])(?:::\s*)?(%s)\s*\(" % "|".join(RELEASES))
# Comments and literals, replaced by blanks of the same lines.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def layer_check():
    """tools/check-layers.py, whose walk over the sources this check shares."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers.py")
    spec = importlib.util.spec_from_file_location("check_layers", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def covered(path, prefixes):
    return any(path == p or (p.endswith("/") and path.startswith(p)) for p in prefixes)


def code_only(text):
    """The text with its comments and literals blanked, lines kept."""
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def check(root):
    faults = []
    for path in layer_check().source_files(root):
        if covered(path, OWNERS):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = code_only(f.read())
        for number, line in enumerate(text.split("\n"), 1):
            for m in CALL.finditer(line):
                faults.append("%s:%d: %s by hand: the handle belongs in its owner "
                              "(gui/handles.h, runtime/os/)" % (path, number, m.group(1)))
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print("%d handles released by hand outside their owners" % len(faults))
        return 1
    print("no handle released by hand outside its owners")
    return 0


if __name__ == "__main__":
    sys.exit(main())
