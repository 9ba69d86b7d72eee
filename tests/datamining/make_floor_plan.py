#!/usr/bin/python3
"""Writes the small floor plans the data-mining mode tests run on, with their colour table and
parameter files, into the folder given as the only argument:

  plan.dxf        three rooms on "RM$" (closed polylines, one with an arc), room numbers on
                  "RM-ID" (TEXT), tenant labels on "FM-TEXT-TENANT" (MTEXT; two of room Ü-3
                  outside it at the end of leader lines), area hatches on
                  "COMMON-AREA", a "DOOR" block with attributes in two rooms, and room "R3" drawn as
                  a block "ROOMBLOCK" on "RM$"
  dx5.dxf         rooms on "_EP_SUPERFICI" with "SEAT" blocks on "_EP_BLOCCOV" and a hatch
  LayerColors.csv the colour table of "COMMON-AREA"
  areas.json      the "Areas" that the area-update mode applies to plan.dxf

Names carry double quotes, backslashes and non-ASCII letters on purpose.
"""
import json
import os
import sys

import ezdxf

TENANT = "Müller \"Bau\" \\ Söhne"
NEXT_TENANT = "Nächster \"Mieter\" \\ GmbH"


def room(msp, points, layer="RM$", **kw):
    return msp.add_lwpolyline(points, close=True, dxfattribs={"layer": layer, **kw})


def plan(folder):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 2  # feet
    for name in ("RM$", "RM-ID", "FM-TEXT-TENANT", "FM-TEXT-OTHER", "COMMON-AREA", "DOORS"):
        doc.layers.add(name)
    msp = doc.modelspace()

    # Room 101: a plain rectangle with its number, a tenant label and a red solid hatch.
    room(msp, [(0, 0), (100, 0), (100, 80), (0, 80)])
    msp.add_text("101", dxfattribs={"layer": "RM-ID", "insert": (50, 40), "height": 5})
    msp.add_mtext("Old Tenant", dxfattribs={"layer": "FM-TEXT-TENANT", "insert": (50, 60), "char_height": 4,
                                            "attachment_point": 5})
    hatch = msp.add_hatch(dxfattribs={"layer": "COMMON-AREA"})
    hatch.rgb = (255, 0, 0)
    hatch.paths.add_polyline_path([(0, 0), (100, 0), (100, 80), (0, 80)], is_closed=True)

    # Room 102: its first segment an arc bulging below; a tenant label and two room labels on
    # one layer (the second one is a duplicate).
    msp.add_lwpolyline([(100, 0, 0, 0, 0.4142), (200, 0), (200, 80), (100, 80)], format="xyseb", close=True,
                       dxfattribs={"layer": "RM$"})
    msp.add_text("102", dxfattribs={"layer": "RM-ID", "insert": (150, 40), "height": 5})
    msp.add_mtext(TENANT, dxfattribs={"layer": "FM-TEXT-TENANT", "insert": (150, 60), "char_height": 4})
    msp.add_mtext("Duplicate", dxfattribs={"layer": "FM-TEXT-TENANT", "insert": (150, 20), "char_height": 4})

    # Room Ü-3 (a name with a non-ASCII letter): no label, a blue hatch.
    room(msp, [(0, 80), (100, 80), (100, 160), (0, 160)])
    msp.add_text("Ü-3", dxfattribs={"layer": "RM-ID", "insert": (50, 120), "height": 5})
    hatch = msp.add_hatch(dxfattribs={"layer": "COMMON-AREA"})
    hatch.rgb = (0, 0, 255)
    hatch.set_pattern_fill("_USER", definition=[[45.0, (0, 0), (-1.7678, 1.7678), []]])
    hatch.dxf.pattern_type = 0
    hatch.dxf.pattern_angle = 45
    hatch.dxf.pattern_scale = 2.5
    hatch.paths.add_polyline_path([(0, 80), (100, 80), (100, 160), (0, 160)], is_closed=True)

    # Labels of room Ü-3 stand outside it, joined by leader lines: the tenant label 5 units from
    # its leader's end, the other label 9 units from its leader's end (beyond twice the tenant
    # label height).
    msp.add_lwpolyline([(50, 150), (150, 200)], dxfattribs={"layer": "FM-TEXT-TENANT"})
    msp.add_lwpolyline([(40, 150), (140, 230)], dxfattribs={"layer": "FM-TEXT-OTHER"})
    msp.add_mtext("Near label", dxfattribs={"layer": "FM-TEXT-TENANT", "insert": (153, 204), "char_height": 4})
    msp.add_mtext("Far label", dxfattribs={"layer": "FM-TEXT-OTHER", "insert": (140, 239), "char_height": 4})

    # A door block with attributes, placed in rooms 101 and 102.
    door = doc.blocks.new("DOOR")
    door.add_line((0, 0), (5, 0))
    door.add_attdef("ROOMNO", (0, 0), dxfattribs={"height": 1})
    door.add_attdef("NAME", (0, 2), dxfattribs={"height": 1})
    door.add_attdef("HIDDEN", (0, 4), dxfattribs={"height": 1, "flags": 1})
    for x, number in ((20, "101"), (120, "102")):
        ref = msp.add_blockref("DOOR", (x, 10), dxfattribs={"layer": "DOORS"})
        ref.add_auto_attribs({"ROOMNO": number, "NAME": TENANT, "HIDDEN": "x"})

    # Room R3 drawn as a block of a closed polyline, rotated by 90 degrees at (300, 0).
    block = doc.blocks.new("ROOMBLOCK")
    block.add_lwpolyline([(0, 0), (50, 0), (50, 40), (0, 40)], close=True)
    msp.add_blockref("ROOMBLOCK", (300, 0), dxfattribs={"layer": "RM$", "rotation": 90})
    msp.add_text("R3", dxfattribs={"layer": "RM-ID", "insert": (280, 25), "height": 5})
    doc.saveas(os.path.join(folder, "plan.dxf"))


def dx5(folder):
    doc = ezdxf.new("R2010")
    for name in ("_EP_SUPERFICI", "_EP_BLOCCOV", "OTHER", "FLOOR"):
        doc.layers.add(name)
    msp = doc.modelspace()
    room(msp, [(0, 0), (60, 0), (60, 40), (0, 40)], layer="_EP_SUPERFICI")
    room(msp, [(60, 0), (120, 0), (120, 40), (60, 40)], layer="_EP_SUPERFICI")
    room(msp, [(0, 40), (60, 40), (60, 80), (0, 80)], layer="OTHER")  # not a room
    seat = doc.blocks.new("SEAT")
    seat.add_circle((0, 0), 1)
    seat.add_attdef("CODE", (0, 0), dxfattribs={"height": 1})
    msp.add_blockref("SEAT", (10, 10), dxfattribs={"layer": "_EP_BLOCCOV"}).add_auto_attribs({"CODE": "S-1 \"A\""})
    msp.add_blockref("SEAT", (70, 10), dxfattribs={"layer": "_EP_BLOCCOV"}).add_auto_attribs({"CODE": "S-2"})
    hatch = msp.add_hatch(color=3, dxfattribs={"layer": "FLOOR"})
    hatch.paths.add_polyline_path([(0, 0), (60, 0), (60, 40), (0, 40)], is_closed=True)
    doc.saveas(os.path.join(folder, "dx5.dxf"))


def colour_table(folder):
    with open(os.path.join(folder, "LayerColors.csv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("COMMON-AREA,255,0,0,SOLID,,Rented\n")
        f.write("COMMON-AREA,0,0,255,45,2.5,Shared\n")
        f.write("COMMON-AREA,0,160,0,SOLID,,Vacant\n")
        f.write("COMMON-AREA,9,9,9,30,0,No spacing\n")


def areas(folder):
    document = {
        "Parameters": {"RL": "RM$", "TL": "RM-ID", "HL": "COMMON-AREA", "AT": "FM-TEXT-TENANT;FM-TEXT-OTHER"},
        "Areas": [
            {"RoomId": "101", "Areas": [{"LAYER": "COMMON-AREA", "COLORCODE": 3}],
             "Text": [{"LAYER": "FM-TEXT-TENANT", "Content": "Tenant Name Limited Company"}]},
            {"RoomId": "102", "Areas": [{"LAYER": "COMMON-AREA", "COLORCODE": "2"}],
             "Text": [{"LAYER": "FM-TEXT-TENANT", "Content": NEXT_TENANT}]},
            {"RoomId": "Ü-3", "Areas": [{"LAYER": "COMMON-AREA", "COLORCODE": "delete"}],
             "Text": [{"LAYER": "FM-TEXT-TENANT", "Content": "Leader Label"},
                      {"LAYER": "FM-TEXT-OTHER", "Content": "Other Label"}]},
        ],
    }
    with open(os.path.join(folder, "areas.json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)
    # Code 4 has no spacing: the kit refuses such a hatch, and the update fails.
    document["Areas"] = [{"RoomId": "101", "Areas": [{"LAYER": "COMMON-AREA", "COLORCODE": 4}]}]
    with open(os.path.join(folder, "broken_areas.json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    target = sys.argv[1]
    plan(target)
    dx5(target)
    colour_table(target)
    areas(target)
