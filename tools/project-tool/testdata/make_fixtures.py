#!/usr/bin/python3
# Writes the project files the tool's test reads: one project in each of
# the three formats, the JSON that dumping any of them prints, damaged
# files, and the data folders the sessions start from.
import os, struct, zlib

def el(name, inner): return "<%s>%s</%s>" % (name, inner, name)
def esc(s): return s.replace("&", "&&").replace("<", "&<").replace(">", "&>").replace("/", "&/")
def s(name, v): return el(name, "\0" + esc(v))
def i(name, v): return el(name, "\1" + str(v))
def f(name, v): return el(name, "\2" + v)

link0 = el("Link0", f("Cost", "-1") + s("Name", "http://example.com/a?b=1&c=2") + i("Page", 1) +
           i("Position", 1) + s("Title", "Example \u4e2d\u6587 \"quoted\""))
link1 = el("Link1", f("Cost", "0.25") + s("Name", "http://other.org/") + i("Page", 2) +
           i("Position", 11) + s("Title", ""))
kw0 = el("Keyword0", i("Active", -1) + i("Best", 1) + s("Date", "45000") + i("LastPosition", 3) +
         el("Links", link0 + link1) + s("Name", "caf\u00e9 tools") + i("Position", 1))
kw1 = el("Keyword1", i("Active", 0) + i("Best", 0) + s("Date", "0") + i("LastPosition", 0) +
         el("Links", "") + s("Name", "line\tbreak") + i("Position", 0))
site0 = el("Site0", el("Keywords", kw0 + kw1) + s("Notes", "first\r\nnote </x>") + s("URL", "example.com"))
site1 = el("Site1", el("Keywords", "") + s("Notes", "") + s("URL", "b.org"))
text = el("DocumentRoot", el("Sites", site0 + site1)).encode("utf-16-le")

def write(name, magic, length, payload):
    with open(name, "wb") as out:
        out.write(magic.encode("ascii") + struct.pack("<I", length) + payload)

write("sample2008.spj", "SERPLOW PROJECT FILE 2008", len(text), text)
write("sample2007.spj", "SERPLOW PROJECT FILE 2007", len(text), zlib.compress(text))

def a(v): return v.replace("&", "&amp;").replace("<", "&lt;").replace("\"", "&quot;").replace("\r", "&#13;").replace("\n", "&#10;").replace("\t", "&#9;")
xml = ('<?xml version="1.0" encoding="windows-1251"?><Project><Sites>'
       '<Site0 URL="example.com" Notes="%s"><Keywords>'
       '<Keyword0 Name="%s" Position="1" LastPosition="3" Best="1" Active="1" Date="45000"><Links>'
       '<Link0 Name="%s" Title="%s" Description="dropped" Position="1" Page="1" Cost="-1"/>'
       '<Link1 Name="http://other.org/" Title="" Position="11" Page="2" Cost="0.25"/></Links></Keyword0>'
       '<Keyword1 Name="%s" Position="0" LastPosition="0" Best="0" Active="0" Date="0"/>'
       '</Keywords></Site0><Site1 URL="b.org" Notes=""/></Sites></Project>') % (
    a("first\r\nnote </x>"), a("caf\u00e9 tools"), a("http://example.com/a?b=1&c=2"),
    a("Example \u4e2d\u6587 \"quoted\""), a("line\tbreak"))
xmltext = xml.encode("utf-16-le")
write("sample2004.spj", "SERPLOW PROJECT FILE 2004", len(xmltext), zlib.compress(xmltext))

with open("sample.json", "wb") as out:
    out.write(('{"sites":[{"url":"example.com","notes":"first\\r\\nnote </x>","keywords":['
               '{"name":"caf\u00e9 tools","position":1,"lastPosition":3,"best":1,"active":true,"date":45000,"links":['
               '{"name":"http://example.com/a?b=1&c=2","title":"Example \u4e2d\u6587 \\"quoted\\"","position":1,"page":1,"cost":-1},'
               '{"name":"http://other.org/","title":"","position":11,"page":2,"cost":0.25}]},'
               '{"name":"line\\tbreak","position":0,"lastPosition":0,"best":0,"active":false,"date":0,"links":[]}]},'
               '{"url":"b.org","notes":"","keywords":[]}]}\n').encode("utf-8"))
with open("garbage.spj", "wb") as out:
    out.write(b"SERPLOW PROJECT FILE 2008" + struct.pack("<I", 8) + "<Doc".encode("utf-16-le"))
# Damaged files: cut to the header, a root without a list of sites, and
# the sample cut short inside its second site.
with open("headeronly.spj", "wb") as out:
    out.write(b"SERPLOW PROJECT FILE 2008" + struct.pack("<I", 0))
write("nosites.spj", "SERPLOW PROJECT FILE 2008", 0, el("DocumentRoot", "").encode("utf-16-le"))
cut = text[:text.index("<Site1>".encode("utf-16-le")) + 20]
write("cut.spj", "SERPLOW PROJECT FILE 2008", len(text), cut)

# The compressed sample with one bit flipped that still inflates to a text
# of the same length, one letter changed, and fails only the checksum in
# the zlib trailer.
def one_letter_changed(packed):
    for at in range(2, len(packed) - 4):
        for bit in range(8):
            flipped = bytearray(packed)
            flipped[at] ^= 1 << bit
            inflater = zlib.decompressobj(-15)
            try:
                out = inflater.decompress(bytes(flipped[2:-4])) + inflater.flush()
            except zlib.error:
                continue
            if not inflater.eof or len(out) != len(text):
                continue
            changed = [k for k in range(0, len(out), 2) if out[k:k + 2] != text[k:k + 2]]
            if len(changed) != 1:
                continue
            was = text[changed[0]:changed[0] + 2].decode("utf-16-le")
            now = out[changed[0]:changed[0] + 2].decode("utf-16-le")
            if was.isalpha() and now.isalpha():
                return bytes(flipped)
    raise SystemExit("no bit flip changes one letter only")
write("flipped2007.spj", "SERPLOW PROJECT FILE 2007", len(text), one_letter_changed(zlib.compress(text)))
# A project file zeroed as a failing disk leaves one.
with open("zeroed.spj", "wb") as out:
    out.write(bytes(64))

# Data folders as the program finds them at a start, for the sessions the
# test walks through: a backup without its project file (the user starting
# over), and a folder an earlier release left holding its backup since a
# damaged start, the backup cut short since, beside a whole project (the
# hold file as those releases wrote it).
def folder(name, files):
    os.makedirs(os.path.join("sessions", name), exist_ok=True)
    for file, source in files.items():
        with open(source, "rb") as data, open(os.path.join("sessions", name, file), "wb") as out:
            out.write(data.read())
folder("missing", {"project.spj.backup": "sample2008.spj"})
folder("heldcut", {"project.spj": "sample2008.spj", "project.spj.backup": "cut.spj"})
with open(os.path.join("sessions", "heldcut", "project.spj.backup.hold"), "wb") as out:
    out.write(b"Serplow found its project file damaged when it loaded it: project.spj holds what "
              b"was saved after that. project.spj.backup, the project as it last loaded whole, is "
              b"kept as it is until it is restored (Project > Restore project).\r\n")
