#!/usr/bin/python3
"""Writes the floor plan of the lease-plan generator tests into the folder given as the only
argument:

  leaseplan.dxf    five rooms on "RM" with room numbers on "RM-ID": 101 (1200 square units,
                   TEXT "B-L03-M101"), 2529 (a food-court id, green MTEXT), 103 (TEXT; it has an
                   "Areas" entry), 104 (TEXT; the room id needs percent-encoding in a link:
                   "B-L03-M1 0&4"), and a room without a number; an MTEXT number coloured by
                   layer (ignored) and a TEXT without the prefix (ignored)
  textonly.dxf     two rooms whose numbers are TEXT of heights 2 and 4
  LayerColors.csv  the colour table: the three hatch layers first, then the plan-view layers of
                   vacant rooms
  params.json      the layers and the "Areas" entry of room 103
  nohatch.json     the layers without hatch layers
"""
import json
import os
import sys

import ezdxf


def plan(folder):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 6
    for layer in ("RM", "RM-ID"):
        doc.layers.add(layer)
    msp = doc.modelspace()

    def room(x0, y0, x1, y1):
        msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True, dxfattribs={"layer": "RM"})

    room(0, 0, 40, 30)
    msp.add_text("B-L03-M101", dxfattribs={"layer": "RM-ID", "insert": (20, 15), "height": 2})
    room(40, 0, 60, 20)
    msp.add_mtext("B-L03-M2529", dxfattribs={"layer": "RM-ID", "insert": (50, 10), "char_height": 3, "color": 3})
    room(60, 0, 80, 20)
    msp.add_text("B-L03-M103", dxfattribs={"layer": "RM-ID", "insert": (70, 10), "height": 2})
    room(80, 0, 100, 20)
    msp.add_text("B-L03-M1 0&4", dxfattribs={"layer": "RM-ID", "insert": (90, 10), "height": 2})
    room(100, 0, 120, 20)
    # Not room numbers: an MTEXT coloured by layer, a TEXT without the prefix.
    msp.add_mtext("B-L03-M999", dxfattribs={"layer": "RM-ID", "insert": (110, 10), "char_height": 3})
    msp.add_text("999", dxfattribs={"layer": "RM-ID", "insert": (110, 5), "height": 2})
    doc.saveas(os.path.join(folder, "leaseplan.dxf"))

    # Room numbers in single-line texts only (heights 2 and 4): no green multi-line number gives
    # the label height.
    doc = ezdxf.new("R2010")
    for layer in ("RM", "RM-ID"):
        doc.layers.add(layer)
    msp = doc.modelspace()
    for i, height in enumerate((2, 4)):
        x = 30 * i
        msp.add_lwpolyline([(x, 0), (x + 30, 0), (x + 30, 30), (x, 30)], close=True, dxfattribs={"layer": "RM"})
        msp.add_text(f"B-L03-M{201 + i}", dxfattribs={"layer": "RM-ID", "insert": (x + 10, 15), "height": height})
    doc.saveas(os.path.join(folder, "textonly.dxf"))


HATCH_LAYERS = ["VIEW-EXPIRATIONS-LEASE-PLAN", "VIEW-OCCUPANCY-COST-PLAN", "VIEW-SALES-PRODUCTIVITY-PLAN"]


def colours(folder):
    rows = []
    for code in range(1, 7):
        rows.append(f"VIEW-EXPIRATIONS-LEASE-PLAN,{40 * code},0,0,SOLID,0,Expires {code}")
    for code in range(1, 5):
        rows.append(f"VIEW-OCCUPANCY-COST-PLAN,0,{50 * code},0,45,{code}.5,Cost band {code}")
    for code in range(1, 4):
        rows.append(f"VIEW-SALES-PRODUCTIVITY-PLAN,0,0,{80 * code},SOLID,0,Sales {code}")
    for layer, count in (("VIEW-BUDGET-PLAN", 3), ("VIEW-DEEP-DIVE-LEASE-PLAN", 5), ("VIEW-STANDARD-PLAN", 6),
                         ("VIEW-STATUS-PLAN", 4)):
        for code in range(1, count + 1):
            rows.append(f"{layer},{code * 30},{code * 30},{code * 30},SOLID,0,{layer} {code}")
    with open(os.path.join(folder, "LayerColors.csv"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


def parameters(folder):
    document = {
        "Parameters": {"RL": ["RM"], "TL": ["RM-ID"], "HATCHLAYER": HATCH_LAYERS},
        "Areas": [
            {"RoomId": "103", "Areas": [{"LAYER": "VIEW-EXPIRATIONS-LEASE-PLAN", "COLORCODE": 2}],
             "Text": [{"LAYER": "Lumisift_Name", "Content": "Found \"Tenant\" Ltd"},
                      {"LAYER": "Lumisift_Sales", "Content": "$1,000"},
                      {"LAYER": "Lumisift_Costs", "Content": "$200"}]},
        ],
    }
    with open(os.path.join(folder, "params.json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)
    document = {"Parameters": {"RL": ["RM"], "TL": ["RM-ID"]}}
    with open(os.path.join(folder, "nohatch.json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    target = sys.argv[1]
    plan(target)
    colours(target)
    parameters(target)
