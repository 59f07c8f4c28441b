#!/usr/bin/python3
"""Reads a report archive with Debian's own tools, as its receiver would.

    tgz_check.py <archive> [<name in archive> <file> <modification time>]...

Python's tarfile must list exactly the members given, each with the file's
bytes, mode 0644 and the time; `tar -tvzf` must list them without a word on
standard error; `gzip -t` must find the member sound; `tar -xzf` must give
files that can be read back byte for byte. Prints what differs and exits 1.
"""

import os
import subprocess
import sys
import tarfile
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def main():
    archive = sys.argv[1]
    expected = [tuple(sys.argv[i:i + 3]) for i in range(2, len(sys.argv), 3)]
    with tarfile.open(archive, "r:gz") as tar:
        members = tar.getmembers()
        check([m.name for m in members] == [e[0] for e in expected],
              "members %r" % [m.name for m in members])
        for member, (name, path, modified) in zip(members, expected):
            with open(path, "rb") as f:
                data = f.read()
            check(member.isfile(), name + ": not a regular file")
            check(member.mode == 0o644, "%s: mode %o" % (name, member.mode))
            check(member.mtime == int(modified), "%s: time %d" % (name, member.mtime))
            check(tar.extractfile(member).read() == data, name + ": bytes differ")

    listing = subprocess.run(["tar", "-tvzf", archive], capture_output=True, text=True)
    check(listing.returncode == 0, "tar -t exit %d" % listing.returncode)
    check(listing.stderr == "", "tar -t said: " + listing.stderr)
    lines = listing.stdout.splitlines()
    check(len(lines) == len(expected), "tar -t lists %d lines" % len(lines))
    check(all(line.startswith("-rw-r--r--") for line in lines), "tar -t modes: %r" % lines)

    gzip = subprocess.run(["gzip", "-t", archive], capture_output=True, text=True)
    check(gzip.returncode == 0 and gzip.stdout == "" and gzip.stderr == "",
          "gzip -t: %d %s" % (gzip.returncode, gzip.stderr))

    with tempfile.TemporaryDirectory() as folder:
        extract = subprocess.run(["tar", "-xzf", archive, "-C", folder], capture_output=True,
                                 text=True)
        check(extract.returncode == 0 and extract.stderr == "",
              "tar -x: %d %s" % (extract.returncode, extract.stderr))
        for name, path, _ in expected:
            with open(path, "rb") as f:
                data = f.read()
            with open(os.path.join(folder, name), "rb") as f:
                check(f.read() == data, name + ": extracted bytes differ")

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
