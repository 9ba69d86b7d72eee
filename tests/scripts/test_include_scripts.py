#!/usr/bin/env python3
"""Tests of scripts/fix-includes.py and scripts/check-library-deps.py on small source trees made
here: how names resolve, what is refused, that a second run changes nothing, and which includes
and links, and which include folders, the dependency check rejects."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
FIX = os.path.join(SCRIPTS, "fix-includes.py")
CHECK = os.path.join(SCRIPTS, "check-library-deps.py")


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as fh:
            fh.write(text.encode("latin-1") if isinstance(text, str) else text)


def run(script, *args):
    return subprocess.run([sys.executable, script, *args], capture_output=True, text=True)


def read(root, rel):
    with open(os.path.join(root, rel), "rb") as fh:
        return fh.read()


class FixIncludes(unittest.TestCase):
    # name included, folder of the includer, what the include becomes (None: refused)
    CASES = [
        ("Base.h", "kit/db", "kit/db/Base.h"),              # same folder
        ("Base.h", "common", "kit/db/Base.h"),              # another library's folder
        ("kit/db/Base.h", "common", "kit/db/Base.h"),       # already from the root
        ("../Run.h", "bench/one", "bench/Run.h"),           # relative to the includer
        ("inner/Deep.h", "engine", "engine/inner/Deep.h"),  # a subfolder of the includer
        ("Deep.h", "engine", "engine/inner/Deep.h"),        # found below another folder
        ("Twin.h", "svg", "svg/Twin.h"),                    # the own library's copy wins
        ("Twin.h", "svg/part", "svg/Twin.h"),               # also from a subfolder of it
        ("Twin.h", "common", None),                         # two copies, neither its own
        ("Missing.h", "common", None),
    ]
    HEADERS = {
        "kit/db/Base.h": "", "kit/db/CMakeLists.txt": "", "bench/Run.h": "",
        "engine/inner/Deep.h": "", "engine/CMakeLists.txt": "", "svg/Twin.h": "",
        "svg/CMakeLists.txt": "", "writers/Twin.h": "", "writers/CMakeLists.txt": "",
        "common/CMakeLists.txt": "",
    }

    def test_each_name_resolves_as_the_compiler_did_or_is_refused(self):
        for name, folder, expected in self.CASES:
            with self.subTest(name=name, folder=folder), tempfile.TemporaryDirectory() as root:
                source = f"{folder}/Use.cpp"
                make_tree(root, dict(self.HEADERS, **{source: f'#include <vector>\n#include "{name}"  // why\n'}))
                result = run(FIX, "--root", root)
                text = read(root, source).decode()
                if expected is None:
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertIn(name, result.stderr)
                    self.assertIn(f'#include "{name}"', text)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(text, f'#include <vector>\n#include "{expected}"  // why\n')

    def test_check_lists_offenders_and_a_second_run_changes_nothing(self):
        with tempfile.TemporaryDirectory() as root:
            latin = b'// caf\xe9\r\n#include "Base.h"\r\n#  include "Base.h"\r\n#include FT_FREETYPE_H\r\n'
            make_tree(root, {"kit/db/Base.h": "", "common/Use.cpp": latin, "tests/data/x/In.cpp": '#include "Base.h"\n'})
            check = run(FIX, "--check", "--root", root)
            self.assertEqual(check.returncode, 1)
            self.assertIn('common/Use.cpp:2: "Base.h" -> "kit/db/Base.h"', check.stdout)
            self.assertNotIn("tests/data", check.stdout)
            self.assertEqual(read(root, "common/Use.cpp"), latin)  # --check writes nothing
            self.assertEqual(run(FIX, "--root", root).returncode, 0)
            fixed = read(root, "common/Use.cpp")
            self.assertEqual(fixed, latin.replace(b'"Base.h"', b'"kit/db/Base.h"'))
            self.assertEqual(run(FIX, "--check", "--root", root).returncode, 0)
            self.assertEqual(run(FIX, "--root", root).returncode, 0)
            self.assertEqual(read(root, "common/Use.cpp"), fixed)
            self.assertEqual(read(root, "tests/data/x/In.cpp"), b'#include "Base.h"\n')

    def test_a_name_a_file_beside_the_includer_would_catch_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            # "Twin.h" is svg/Twin.h, but from svg/ the name "svg/Twin.h" would find svg/svg/Twin.h.
            make_tree(root, {"svg/Twin.h": "", "svg/svg/Twin.h": "", "svg/Use.cpp": '#include "Twin.h"\n'})
            result = run(FIX, "--root", root)
            self.assertEqual(result.returncode, 2)
            self.assertIn("beside", result.stderr)


class CheckLibraryDeps(unittest.TestCase):
    FILES = {
        "kit/kernel/K.h": "", "kit/db/D.h": '#include "kit/kernel/K.h"\n',
        "kit/db/D.cpp": '#include "kit/db/D.h"\n', "common/C.h": '#include "kit/db/D.h"\n',
        "common/C.cpp": '#include "common/C.h"\n#include "kit/kernel/K.h"\n',
        "engine/E.cpp": '#include "common/C.h"\n#include "kit/kernel/K.h"\n', "tests/support/T.h": "",
        "engine/CMakeLists.txt": "target_include_directories(kv_engine PUBLIC ${CMAKE_SOURCE_DIR}\n"
                                 "  ${RAPIDJSON_INCLUDE_DIR})\n",
    }
    # Lines of the graph: name, folder, links, what users get. Then the expected exit value and
    # a text the errors must hold.
    GOOD = [("kit_kernel", "kit/kernel", "", ""), ("kit_db", "kit/db", "kit_kernel", "kit_kernel"),
            ("kv_common", "common", "kit_db", "kit_db"), ("kv_engine", "engine", "kv_common", "kv_common")]
    CASES = [
        ("links that reach every include", GOOD, {}, 0, ""),
        ("an include of a library not linked",
         [GOOD[0], GOOD[1], ("kv_common", "common", "", ""), GOOD[3]], {}, 1,
         "common/C.cpp:2: kv_common includes \"kit/kernel/K.h\" but does not link kit_kernel"),
        ("a header including a library linked privately",
         [GOOD[0], GOOD[1], ("kv_common", "common", "kit_db", "$<LINK_ONLY:kit_db>"), GOOD[3]], {}, 1,
         "common/C.h:1: kv_common includes \"kit/db/D.h\" of kit_db in a header"),
        ("a source reaching a library its link keeps private",
         [GOOD[0], ("kit_db", "kit/db", "kit_kernel", "$<LINK_ONLY:kit_kernel>"), GOOD[2], GOOD[3]], {}, 1,
         "engine/E.cpp:2: kv_engine includes \"kit/kernel/K.h\" but does not link kit_kernel"),
        ("the kit linking the program's layer",
         [GOOD[0], ("kit_db", "kit/db", "kit_kernel;kv_common", "kit_kernel"), GOOD[2], GOOD[3]], {}, 1,
         "kit_db (kit) links kv_common"),
        ("the kit including the program's layer", GOOD, {"kit/db/Up.cpp": '#include "common/C.h"\n'}, 1,
         "the kit never includes the program's layer"),
        ("a library including a file of no library", GOOD, {"engine/T.cpp": '#include "tests/support/T.h"\n'}, 1,
         "belongs to no library"),
        ("a project folder as an include folder", GOOD,
         {"tests/one/CMakeLists.txt": "include_directories(${CMAKE_SOURCE_DIR})\n"
                                      "target_include_directories(t PRIVATE\n  ${CMAKE_SOURCE_DIR}/tests/support)\n"}, 1,
         "tests/one/CMakeLists.txt:2: include folder ${CMAKE_SOURCE_DIR}/tests/support"),
    ]

    def test_cases(self):
        for title, graph, extra, status, message in self.CASES:
            with self.subTest(title), tempfile.TemporaryDirectory() as root:
                make_tree(root, dict(self.FILES, **extra))
                graph_file = os.path.join(root, "graph.txt")
                with open(graph_file, "w") as fh:
                    fh.write("".join("\t".join(line) + "\n" for line in graph))
                result = run(CHECK, "--root", root, "--graph", graph_file)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
