#!/usr/bin/env python3
"""The built program holds no folder of the machine that built it: neither
the source tree's nor the build tree's, in 8-bit or wide text, in either
separator."""

import sys


def forms(folder):
    for path in (folder, folder.replace("/", "\\")):
        yield path.encode("utf-8")
        yield path.encode("utf-16-le")


def main():
    program, folders = sys.argv[1], sys.argv[2:]
    with open(program, "rb") as f:
        data = f.read()
    found = []
    for folder in folders:
        for form in forms(folder.rstrip("/")):
            at = data.find(form)
            if at >= 0:
                end = data.find(b"\0", at)
                found.append("%s at %#x: %r" % (folder, at, data[at:min(end, at + 120)]))
    for line in found:
        print(line)
    print("%s: %d build paths" % (program, len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
