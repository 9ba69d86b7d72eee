#!/usr/bin/env python3
"""Checks that two result folders of scripts/compare-outputs.sh differ only in the radius text of
circle elements, and that each new radius is the old value written with one number of decimals
per file (the coordinate precision), in the coordinate form: fixed notation, no trailing zeros, no
trailing point.

    scripts/check_radius_diffs.py <result folder before> <result folder after>

Prints a summary (files compared, files with changed radii, radii changed) and every difference
that is not such a radius; exit value 1 when there is one.
"""
import os
import re
import sys
from decimal import ROUND_HALF_EVEN, Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_outputs import files, normal  # noqa: E402

RADIUS = re.compile(rb'(<circle [^>]*?\br=")([^"]*)(")')


def coordinate_text(value, decimals):
    """The value as the writers format a coordinate with the given decimals."""
    exact = Decimal(value)  # the double's exact value, as the writers round it
    text = format(exact.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_EVEN), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    if text in ("-0", ""):
        text = "0"
    return text


def near(old, new, decimals):
    """Whether the new text is in coordinate form with the decimals and within rounding of an old
    text that was itself rounded (written with fewer digits than the value had)."""
    if not re.fullmatch(r"-?\d+(\.\d*[1-9])?", new) or len(new.partition(".")[2]) > decimals:
        return False
    if "e" in old.lower():
        step = abs(float(old)) * 1e-5
    else:
        step = 10.0 ** -len(old.partition(".")[2])
    return abs(float(new) - float(old)) <= 0.5 * 10.0 ** -decimals + 0.5 * step + 1e-12


def radius_only(old, new):
    """(radii changed, problem text or None) for two file contents."""
    old_parts, new_parts = RADIUS.split(old), RADIUS.split(new)
    if len(old_parts) != len(new_parts):
        return 0, "a different number of circles"
    # split gives text, prefix, value, suffix, text, ...: every fourth item from 2 is a value
    for i, (a, b) in enumerate(zip(old_parts, new_parts)):
        if i % 4 != 2 and a != b:
            return 0, "differs outside circle radii"
    decimals = set(range(0, 18))
    changed = 0
    for a, b in zip(old_parts[2::4], new_parts[2::4]):
        if a == b:
            continue
        changed += 1
        value, text = float(a.decode()), b.decode()
        fits = {d for d in decimals if coordinate_text(value, d) == text or near(a.decode(), text, d)}
        if not fits:
            return changed, f'radius "{a.decode()}" became "{b.decode()}", not the value at any precision'
        decimals &= fits
    if not decimals:
        return changed, "the new radii do not share one precision"
    return changed, None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    a, b = sys.argv[1], sys.argv[2]
    left, right = files(a), files(b)
    problems = [f"only in {a}: {p}" for p in sorted(left - right)]
    problems += [f"only in {b}: {p}" for p in sorted(right - left)]
    same = touched = radii = 0
    for p in sorted(left & right):
        old, new = normal(os.path.join(a, p)), normal(os.path.join(b, p))
        if old == new:
            same += 1
            continue
        changed, problem = radius_only(old, new)
        if problem:
            problems.append(f"{p}: {problem}")
        else:
            touched += 1
            radii += changed
    for line in problems:
        print(line)
    print(f"{same} files identical, {touched} files differ only in {radii} circle radii, {len(problems)} other differences")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
