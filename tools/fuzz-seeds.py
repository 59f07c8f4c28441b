#!/usr/bin/env python3
"""Writes the real-sized seeds of the fuzz corpora: tools/fuzz-seeds.py [top]

Each corpus keeps a few small inputs written by hand; these are the large
ones (a 300 KB page, a 20,000-line list, a 64 KB file), so that the fuzzers
start at sizes where a superlinear cost shows. Every seed is named
"large-*" and is made the same way each time; run again after changing a
generator and commit what changed.

Text formats are built whole. Where a format is easier to grow than to
write (the tagged project text, the SOAP answers, the scripts' XML), an
element of a hand-written seed is repeated. Binary streams whose writer
lives in the program (the component, tree and XML binary streams, the
reporter's data) get their hand-written seed followed by its own bytes
again, which reaches the size and the readers' handling of what follows a
whole stream, not a large stream.

The inflater's corpus is made here whole, small seeds too: compressed
streams are easier to make than to write (zlib, raw and gzip data of every
block type, members and what follows them, each behind the target's header
of format, piece sizes and cap)."""

import os
import random
import struct
import sys
import zlib

TOP = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                      os.path.join(os.path.dirname(__file__), ".."))
KB = 1024
INFLATER_CORPUS = "codecs/codecs_zinflater_fuzz_corpus"


def lines(count, make, end="\r\n"):
    return end.join(make(i) for i in range(count)) + end


def words(rng, count):
    pool = ["rank", "search", "engine", "serplow", "keyword", "result", "page", "site",
            "caf\u00e9", "\u0436\u0443\u0440\u043d\u0430\u043b", "\u691c\u7d22", "link"]
    return " ".join(rng.choice(pool) for _ in range(count))


def html_page(size, rng):
    parts = ["<html><head><title>News</title><style>p{color:red}</style></head><body>"]
    i = 0
    while sum(map(len, parts)) < size:
        parts.append('<p>%s <a href="http://example.com/n%d">item %d</a></p>\r\n'
                     % (words(rng, 12), i, i))
        if i % 50 == 0:
            parts.append("<script>var a%d = '<a href=\"x\">';</script>\r\n" % i)
        i += 1
    parts.append("</body></html>")
    return "".join(parts)


def pascal_script(procedures):
    out = ["program Big;", "var Total: Integer; S: String;"]
    for i in range(procedures):
        out.append("procedure P%d(n: Integer);\r\nvar k: Integer;\r\nbegin\r\n"
                   "  for k := 1 to n do Total := Total + k * %d;\r\n"
                   "  S := S + 'p%d';\r\n  if Length(S) > 1000 then S := ''\r\nend;" % (i, i, i))
    out.append("begin\r\n  Total := 0;\r\n  P0(3)\r\nend.")
    return "\r\n".join(out) + "\r\n"


def grown(seed, open_tag, close_tag, copies, encoding="latin-1"):
    """The seed with its first open_tag..close_tag element repeated."""
    text = seed.decode(encoding)
    start = text.index(open_tag)
    end = text.index(close_tag, start) + len(close_tag)
    element = text[start:end]
    return (text[:end] + element * copies + text[end:]).encode(encoding)


def repeated(seed, size, skip=0):
    """The seed followed by its own bytes (less the first `skip`) up to size."""
    out = bytearray(seed)
    while len(out) < size:
        out += seed[skip:]
    return bytes(out)


def read(corpus, name):
    with open(os.path.join(corpus, name), "rb") as f:
        return f.read()


def largest(corpus):
    names = sorted(os.listdir(corpus), key=lambda n: (-os.path.getsize(os.path.join(corpus, n)), n))
    return read(corpus, [n for n in names if not n.startswith("large-")][0])


def png(width, height, rng):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x01" + bytes(rng.randrange(256) for _ in range(width * 4))
                    for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def lzw_codes(pixels, depth):
    """LZW data that never grows its table past 9 bits: a clear code before
    every 254 literals (a valid, uncompressed stream)."""
    clear, stop = 1 << depth, (1 << depth) + 1
    width = depth + 1
    codes = []
    for i, p in enumerate(pixels):
        if i % ((1 << width) - (1 << depth) - 3) == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(stop)
    bits, count, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(width, height, frames, rng):
    palette = bytes(rng.randrange(256) for _ in range(256 * 3))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + palette)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for f in range(frames):
        out += b"\x21\xF9\x04\x04\x0A\x00\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data = lzw_codes([rng.randrange(256) for _ in range(width * height)], 8)
        out.append(8)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + block
        out.append(0)
    return bytes(out + b"\x3B")


def seeds():
    rng = random.Random(36)
    core = os.path.join(TOP, "core")
    yield "core/core_news_fuzz_corpus", "large-head", (
        "HTTP/1.1 200 OK\r\n" + lines(20000, lambda i: "X-%d: v" % i)
        + "Date: Fri, 11 Dec 2026 21:00:00 GMT\r\nLast-Modified: Thu, 10 Dec 2026 08:00:00 GMT"
    ).encode()
    yield "core/core_news_fuzz_corpus", "large-version", (
        "\ufeff9.1.0.0\r\n" + lines(20000, lambda i: "- change %d" % i)
    ).encode("utf-8")
    yield "core/core_news_fuzz_corpus", "large-page", html_page(300 * KB, rng).encode("utf-8")
    yield "core/core_engine_list_fuzz_corpus", "large-list", lines(
        20000, lambda i: "[E%d]\r\nName=%s%s" % (
            i, ["a.se", "b.se", "bad.se", "missing%d.se" % i][i % 4] if i % 97 == 0
            else "m%d.se" % i, "\r\nMain=1" if i % 5 == 0 else "")).encode()
    yield "core/core_settings_fuzz_corpus", "large-settings", (
        "[General]\r\nProxyHost=proxy\r\nSearchResults=100000\r\n"
        + lines(4000, lambda i: "K%d=%d" % (i, i))
        + "[News]\r\nLastNewsDate=" + "d" * 20000 + "\r\n").encode()
    yield "core/core_cookie_file_fuzz_corpus", "large-jar", lines(
        20000, lambda i: "c%d=%s" % (i, "v" * (i % 8))).encode()
    yield "core/core_cleartext_fuzz_corpus", "large-page", html_page(64 * KB, rng).encode("utf-8")
    yield "core/core_entities_fuzz_corpus", "large-text", (
        html_page(40 * KB, rng) + "&amp;&lt;&#1046;&#x41;&nbsp;&eacute;" * 200).encode("utf-16-le")
    script = pascal_script(1200)
    # Stored, not packed: the input itself is real-sized.
    yield "core/core_engine_file_fuzz_corpus", "large-engine", (
        struct.pack("<I", len(script)) + zlib.compress(script.encode(), 0))
    text = html_page(300 * KB, rng).encode("utf-8")
    yield "codecs/codecs_zstream_fuzz_corpus", "large-stored", b"\x00" + zlib.compress(text, 0)
    yield "codecs/codecs_zstream_fuzz_corpus", "large-packed", b"\x05" + zlib.compress(text, 9)
    tagged = read(os.path.join(core, "core_tagged_text_fuzz_corpus"), "project")
    big = grown(tagged, "<Keyword0>".encode("utf-16-le").decode("latin-1"),
                "</Keyword0>".encode("utf-16-le").decode("latin-1"), 300)
    yield "core/core_tagged_text_fuzz_corpus", "large-project", big
    yield "core/core_project_fuzz_corpus", "large-middle", b"\x01" + big
    soap = read(os.path.join(core, "core_soap_response_fuzz_corpus"), "inline.xml")
    yield "core/core_soap_response_fuzz_corpus", "large-envelope", repeated_element(soap, 64 * KB)
    yield "script/script_il_parser_fuzz_corpus", "large-script", pascal_script(1200).encode()
    yield "script/script_run_fuzz_corpus", "large-script", pascal_script(420).encode()
    grammar = read(os.path.join(TOP, "script", "script_xml_reader_fuzz_corpus"), "grammar.xml")
    yield "script/script_xml_reader_fuzz_corpus", "large-grammar", repeated_element(grammar, 300 * KB)
    yield "runtime/runtime_text_fuzz_corpus", "large-format", (
        "%d %s %5.2f %-8x %u %e %g %n %p %m " * 2000)[:64 * KB].encode()
    yield "runtime/runtime_stringlist_fuzz_corpus", "large-csv", (
        ',"' + lines(20000, lambda i: '"a""%d",b %d,,"c,d"' % (i, i), "\n")).encode()
    yield "runtime/runtime_inifile_fuzz_corpus", "large-ini", lines(
        20000, lambda i: ("[Section %d]" % (i // 10)) if i % 10 == 0 else "key%d=value %d" % (i, i)
    ).encode()
    yield "runtime/runtime_objectstream_fuzz_corpus", "large-text", (
        "object Form1: TForm1\r\n" + lines(5000, lambda i: "  Prop%d = 'value %d'#13#10" % (i, i))
        + "end\r\n").encode()
    variant = largest(os.path.join(TOP, "runtime", "runtime_variant_fuzz_corpus"))
    yield "runtime/runtime_variant_fuzz_corpus", "large-strings", (
        variant + b"\0" + b"1234567890." * 6000 + b"\0" + ("\u0436" * 1000).encode("utf-8"))
    yield "net/url_fuzz_corpus", "large-url", (
        "http://user:pass@www.example.com:8080/" + "/".join("p%d" % i for i in range(4000))
        + "?" + "&".join("k%d=%%41v%d" % (i, i) for i in range(4000)) + "#end").encode()
    chunks = "".join("%x\r\n%s\r\n" % (len(b), b) for b in
                     (html_page(300 * KB, rng)[i:i + 4000] for i in range(0, 300 * KB, 4000)))
    yield "net/http_response_fuzz_corpus", "large-chunked", (
        "CHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: a=1\r\n\r\n" + chunks
        + "0\r\n\r\nHTTP/1.1 204 No\r\n\r\n").encode("utf-8")
    page = html_page(300 * KB, rng).encode("utf-8")
    kept = read(os.path.join(TOP, "net", "http_client_fuzz_corpus"), "kept")
    yield "net/http_client_fuzz_corpus", "large-kept", kept.replace(
        b"Content-Length: 3\r\n\r\none", b"Content-Length: %d\r\n\r\n" % len(page) + page, 1)
    connect = read(os.path.join(TOP, "net", "tunnel_reply_fuzz_corpus"), "connect")
    head_end = connect.index(b"\r\n") + 2
    yield "net/tunnel_reply_fuzz_corpus", "large-connect", (
        connect[:head_end] + lines(4000, lambda i: "X-Proxy-%d: %s" % (i, "p" * 8)).encode()
        + connect[head_end:])
    xml_corpus = os.path.join(TOP, "xml", "xml_text_reader_fuzz_corpus")
    yield "xml/xml_text_reader_fuzz_corpus", "large-project.xml16", grown(
        read(xml_corpus, "project.xml16"), "<Keyword0 ", "</Keyword0>", 160, "utf-16-le")
    roundtrip = largest(os.path.join(TOP, "xml", "xml_writer_roundtrip_fuzz_corpus"))
    yield "xml/xml_writer_roundtrip_fuzz_corpus", "large-repeated", repeated(roundtrip, 64 * KB)
    for folder, skip in (("xml/xml_binary_reader_fuzz_corpus", 0),
                         ("crashreport/options/crashreport_data_fuzz_corpus", 2),
                         ("controls/tree/controls_tree_itemstream_fuzz_corpus", 0),
                         ("controls/tree/controls_tree_headerstream_fuzz_corpus", 0),
                         ("controls/tree/controls_tree_strings_fuzz_corpus", 1)):
        yield folder, "large-repeated", repeated(largest(os.path.join(TOP, folder)), 64 * KB, skip)
    yield "controls/tree/controls_tree_sectionsorder_fuzz_corpus", "large-order", ",".join(
        "i%d:w%d:v%s" % (i % 64, i, "tf"[i % 2]) for i in range(8000)).encode()
    yield "controls/unicode/unicode_utf8_fuzz_corpus", "large-text", (
        words(rng, 9000) + "\U0001F600" * 500).encode("utf-8")
    yield "controls/unicode/unicode_utf7_fuzz_corpus", "large-text", (
        words(rng, 9000) + "\U0001F600" * 500).encode("utf-7")
    yield "controls/html/html_gif_fuzz_corpus", "large-animation", gif(200, 160, 3, rng)
    yield "codecs/codecs_png_fuzz_corpus", "large-image", png(180, 180, rng)
    yield "codecs/codecs_gif_lzw_fuzz_corpus", "large-codes", bytes([63, 63, 0]) + repeated(
        lzw_codes([rng.randrange(256) for _ in range(64 * 64)], 8), 64 * KB)
    yield from inflater_seeds()


def deflated(data, wbits, level=9, strategy=zlib.Z_DEFAULT_STRATEGY, zdict=None):
    z = (zlib.compressobj(level, zlib.DEFLATED, wbits, 9, strategy, zdict) if zdict
         else zlib.compressobj(level, zlib.DEFLATED, wbits, 9, strategy))
    return z.compress(data) + z.flush()


def gzip_with_fields(data):
    """A gzip member whose header has every optional field (extra, name,
    comment, its own CRC)."""
    head = b"\x1f\x8b\x08\x1e" + struct.pack("<I", 0) + b"\x00\xff"
    head += struct.pack("<H", 6) + b"AB\x02\x00xy" + b"page.html\x00" + b"a comment\x00"
    head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    return head + deflated(data, -15) + struct.pack("<II", zlib.crc32(data), len(data))


def inflater_input(gzip, in_scale, out_scale, cap, seed, data):
    """The inflater target's header (zinflater_fuzz.cpp) and the data."""
    return (bytes([int(gzip), in_scale, out_scale]) + struct.pack("<I", cap)[:3]
            + struct.pack("<I", seed) + data)


def inflater_seeds():
    rng = random.Random(7)
    text = html_page(8 * KB, rng).encode("utf-8")
    zeros = bytes(256 * KB)
    most = (1 << 20) - 1
    gzip, zlib_data, raw = 31, 15, -15
    member = deflated(text, gzip)
    bad_crc = bytearray(member)
    bad_crc[-8] ^= 0x55
    # A raw stored block whose first two bytes make a zlib header: the
    # data reads as a zlib stream, and as such is damaged.
    looks_zlib = b"\x78\x01\x00\xfe\xff" + b"x" + b"\x03\x00"
    rows = [
        ("zlib-stored", False, 4, 8, most, deflated(text, zlib_data, 0)),
        ("zlib-fixed", False, 6, 0, most, deflated(text, zlib_data, strategy=zlib.Z_FIXED)),
        ("zlib-dynamic", False, 10, 12, most, deflated(text, zlib_data)),
        ("zlib-window9", False, 3, 5, most, deflated(text, 9)),
        ("zlib-dictionary", False, 2, 10, most, deflated(text, zlib_data, zdict=text[:200])),
        ("zlib-trailing", False, 8, 8, most, deflated(text, zlib_data) + b"\r\nnot coded"),
        ("zlib-at-cap", False, 9, 9, len(text), deflated(text, zlib_data)),
        ("zlib-beyond-cap", False, 12, 14, 100000, deflated(zeros * 4, zlib_data)),
        ("raw-stored", False, 11, 6, most, deflated(text, raw, 0)),
        ("raw-fixed", False, 0, 3, most, deflated(text, raw, strategy=zlib.Z_FIXED)),
        ("raw-dynamic", False, 7, 20, most, deflated(text, raw)),
        ("raw-empty", False, 0, 0, most, b"\x03\x00"),
        ("raw-read-as-zlib", False, 1, 4, most, looks_zlib),
        ("gzip-members", True, 9, 10, most, deflated(text, gzip, 0)
         + deflated(text, gzip, strategy=zlib.Z_FIXED) + deflated(b"", gzip) + member),
        ("gzip-empty", True, 1, 1, most, deflated(b"", gzip)),
        ("gzip-fields", True, 0, 6, most, gzip_with_fields(text)),
        ("gzip-garbage", True, 5, 9, most, member + b"<html>not coded</html>"),
        ("gzip-one-byte-after", True, 4, 4, most, member + b"\x1f"),
        ("gzip-damaged-member", True, 6, 7, most, member + b"\x1f\x8b\x08\x00garbage"),
        ("gzip-bad-crc", True, 8, 2, most, bytes(bad_crc)),
        ("gzip-cut", True, 3, 11, most, (member * 2)[:len(member) + len(member) // 2]),
        ("gzip-beyond-cap", True, 13, 16, 65536, deflated(zeros, gzip) * 4),
        ("gzip-no-data", True, 5, 5, most, b""),
        ("large-page", True, 14, 15, most, deflated(html_page(300 * KB, rng).encode("utf-8"), gzip)),
    ]
    for name, is_gzip, in_scale, out_scale, cap, data in rows:
        yield (INFLATER_CORPUS, name,
               inflater_input(is_gzip, in_scale, out_scale, cap, rng.getrandbits(32), data))


def repeated_element(seed, size):
    """An XML document with the first child of its root repeated to size."""
    text = seed.decode("utf-8")
    root = text.index("<", text.index("?>") + 2 if "?>" in text else 0)
    child = text.index("<", text.index(">", root) + 1)
    name = text[child + 1:].split(">")[0].split()[0].rstrip("/")
    close = "</%s>" % name
    end = text.index(close, child) + len(close) if close in text[child:] else text.index(">", child) + 1
    element = text[child:end]
    copies = max(1, (size - len(text)) // max(1, len(element)) + 1)
    return (text[:end] + element * copies + text[end:]).encode("utf-8")


def main():
    for folder, name, data in seeds():
        path = os.path.join(TOP, folder)
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)
        print("%-55s %-24s %8d" % (folder, name, len(data)))


if __name__ == "__main__":
    main()
