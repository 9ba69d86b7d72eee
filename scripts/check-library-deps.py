#!/usr/bin/env python3
"""Checks that each library of the project includes only headers of the libraries it reaches:
its sources those of the libraries it links and of the libraries those hand on to their users
(DEPS of kv_library, PUBLIC in CMake), its headers only those of the libraries it hands on itself,
so that a user of a header gets every library the header needs.  The kit (kit/) never includes
a header of the program's layer nor links one of its libraries.  No CMake file makes a project
folder other than the source root an include folder.

    scripts/check-library-deps.py --graph <build>/kv-library-graph.txt [--root <source folder>]

The graph is the file the configure step writes (kv_write_library_graph in cmake/KvHelpers.cmake):
a line per library with its name, its folder from the source root, the targets it links and the
targets its users get.  Every file below a library's folder belongs to that library (the
innermost one where folders nest).  Includes are resolved as scripts/fix-includes.py resolves
them.  Exit value 1 lists the includes that reach a library not linked; links that no include
needs are printed as notes.
"""

import argparse
import importlib
import os
import re
import sys


def load_fix_includes():
    """scripts/fix-includes.py as a module (its name has a dash, so it is imported by name)."""
    here = os.path.dirname(os.path.abspath(__file__))
    if here not in sys.path:
        sys.path.insert(0, here)
    sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
    return importlib.import_module("fix-includes")


HEADER_SUFFIXES = (".h", ".hh", ".hpp")


def read_graph(path):
    """{library: (folder, [linked targets], [targets its users get])}."""
    graph = {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != 4:
                raise SystemExit(f"{path}: malformed line: {line!r}")
            name, folder, links, public = fields
            # Private links of a static library show among its users' links as $<LINK_ONLY:...>:
            # linked, but their headers are not handed on.
            handed_on = [t for t in public.split(";") if t and not t.startswith("$<")]
            graph[name] = (folder.strip("/"), [t for t in links.split(";") if t], handed_on)
    return graph


def closure(graph, starts, edges):
    """The libraries reachable from starts along edges (1: links, 2: handed on), starts included."""
    seen = set()
    todo = [s for s in starts if s in graph]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        todo.extend(dep for dep in graph[current][edges] if dep in graph)
    return seen


def owner_of(folders, path):
    """The library whose folder holds path (the innermost), or None."""
    best = None
    for folder, library in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best[0])):
            best = (folder, library)
    return best[1] if best else None


def is_kit(folder):
    return folder == "kit" or folder.startswith("kit/")


INCLUDE_DIRS_RE = re.compile(r"\b(?:target_)?include_directories\s*\(([^)]*)\)", re.S)
# A project folder as an include folder: "${CMAKE_SOURCE_DIR}/x", "${CMAKE_CURRENT_SOURCE_DIR}"...
FOLDER_RE = re.compile(r"\$\{(?:CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|"
                       r"CMAKE_CURRENT_LIST_DIR)\}/?[^\s)]*")


def folder_include_dirs(root, files):
    """Include folders inside the project other than the source root, as problems."""
    problems = []
    cmake_files = {f for f in files if f.endswith(("/CMakeLists.txt", ".cmake"))}
    cmake_files.add("CMakeLists.txt")
    if os.path.isdir(os.path.join(root, "cmake")):
        cmake_files.update(f"cmake/{n}" for n in os.listdir(os.path.join(root, "cmake")) if n.endswith(".cmake"))
    for rel in sorted(cmake_files):
        path = os.path.join(root, rel)
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        for call in INCLUDE_DIRS_RE.finditer(text):
            for folder in FOLDER_RE.findall(call.group(1)):
                if folder.rstrip("/") not in ("${CMAKE_SOURCE_DIR}", "${PROJECT_SOURCE_DIR}"):
                    line = text.count("\n", 0, call.start()) + 1
                    problems.append(f"{rel}:{line}: include folder {folder}: only the source root is one "
                                    "(name headers from it: scripts/fix-includes.py)")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--graph", required=True, help="the library graph the configure step wrote")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="source folder (default: the folder above this script)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    fix = load_fix_includes()
    graph = read_graph(args.graph)
    if not graph:
        print(f"{args.graph}: no libraries", file=sys.stderr)
        return 2
    folders = [(folder, library) for library, (folder, _, _) in graph.items()]
    # What the headers of a library may include: the libraries it hands on, and theirs.
    for_headers = {lib: closure(graph, graph[lib][2], 2) for lib in graph}
    # What its sources may include: besides, the libraries it links and what those hand on.
    for_sources = {lib: for_headers[lib] | closure(graph, graph[lib][1], 2) for lib in graph}

    problems = []
    for library, (folder, links, _) in sorted(graph.items()):
        if is_kit(folder):
            for dep in sorted(closure(graph, links, 1)):
                if not is_kit(graph[dep][0]):
                    problems.append(f"{library} (kit) links {dep} of the program's layer")

    files = fix.project_files(root)
    problems += folder_include_dirs(root, files)
    resolver = fix.Resolver(root, files)
    used = {library: set() for library in graph}
    for rel in files:
        if not rel.endswith(fix.SOURCE_SUFFIXES):
            continue
        library = owner_of(folders, rel)
        if library is None:
            continue
        with open(os.path.join(root, rel), "rb") as fh:
            text = fh.read().decode("utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = fix.INCLUDE_RE.match(line)
            if not m:
                continue
            path, _ = resolver.resolve(rel, m.group(2))
            if path is None:
                continue  # scripts/fix-includes.py --check reports names it cannot resolve
            target = owner_of(folders, path)
            where = f'{rel}:{number}: {library} includes "{path}"'
            if target is None:
                problems.append(f"{where}, which belongs to no library")
            elif target != library:
                header = rel.endswith(HEADER_SUFFIXES)
                used[library].add(target)
                if is_kit(graph[library][0]) and not is_kit(graph[target][0]):
                    problems.append(f"{where} of {target}: the kit never includes the program's layer")
                elif header and target not in for_headers[library]:
                    problems.append(f"{where} of {target} in a header: {target} must be among its DEPS "
                                    "(or handed on by one of them)")
                elif not header and target not in for_sources[library]:
                    problems.append(f"{where} but does not link {target}")

    for library, (_, links, _) in sorted(graph.items()):
        unused = [dep for dep in links if dep in graph and dep not in used[library]]
        if unused:
            print(f"note: {library} links {', '.join(unused)} without including their headers")
    for p in problems:
        print("error: " + p, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) or link(s) break the library dependencies", file=sys.stderr)
        return 1
    print(f"{len(graph)} libraries: every include reaches a linked library")
    return 0


if __name__ == "__main__":
    sys.exit(main())
