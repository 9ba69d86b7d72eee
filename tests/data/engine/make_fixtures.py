#!/usr/bin/python3
"""Writes the small drawings of the engine's pre-processing tests (run with the Debian python,
which has ezdxf: /usr/bin/python3 make_fixtures.py). Each drawing shows one step."""
import os

import ezdxf
from ezdxf import colors

HERE = os.path.dirname(os.path.abspath(__file__))


def new():
    doc = ezdxf.new("R2010", setup=False)
    doc.header["$INSUNITS"] = 6
    return doc, doc.modelspace()


def save(doc, name):
    doc.saveas(os.path.join(HERE, name))


def layers():
    """Three layers: one shown, one switched off, one frozen; each holds a line."""
    doc, msp = new()
    doc.layers.add("Shown", color=3)
    doc.layers.add("Switched_Off", color=4).off()
    doc.layers.add("Frozen", color=5).freeze()
    doc.layers.add("Lumisift_Corridor", color=6)
    for i, layer in enumerate(["Shown", "Switched_Off", "Frozen", "Lumisift_Corridor"]):
        msp.add_line((0, i * 10), (100, i * 10), dxfattribs={"layer": layer})
    save(doc, "layers.dxf")


def blocks():
    """Blocks DOOR (a circle), DESK (a rectangle holding a CHAIR) and CHAIR (a small circle);
    model space inserts DOOR twice and DESK once; BOX is defined but not inserted. The references
    lie on layer Furniture."""
    doc, msp = new()
    doc.layers.add("Furniture", color=2)
    door = doc.blocks.new("DOOR")
    door.add_circle((0, 0), 3)
    chair = doc.blocks.new("CHAIR")
    chair.add_circle((0, 0), 1)
    desk = doc.blocks.new("DESK")
    desk.add_lwpolyline([(-5, -0.25), (5, -0.25), (5, 0.25), (-5, 0.25)], close=True)
    desk.add_blockref("CHAIR", (0, 2))
    box = doc.blocks.new("BOX")
    box.add_lwpolyline([(0, 0), (2, 0), (2, 2), (0, 2)], close=True)
    msp.add_blockref("DOOR", (10, 10), dxfattribs={"layer": "Furniture"})
    msp.add_blockref("DOOR", (40, 10), dxfattribs={"layer": "Furniture"})
    msp.add_blockref("DESK", (100, 50), dxfattribs={"layer": "Furniture"})
    msp.add_line((0, 0), (120, 80))
    save(doc, "blocks.dxf")


def self_insert():
    """Block LOOP inserts block RING, which inserts LOOP again; model space inserts LOOP."""
    doc, msp = new()
    loop = doc.blocks.new("LOOP")
    loop.add_circle((0, 0), 1)
    ring = doc.blocks.new("RING")
    ring.add_lwpolyline([(0, 0), (4, 0), (4, 4)], close=True)
    ring.add_blockref("LOOP", (1, 1))
    loop.add_blockref("RING", (5, 5))
    msp.add_blockref("LOOP", (0, 0))
    msp.add_line((0, 0), (20, 20))
    save(doc, "self_insert.dxf")


def colours():
    """Lines in true black, true white and a near black, and one in colour index 7."""
    doc, msp = new()
    for i, (name, rgb) in enumerate([("Black", (0, 0, 0)), ("White", (255, 255, 255)), ("NearBlack", (0, 0, 1))]):
        doc.layers.add(name, color=1)
        line = msp.add_line((0, i * 10), (100, i * 10), dxfattribs={"layer": name})
        line.rgb = rgb
    doc.layers.add("Index7", color=1)
    msp.add_line((0, 40), (100, 40), dxfattribs={"layer": "Index7", "color": 7})
    save(doc, "colours.dxf")


def hatches():
    """A hatch with the pattern ANSI31 on layer Hatched."""
    doc, msp = new()
    doc.layers.add("Hatched", color=1)
    hatch = msp.add_hatch(color=1, dxfattribs={"layer": "Hatched"})
    hatch.set_pattern_fill("ANSI31", scale=2.0)
    hatch.paths.add_polyline_path([(0, 0), (50, 0), (50, 50), (0, 50)], is_closed=True)
    msp.add_line((0, 0), (60, 60), dxfattribs={"layer": "Hatched"})
    save(doc, "hatches.dxf")


def attributes():
    """Block ROOMTAG with the attribute ROOM; two references with the values 101 and 102."""
    doc, msp = new()
    doc.layers.add("Tags", color=2)
    tag = doc.blocks.new("ROOMTAG")
    tag.add_circle((0, 0), 2)
    tag.add_attdef("ROOM", (0, -1), dxfattribs={"height": 1.0})
    for x, value in [(0, "101"), (30, "102")]:
        ref = msp.add_blockref("ROOMTAG", (x, 0), dxfattribs={"layer": "Tags"})
        ref.add_auto_attribs({"ROOM": value})
    msp.add_line((-5, -5), (40, 5))
    save(doc, "attributes.dxf")


def rooms():
    """Rooms drawn as references of block ROOMBOX on layer RoomBlocks; texts on layer RoomText,
    one inside each of the first two rooms; a third room holds no text. A closed polyline on
    layer RoomLines and a text inside it serve the polyline collection."""
    doc, msp = new()
    for name, color in [("RoomBlocks", 1), ("RoomText", 2), ("RoomLines", 3)]:
        doc.layers.add(name, color=color)
    room = doc.blocks.new("ROOMBOX")
    room.add_line((0, 0), (20, 0))
    room.add_line((20, 0), (20, 10))
    room.add_line((20, 10), (0, 10))
    room.add_line((0, 10), (0, 0))
    for x in (0, 30, 60):
        msp.add_blockref("ROOMBOX", (x, 0), dxfattribs={"layer": "RoomBlocks"})
    msp.add_text("R1", dxfattribs={"layer": "RoomText", "height": 2, "insert": (5, 5)})
    msp.add_text("R2", dxfattribs={"layer": "RoomText", "height": 2, "insert": (35, 5)})
    msp.add_text("R2b", dxfattribs={"layer": "RoomText", "height": 2, "insert": (40, 2)})
    msp.add_lwpolyline([(0, 30), (20, 30), (20, 50), (0, 50)], close=True, dxfattribs={"layer": "RoomLines"})
    save(doc, "rooms.dxf")


def geo():
    """Two markers on layer GPS_MARKERS at (0, 0) and (100, 50) with the pairs 40.0,75.0 and
    41.0, 74.0 (a blank after the comma), and a reference on another layer with a pair."""
    doc, msp = new()
    doc.layers.add("GPS_MARKERS", color=1)
    doc.layers.add("Other", color=2)
    marker = doc.blocks.new("GPS")
    marker.add_circle((0, 0), 1)
    marker.add_attdef("LATLON", (0, 0), dxfattribs={"height": 1.0})
    for pos, pair, layer in [((0, 0), "40.0,75.0", "GPS_MARKERS"), ((100, 50), "41.0, 74.0", "gps_markers"),
                             ((500, 500), "10.0,10.0", "Other")]:
        ref = msp.add_blockref("GPS", pos, dxfattribs={"layer": layer})
        ref.add_auto_attribs({"LATLON": pair})
    msp.add_line((0, 0), (100, 50))
    save(doc, "geo.dxf")


def geo_line():
    """Two markers on one vertical line (x = 10), with pairs."""
    doc, msp = new()
    doc.layers.add("GPS_MARKERS", color=1)
    marker = doc.blocks.new("GPS")
    marker.add_circle((0, 0), 1)
    marker.add_attdef("LATLON", (0, 0), dxfattribs={"height": 1.0})
    for pos, pair in [((10, 0), "40.0,75.0"), ((10, 50), "41.0,74.0")]:
        ref = msp.add_blockref("GPS", pos, dxfattribs={"layer": "GPS_MARKERS"})
        ref.add_auto_attribs({"LATLON": pair})
    msp.add_line((0, 0), (100, 50))
    save(doc, "geo_line.dxf")


def watermark():
    """A line and an anchor point (its handle is read back by the tests) on layer Plan."""
    doc, msp = new()
    doc.layers.add("Plan", color=1)
    msp.add_line((0, 0), (200, 100), dxfattribs={"layer": "Plan"})
    msp.add_point((50, 20), dxfattribs={"layer": "Plan"})
    save(doc, "watermark.dxf")


def listing():
    """Layers with a quote, a backslash and a comma in their names (the CAD program forbids the
    first two; other writers do not), a polyline in model space and one in a block inserted
    with scales 2 and 3 and once mirrored."""
    doc, msp = new()
    doc.layers.add("Say_QHiQ", color=1)
    doc.layers.add("Back_Bslash", color=2).off()
    doc.layers.add("Walls, outer", color=3).freeze()
    msp.add_lwpolyline([(0, 0), (5, 0), (5, 2.5), (0, 2.5)], close=True, dxfattribs={"layer": "Say_QHiQ"})
    part = doc.blocks.new("PART")
    part.add_lwpolyline([(0, 0), (1, 0), (1, 3), (0, 3)], close=True, dxfattribs={"layer": "Walls, outer"})
    msp.add_blockref("PART", (20, 0), dxfattribs={"xscale": 2, "yscale": 3})
    msp.add_blockref("PART", (40, 0), dxfattribs={"xscale": -1, "yscale": 1})
    path = os.path.join(HERE, "listing.dxf")
    doc.saveas(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("Say_QHiQ", 'Say "Hi"').replace("Back_Bslash", "Back\\slash")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def xref():
    """An external reference to "xref_target.dxf" (beside the drawing), one to a file that does
    not exist, and the target drawing itself."""
    doc, msp = new()
    doc.add_xref_def("xref_target.dxf", "TARGET")
    doc.add_xref_def("no_such_drawing.dxf", "MISSING")
    msp.add_blockref("TARGET", (0, 0))
    msp.add_line((0, 0), (50, 50))
    save(doc, "xref_host.dxf")
    target, tmsp = new()
    tmsp.add_circle((0, 0), 5)
    save(target, "xref_target.dxf")


def codepage():
    """A drawing written with the code page ANSI_936 (ezdxf writes ANSI_1252 itself: the header
    is changed after saving)."""
    doc, msp = new()
    msp.add_line((0, 0), (10, 10))
    path = os.path.join(HERE, "codepage936.dxf")
    doc.saveas(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text.replace("$DWGCODEPAGE\n  3\nANSI_1252", "$DWGCODEPAGE\n  3\nANSI_936"))


if __name__ == "__main__":
    for make in (layers, blocks, self_insert, colours, hatches, attributes, rooms, geo, geo_line, watermark,
                 listing, xref, codepage):
        make()
