#!/usr/bin/python3
"""Writes the floor plans of the space-distance tests into the folder given as the only argument:

  corridor.dxf  (metres) three corridor lines on "Lumisift_Corridor" meeting at a junction (100,0):
                (0,0)-(100,0), (100,0)-(200,0) and (100,0)-(100,50); four rooms on "RM" with
                their numbers on "RM-ID": A1 and B2 side by side above the first line (sharing the
                wall x = 40), C3 above the second line, D4 beside the third; a title block
                "tb-2025" in paper space whose mall name carries double quotes
  blocked.dxf   the same plan with a blocking line on "Lumisift_Blocking" along the shared wall
  parted.dxf    the same plan whose third corridor is joined to the others by a polyline only

Every walking distance of corridor.dxf can be worked out by hand: from the room wall to the
corridor (10 for every room), along the corridors, and back to the other room's wall.
"""
import os
import sys

import ezdxf


def plan(folder, name, blocked=False, parted=False):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 6  # metres
    for layer in ("RM", "RM-ID", "Lumisift_Corridor", "Lumisift_Blocking"):
        doc.layers.add(layer)
    msp = doc.modelspace()
    corridor = {"layer": "Lumisift_Corridor"}
    msp.add_line((0, 0), (100, 0), dxfattribs=corridor)
    msp.add_line((100, 0), (200, 0), dxfattribs=corridor)
    if parted:
        # The third corridor starts away from the junction; a polyline alone bridges the gap.
        msp.add_lwpolyline([(100, 0), (100, 5)], dxfattribs=corridor)
        msp.add_line((100, 5), (100, 50), dxfattribs=corridor)
    else:
        msp.add_line((100, 0), (100, 50), dxfattribs=corridor)

    rooms = [
        ("A1", [(0, 10), (40, 10), (40, 40), (0, 40)], (20, 25)),
        ("B2", [(40, 10), (80, 10), (80, 40), (40, 40)], (60, 25)),
        ("C3", [(150, 10), (190, 10), (190, 40), (150, 40)], (170, 25)),
        ("D4", [(110, 20), (140, 20), (140, 45), (110, 45)], (125, 30)),
    ]
    for number, outline, at in rooms:
        msp.add_lwpolyline(outline, close=True, dxfattribs={"layer": "RM"})
        msp.add_text(number, dxfattribs={"layer": "RM-ID", "insert": at, "height": 2})
    if blocked:
        msp.add_line((40, 12), (40, 38), dxfattribs={"layer": "Lumisift_Blocking"})

    block = doc.blocks.new("tb-2025")
    for i, tag in enumerate(("MALLNAME", "PROJECTNO", "SHEETNO")):
        block.add_attdef(tag, (0, i * 5), dxfattribs={"height": 2})
    ref = doc.layouts.get("Layout1").add_blockref("tb-2025", (0, 0))
    ref.add_auto_attribs({"MALLNAME": 'Mall "West"', "PROJECTNO": "P-7", "SHEETNO": "Level 1"})
    doc.saveas(os.path.join(folder, name))


def main():
    folder = sys.argv[1]
    plan(folder, "corridor.dxf")
    plan(folder, "blocked.dxf", blocked=True)
    plan(folder, "parted.dxf", parted=True)


if __name__ == "__main__":
    main()
