"""Writes a drawing whose images name files inside and outside its folder, for the tests of
where a drawing may take images from.

Usage: make_image_drawing.py <folder>
Makes <folder>/drawing/plan.dxf with four images: "inside.png" (beside the drawing),
"../outside.png" (the folder above), an absolute name of <folder>/elsewhere/far.png, and
"/etc/hostname" (no image at all); and the three PNG files. Also <folder>/drawing/repeated.dxf:
500 references to one image definition ("inside.png"); and <folder>/drawing/huge.dxf, one image
whose PNG header claims 30000 x 30000 pixels (its data is a few bytes).
"""
import os
import struct
import sys
import zlib

import ezdxf


def png(path, width=16, height=16, rows=None):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    if rows is None:
        rows = b"".join(b"\x00" + bytes([200, 40, 40]) * width for _ in range(height))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def main():
    root = sys.argv[1]
    for sub in ("drawing", "elsewhere"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    png(os.path.join(root, "drawing", "inside.png"))
    png(os.path.join(root, "outside.png"))
    far = os.path.join(root, "elsewhere", "far.png")
    png(far)
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    names = ["inside.png", "../outside.png", far, "/etc/hostname"]
    for i, name in enumerate(names):
        definition = doc.add_image_def(filename=name, size_in_pixel=(16, 16))
        msp.add_image(definition, insert=(i * 20, 0), size_in_units=(16, 16))
    msp.add_line((0, -5), (80, -5))
    doc.saveas(os.path.join(root, "drawing", "plan.dxf"))

    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    definition = doc.add_image_def(filename="inside.png", size_in_pixel=(16, 16))
    for i in range(500):
        msp.add_image(definition, insert=((i % 25) * 20, (i // 25) * 20), size_in_units=(16, 16))
    doc.saveas(os.path.join(root, "drawing", "repeated.dxf"))

    png(os.path.join(root, "drawing", "huge.png"), 30000, 30000, rows=b"\x00" * 64)
    doc = ezdxf.new("R2010")
    definition = doc.add_image_def(filename="huge.png", size_in_pixel=(30000, 30000))
    doc.modelspace().add_image(definition, insert=(0, 0), size_in_units=(30, 30))
    doc.modelspace().add_line((0, -5), (30, -5))
    doc.saveas(os.path.join(root, "drawing", "huge.dxf"))


if __name__ == "__main__":
    main()
