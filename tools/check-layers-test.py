#!/usr/bin/python3
"""Runs tools/check-layers.py over small fixture trees: each case writes a
few sources and the compile commands of a native tree that builds the
.cpp files, and names the faults the check must report (none for an
include the map allows).

    check-layers-test.py
"""

import importlib.util
import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_layers",
                                              os.path.join(HERE, "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# The files beside every case: headers, and the portable sources the
# native tree compiles (what they include is their folder's portable part).
HEADERS = {
    "runtime/strings.h": "",
    "gui/geometry.h": "",
    "gui/window_win.h": "",
    "controls/common/colormath.h": "",
    "controls/common/drawing_win.h": "",
    "controls/tree/tree.h": "",
    "controls/xc/bitmap.h": "",
    "crashreport/options/options.h": "",
    "crashreport/pipeline/reporter.h": "",
    "codecs/png_writer.h": "",
    "controls/toolbar/items/baritem.h": "",
    "controls/toolbar/docks/dock_win.h": "",
}
NATIVE = {
    "runtime/strings.cpp": '#include "runtime/strings.h"\n',
    "gui/geometry.cpp": '#include "gui/geometry.h"\n',
    "controls/common/colormath.cpp": '#include "controls/common/colormath.h"\n',
    "controls/xc/bitmap.cpp": '#include "controls/xc/bitmap.h"\n',
}

# (name, file, its text, whether the native tree compiles it, the faults).
CASES = [
    ("a control library uses the kit", "controls/html/viewer.cpp",
     '#include "controls/common/colormath.h"\n', True, []),
    ("a control library's Windows file uses the kit's Windows part",
     "controls/toolbar/menu_win.cpp",
     '#include "controls/common/drawing_win.h"\n#include "gui/window_win.h"\n', False, []),
    ("the kit uses gui and runtime", "controls/common/timers.cpp",
     '#include "gui/geometry.h"\n#include "runtime/strings.h"\n', True, []),
    ("one control library uses another", "controls/html/picture.cpp",
     '#include "controls/xc/bitmap.h"\n', True,
     ["controls/html/picture.cpp:1: #include controls/xc/bitmap.h: "
      "portable files of controls/html may not use controls/xc"]),
    ("a control library's Windows file uses another", "controls/html/picture_win.cpp",
     '#include "controls/tree/tree.h"\n', False,
     ["controls/html/picture_win.cpp:1: #include controls/tree/tree.h: "
      "controls/html may not use controls/tree"]),
    ("the kit reaches up into a control library", "controls/common/frames_win.cpp",
     '#include "controls/tree/tree.h"\n', False,
     ["controls/common/frames_win.cpp:1: #include controls/tree/tree.h: "
      "controls/common may not use controls/tree"]),
    ("gui's testing library writes PNG through codecs", "gui/testing_png.cpp",
     '#include "codecs/png_writer.h"\n', False, []),
    ("gui itself does not use codecs", "gui/canvas_win.cpp",
     '#include "codecs/png_writer.h"\n', False,
     ["gui/canvas_win.cpp:1: #include codecs/png_writer.h: gui may not use codecs"]),
    ("a portable file uses the kit's Windows part", "controls/xc/spin.cpp",
     '#include "controls/common/drawing_win.h"\n', True,
     ["controls/xc/spin.cpp:1: #include controls/common/drawing_win.h: "
      "portable files of controls/xc may not use the Windows part of controls/common"]),
    ("a reporter floor uses a lower one", "crashreport/dialog/dialog_rows.cpp",
     '#include "crashreport/options/options.h"\n', True, []),
    ("a reporter floor reaches up", "crashreport/options/options.cpp",
     '#include "crashreport/pipeline/reporter.h"\n', True,
     ["crashreport/options/options.cpp:1: #include crashreport/pipeline/reporter.h: "
      "crashreport/options may not use crashreport/pipeline"]),
    ("a reporter test drives a higher floor", "crashreport/options/options_test.cpp",
     '#include "crashreport/pipeline/reporter.h"\n', True, []),
    ("a reporter file outside the floors", "crashreport/extra.cpp",
     '#include "crashreport/options/options.h"\n', True,
     ["crashreport/extra.cpp:1: #include crashreport/options/options.h: "
      "the root of crashreport is not among the floors of crashreport (tools/check-layers.py)"]),
    ("a toolbar floor uses a lower one", "controls/toolbar/docks/drag_win.cpp",
     '#include "controls/toolbar/items/baritem.h"\n', False, []),
    ("a toolbar floor reaches up", "controls/toolbar/items/view_win.cpp",
     '#include "controls/toolbar/docks/dock_win.h"\n', False,
     ["controls/toolbar/items/view_win.cpp:1: #include controls/toolbar/docks/dock_win.h: "
      "controls/toolbar/items may not use controls/toolbar/docks"]),
]


def run_case(path, text, compiled):
    with tempfile.TemporaryDirectory() as root:
        files = dict(HEADERS)
        files.update(NATIVE)
        files[path] = text
        for name, body in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(body)
        native = list(NATIVE) + ([path] if compiled else [])
        commands = [{"directory": root, "file": name} for name in native]
        database = os.path.join(root, "compile_commands.json")
        with open(database, "w") as f:
            json.dump(commands, f)
        faults, _, _ = check_layers.check(root, database)
        return faults


class LayerMapTest(unittest.TestCase):
    def test_cases(self):
        for name, path, text, compiled, expected in CASES:
            with self.subTest(name):
                self.assertEqual(run_case(path, text, compiled), expected)


# (name, file, its text, the calls the release check must report as
# "file:line: Name").
RELEASE_CASES = [
    ("a test releases a device context and a brush by hand", "ui/paint_test.cpp",
     "void Stain(HWND w) {\n    HDC dc = GetDC(w);\n    DeleteObject(brush);\n"
     "    ReleaseDC(w, dc);\n}\n",
     ["ui/paint_test.cpp:3: DeleteObject", "ui/paint_test.cpp:4: ReleaseDC"]),
    ("a qualified call counts", "gui/window.cpp",
     "void Close(HWND w) { ::DestroyWindow(w); }\nvoid Free(HMODULE m) { :: FreeLibrary (m); }\n",
     ["gui/window.cpp:1: DestroyWindow", "gui/window.cpp:2: FreeLibrary"]),
    ("a benchmark unhooks by hand", "bench/hooks_bench_win.cpp",
     "int main() { UnhookWindowsHookEx(hook); CloseHandle(event); RegCloseKey(key); }\n",
     ["bench/hooks_bench_win.cpp:1: UnhookWindowsHookEx",
      "bench/hooks_bench_win.cpp:1: CloseHandle", "bench/hooks_bench_win.cpp:1: RegCloseKey"]),
    ("the owners release", "gui/handles.h",
     "static void Close(HDC h) { DeleteDC(h); }\n", []),
    ("the runtime's owners release", "runtime/os/kernel_handles_win.cpp",
     "void Close(void* h) { ::CloseHandle(h); }\n", []),
    ("members, longer names, comments and texts are no calls", "controls/tree/tree_win.cpp",
     "window_.DestroyWindow();\nform->DestroyWindow();\nMyDeleteObject(x);\n"
     "// ReleaseDC(window, dc) is the owner's\n/* DeleteDC(dc);\n   CloseHandle(h); */\n"
     "Log(\"FreeLibrary(module)\");\n", []),
    ("the tool bar library is checked too", "controls/toolbar/items/bar_win.cpp",
     "void Paint(HDC dc) { DeleteObject(pen); }\n",
     ["controls/toolbar/items/bar_win.cpp:1: DeleteObject"]),
]


class ReleaseCheckTest(unittest.TestCase):
    def test_cases(self):
        check_releases = check_layers.release_check()
        for name, path, text, expected in RELEASE_CASES:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as root:
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as f:
                        f.write(text)
                    found = [fault.split(" by hand")[0]
                             for fault in check_releases.check(root)]
                self.assertEqual(found, expected)


if __name__ == "__main__":
    sys.exit(unittest.main())
