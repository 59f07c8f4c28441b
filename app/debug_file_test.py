#!/usr/bin/env python3
"""The program users start carries no DWARF sections (they belong to its
mapped image, which the system maps at every start): its debug file lies
beside it, named by its .gnu_debuglink section with a CRC that matches, and
holds the DWARF. The exception reporter's own debug data, appended to the
program after its sections, is still there and names units."""

import os
import struct
import sys
import zlib

LIBRARY_DATA_MAGIC = 0x000C7E21
LIBRARY_DATA_VERSION = 502
# Sections every debug file of an optimised program with line information
# has: what debuggers and addr2line read.
DWARF_NEEDED = (".debug_info", ".debug_line", ".debug_abbrev")


def sections(data):
    """{name: (raw offset, raw size)} of a PE file's section headers; long
    names ("/123") are read from the string table after the symbols."""
    pe = struct.unpack_from("<I", data, 60)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    count, = struct.unpack_from("<H", data, pe + 6)
    symbols, symbol_count = struct.unpack_from("<II", data, pe + 12)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    strings = symbols + 18 * symbol_count
    found = {}
    for i in range(count):
        header = pe + 24 + optional_size + 40 * i
        name = data[header:header + 8].rstrip(b"\0")
        if name.startswith(b"/"):
            at = strings + int(name[1:])
            name = data[at:data.index(b"\0", at)]
        raw_size, raw_offset = struct.unpack_from("<II", data, header + 16)
        found[name.decode("latin-1")] = (raw_offset, raw_size)
    return found


def section_bytes(data, found, name):
    offset, size = found[name]
    return data[offset:offset + size]


def appended_units(data):
    """The unit count of the reporter's data appended to the file, or an
    error text."""
    size, magic = struct.unpack_from("<II", data, len(data) - 8)
    if magic != LIBRARY_DATA_MAGIC or size > len(data) - 8:
        return "no reporter data at the file's end"
    block = data[len(data) - 8 - size:len(data) - 8]
    magic, version = struct.unpack_from("<IH", block, 0)
    if magic != LIBRARY_DATA_MAGIC or version != LIBRARY_DATA_VERSION:
        return "reporter data of magic %#x, version %d" % (magic, version)
    # Header, symbols, compressed options, the enciphered check value, then
    # the compressed debug information: its length, then the unit count.
    at = 14
    at += 4 + struct.unpack_from("<I", block, at)[0]
    at += 4 + struct.unpack_from("<I", block, at)[0]
    debug = zlib.decompress(block[at + 4:])
    return struct.unpack_from("<I", debug, 4)[0]


def main():
    program = sys.argv[1]
    failures = []
    with open(program, "rb") as f:
        data = f.read()
    found = sections(data)
    dwarf = sorted(name for name in found if name.startswith(".debug"))
    if dwarf:
        failures.append("debug sections in the program: " + " ".join(dwarf))

    if ".gnu_debuglink" not in found:
        failures.append("no .gnu_debuglink section")
    else:
        link = section_bytes(data, found, ".gnu_debuglink")
        name = link[:link.index(b"\0")].decode("latin-1")
        # The name, padded with zeros to four bytes, then the CRC-32.
        crc, = struct.unpack_from("<I", link, (len(name) + 4) // 4 * 4)
        debug_name = os.path.join(os.path.dirname(program), name)
        if not os.path.exists(debug_name):
            failures.append("the linked debug file %s is missing" % debug_name)
        else:
            with open(debug_name, "rb") as f:
                debug = f.read()
            if zlib.crc32(debug) != crc:
                failures.append("the link's CRC %08x is not %s's %08x" %
                                (crc, name, zlib.crc32(debug)))
            held = sections(debug)
            missing = [s for s in DWARF_NEEDED if held.get(s, (0, 0))[1] == 0]
            if missing:
                failures.append("%s lacks %s" % (name, " ".join(missing)))

    units = appended_units(data)
    if isinstance(units, str):
        failures.append(units)
    elif units == 0:
        failures.append("the reporter's data names no unit")

    for failure in failures:
        print("FAILED: %s: %s" % (program, failure))
    print("%s: %d failures" % (program, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
