#!/usr/bin/env python3
"""Makes every quoted include of the project's own sources name its header by the path from the
source root ("translate/TRANS_BASE2.h", not "TRANS_BASE2.h"), so that which library a file uses
shows in the file and no folder but the source root needs to be on the include path.

    scripts/fix-includes.py [--check] [--root <source folder>]

Each quoted name is resolved the way the compiler resolves it: the including file's own folder
first, then the source root, then any folder of the project (the include path of the build this
replaces held every library's folder), the including file's own library folder ahead of the
others.  A name that still matches headers in more than one folder is refused, with the
candidates listed; so is a name that matches none.  Angle-bracket includes
(third-party and system headers) are left as they are.  Running it twice changes nothing.

With --check nothing is written: the files whose includes would change are listed and the exit
value is 1.  Exit value 2: a name could not be resolved (ambiguous or missing).
"""

import argparse
import os
import re
import sys

# The folders that hold the project's own sources; those missing from a tree are skipped.
SOURCE_FOLDERS = ["app", "common", "log", "services", "translate", "svg", "device", "engine",
                  "writers", "datamining", "kit", "tests", "bench", "fuzz"]
# Files whose includes are rewritten.
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp")
# Folders that hold no sources of the project: test inputs and vendored tools; below any source
# folder, vendored packages and build folders.
SKIPPED_PATHS = {"tests/data", "tests/tools"}
SKIPPED_NAMES = {"node_modules", ".git"}

INCLUDE_RE = re.compile(r'^(\s*#\s*include\s*")([^"]+)(".*)$')


def project_files(root):
    """Every file below the source folders, as paths relative to root with '/' separators."""
    files = []
    for top in SOURCE_FOLDERS:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
            dirnames[:] = sorted(d for d in dirnames
                                 if d not in SKIPPED_NAMES and not d.startswith("build")
                                 and f"{rel_dir}/{d}" not in SKIPPED_PATHS)
            for name in sorted(filenames):
                files.append(f"{rel_dir}/{name}")
    return files


class Resolver:
    """Finds the file a quoted include names, as the compiler of the old build would."""

    def __init__(self, root, files):
        self.root = root
        self.files = set(files)
        self.by_suffix = {}
        for f in files:
            parts = f.split("/")
            for i in range(1, len(parts)):
                self.by_suffix.setdefault("/".join(parts[i:]), []).append(f)

    def exists(self, rel):
        return rel in self.files or os.path.isfile(os.path.join(self.root, rel))

    def resolve(self, includer, name):
        """Returns (path from root, None) or (None, reason)."""
        folder = os.path.dirname(includer)
        local = os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")
        if not local.startswith("../") and self.exists(local):
            return local, None
        root_rel = os.path.normpath(name).replace(os.sep, "/")
        if not root_rel.startswith("../") and self.exists(root_rel):
            return root_rel, None
        candidates = self.by_suffix.get(root_rel, [])
        if len(candidates) == 1:
            return candidates[0], None
        if not candidates:
            return None, "no such header in the project"
        # The old build put a library's own folder on its include path ahead of the folders of
        # the libraries it links, so a copy there wins.
        own = self.library_folder(folder)
        if own is not None and f"{own}/{root_rel}" in candidates:
            return f"{own}/{root_rel}", None
        return None, "ambiguous: " + ", ".join(sorted(candidates))

    def library_folder(self, folder):
        """The innermost folder at or above folder with a CMakeLists.txt (its library's folder)."""
        while folder and folder != ".":
            if self.exists(f"{folder}/CMakeLists.txt"):
                return folder
            folder = os.path.dirname(folder)
        return None

    def shadowed(self, includer, path):
        """True when the rewritten name would find another file beside the includer first."""
        folder = os.path.dirname(includer)
        beside = os.path.normpath(os.path.join(folder, path)).replace(os.sep, "/")
        return beside != path and self.exists(beside)


def process(root, check):
    files = project_files(root)
    resolver = Resolver(root, files)
    changed_files = []
    errors = []
    for rel in files:
        if not rel.endswith(SOURCE_SUFFIXES):
            continue
        full = os.path.join(root, rel)
        with open(full, "rb") as fh:
            data = fh.read()
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            text = data.decode("latin-1")
        lines = text.splitlines(keepends=True)
        changes = []
        for number, line in enumerate(lines, 1):
            body = line.rstrip("\r\n")
            m = INCLUDE_RE.match(body)
            if not m:
                continue
            name = m.group(2)
            path, reason = resolver.resolve(rel, name)
            if path is None:
                errors.append(f'{rel}:{number}: cannot resolve "{name}": {reason}')
                continue
            if path == name:
                continue
            if resolver.shadowed(rel, path):
                errors.append(f'{rel}:{number}: "{path}" would find a file beside {rel} first')
                continue
            lines[number - 1] = m.group(1) + path + m.group(3) + line[len(body):]
            changes.append(f'{rel}:{number}: "{name}" -> "{path}"')
        if changes:
            changed_files.append(rel)
            if check:
                for c in changes:
                    print(c)
            else:
                new = "".join(lines)
                encoding = "utf-8"
                try:
                    data.decode("utf-8")
                except UnicodeDecodeError:
                    encoding = "latin-1"
                tmp = full + ".fix-includes.tmp"
                with open(tmp, "wb") as fh:
                    fh.write(new.encode(encoding))
                os.replace(tmp, full)
    for e in errors:
        print("error: " + e, file=sys.stderr)
    return changed_files, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; list the includes that would change and exit 1 if any")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="source folder (default: the folder above this script)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    changed, errors = process(root, args.check)
    if args.check:
        if changed:
            print(f"{len(changed)} file(s) include headers without their folder; "
                  "run scripts/fix-includes.py", file=sys.stderr)
    elif changed:
        print(f"rewrote the includes of {len(changed)} file(s)")
    if errors:
        print(f"{len(errors)} include(s) could not be resolved", file=sys.stderr)
        return 2
    return 1 if args.check and changed else 0


if __name__ == "__main__":
    sys.exit(main())
