#!/usr/bin/env python3
"""Compares two result folders of scripts/compare-outputs.sh file by file.

Files must match byte for byte, with two exceptions that change from run to run by design: the
random number in the SVG document id ("fdsSVG" followed by digits) and the time stamp that opens
each line of critical_errors.log. Compressed SVG files are compared by their uncompressed text.
Prints every difference; exit value 1 when there is one.
"""
import gzip
import os
import re
import sys

SVG_ID = re.compile(rb"fdsSVG\d+")
LOG_STAMP = re.compile(rb"^[A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4}", re.M)


def normal(path):
    with open(path, "rb") as f:
        data = f.read()
    name = os.path.basename(path)
    if name.endswith(".svgz"):
        try:
            data = gzip.decompress(data)
        except OSError:
            return data
    if name.endswith((".svg", ".svgz", ".json", ".csv")):
        data = SVG_ID.sub(b"fdsSVG#", data)
    if name == "critical_errors.log":
        data = LOG_STAMP.sub(b"<time>", data)
    return data


def files(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    a, b = sys.argv[1], sys.argv[2]
    left, right = files(a), files(b)
    problems = [f"only in {a}: {p}" for p in sorted(left - right)]
    problems += [f"only in {b}: {p}" for p in sorted(right - left)]
    same = 0
    for p in sorted(left & right):
        if normal(os.path.join(a, p)) == normal(os.path.join(b, p)):
            same += 1
        else:
            problems.append(f"differs: {p}")
    for line in problems:
        print(line)
    print(f"{same} files identical, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
