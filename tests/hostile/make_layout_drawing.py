"""Writes drawings whose layout names and contents test how layouts become output files.

Usage: make_layout_drawing.py <folder>
Makes <folder>/layouts.dxf with the layouts "Sheet" (a line and the text FIRSTSHEET),
"Sheet<2" (a circle and the text SECONDSHEET) and "Empty" (nothing), and <folder>/blank.dxf:
an empty model space, a layout "Sheet" whose one line has no height and an empty layout
"Blank", so that the views are found empty.
"""
import os
import sys

import ezdxf


def layouts(path):
    doc = ezdxf.new("R2010")
    doc.layouts.rename("Layout1", "Sheet")
    sheet = doc.layouts.get("Sheet")
    sheet.add_line((0, 0), (10, 0))
    sheet.add_text("FIRSTSHEET").set_placement((1, 1))
    # ezdxf refuses "<" in a layout name; the name is put in afterwards.
    second = doc.layouts.new("SheetLT2")
    second.add_circle((5, 5), 3)
    second.add_text("SECONDSHEET").set_placement((1, 1))
    doc.layouts.new("Empty")
    doc.modelspace().add_line((0, 0), (1, 1))
    doc.saveas(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace("SheetLT2", "Sheet<2"))


def blank(path):
    doc = ezdxf.new("R2010")
    doc.layouts.rename("Layout1", "Sheet")
    doc.layouts.get("Sheet").add_line((0, 0), (10, 0))
    doc.layouts.new("Blank")
    doc.saveas(path)


if __name__ == "__main__":
    folder = sys.argv[1]
    layouts(os.path.join(folder, "layouts.dxf"))
    blank(os.path.join(folder, "blank.dxf"))
