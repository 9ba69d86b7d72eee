#!/usr/bin/env python3
"""Checks that each library of the project includes only headers of the libraries it links,
directly or through the libraries those link, and that the kit (kit/) never includes a header of
the program's layer nor links one of its libraries.

    scripts/check-library-deps.py --graph <build>/kv-library-graph.txt [--root <source folder>]

The graph is the file the configure step writes (kv_write_library_graph in cmake/KvHelpers.cmake):
a line per library with its name, its folder from the source root and the targets it links.
Every file below a library's folder belongs to that library (the innermost one where folders
nest).  Includes are resolved as scripts/fix-includes.py resolves them.  Exit value 1 lists the
includes that reach a library not linked; links that no include needs are printed as notes.
"""

import argparse
import importlib.util
import os
import re
import sys


def load_fix_includes():
    here = os.path.dirname(os.path.abspath(__file__))
    spec = importlib.util.spec_from_file_location("fix_includes", os.path.join(here, "fix-includes.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_graph(path):
    """{library: (folder, [linked targets])}; generator expressions are reduced to their target."""
    graph = {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != 3:
                raise SystemExit(f"{path}: malformed line: {line!r}")
            name, folder, links = fields
            targets = []
            for link in links.split(";"):
                m = re.fullmatch(r"\$<LINK_ONLY:(.+)>", link)
                if m:
                    link = m.group(1)
                if link:
                    targets.append(link)
            graph[name] = (folder.strip("/"), targets)
    return graph


def closure(graph, library):
    seen = set()
    todo = [library]
    while todo:
        current = todo.pop()
        for dep in graph[current][1]:
            if dep in graph and dep not in seen:
                seen.add(dep)
                todo.append(dep)
    seen.discard(library)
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
    folders = [(folder, library) for library, (folder, _) in graph.items()]
    reach = {library: closure(graph, library) for library in graph}

    problems = []
    for library, (folder, _) in sorted(graph.items()):
        if is_kit(folder):
            for dep in sorted(reach[library]):
                if not is_kit(graph[dep][0]):
                    problems.append(f"{library} (kit) links {dep} of the program's layer")

    files = fix.project_files(root)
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
                used[library].add(target)
                if is_kit(graph[library][0]) and not is_kit(graph[target][0]):
                    problems.append(f"{where} of {target}: the kit never includes the program's layer")
                elif target not in reach[library]:
                    problems.append(f"{where} but does not link {target}")

    for library, (_, links) in sorted(graph.items()):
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
