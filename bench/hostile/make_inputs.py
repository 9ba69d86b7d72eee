"""Writes the hostile inputs of the benchmark into a folder: nested-block bombs 6, 7, 8 and 10
deep (each block inserts the one below ten times, the innermost holds 100 lines), two nested
300 x 300 arrays, 50,000 layers with a line each, a parameter document of 80,000 variables and one
of 100,000 nested arrays.

Usage: make_inputs.py <folder>
"""
import os
import sys


def dxf(pairs):
    return "".join(f"{code}\n{value}\n" for code, value in pairs)


def block(name, body):
    return [(0, "BLOCK"), (8, "0"), (2, name), (70, 0), (10, 0), (20, 0), (30, 0), (3, name)] + body + [
        (0, "ENDBLK"), (8, "0")]


def line(x, layer="0"):
    return [(0, "LINE"), (8, layer), (10, x), (20, 0), (30, 0), (11, x), (21, 1), (31, 0)]


def insert(name, x, columns=1, rows=1, spacing=0):
    pairs = [(0, "INSERT"), (8, "0"), (2, name), (10, x), (20, 0), (30, 0)]
    if columns > 1 or rows > 1:
        pairs += [(70, columns), (71, rows), (44, spacing), (45, spacing)]
    return pairs


def drawing(blocks, entities, tables=()):
    pairs = list(tables) + [(0, "SECTION"), (2, "BLOCKS")] + blocks + [(0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES")]
    return dxf(pairs + entities + [(0, "ENDSEC"), (0, "EOF")])


def main():
    root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    for depth in (6, 7, 8, 10):
        blocks = []
        for level in range(depth):
            body = sum((line(i) for i in range(100)), []) if level == 0 else sum(
                (insert(f"B{level - 1}", i * 200) for i in range(10)), [])
            blocks += block(f"B{level}", body)
        with open(os.path.join(root, f"bomb{depth}.dxf"), "w") as out:
            out.write(drawing(blocks, insert(f"B{depth - 1}", 0)))
    blocks = block("L", line(0)) + block("A", insert("L", 0, 300, 300, 2))
    with open(os.path.join(root, "arrays.dxf"), "w") as out:
        out.write(drawing(blocks, insert("A", 0, 300, 300, 700)))
    n = 50000
    tables = [(0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"), (70, n)]
    for i in range(n):
        tables += [(0, "LAYER"), (2, f"L{i}"), (70, 0), (62, 7), (6, "CONTINUOUS")]
    tables += [(0, "ENDTAB"), (0, "ENDSEC")]
    with open(os.path.join(root, "layers.dxf"), "w") as out:
        out.write(drawing([], sum((line(i, f"L{i}") for i in range(n)), []), tables))
    with open(os.path.join(root, "plain.dxf"), "w") as out:
        out.write(drawing([], line(0) + line(1)))
    with open(os.path.join(root, "variables.json"), "w") as out:
        out.write('{"Variables":{' + ",".join(f'"v{i}":"x"' for i in range(80000)) + "}}")
    with open(os.path.join(root, "nested.json"), "w") as out:
        out.write('{"Parameters":' + "[" * 100000 + "]" * 100000 + "}")


if __name__ == "__main__":
    main()
