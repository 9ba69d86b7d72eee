#!/usr/bin/python3
"""Writes the drawing pairs of the drawing-compare tests (run with the Debian python, which has
ezdxf: /usr/bin/python3 make_fixtures.py).

base.dxf and revised.dxf are two versions of one drawing: revised.dxf is base.dxf read back and
edited, so that every entity keeps its handle. In the revision one line is moved, one circle
erased, one circle added, one text changed and one dimension given another dimension style;
everything else is left as it was. The handles of the entities the tests look for are written
to handles.txt ("name handle" per line).

line.dxf and circle.dxf hold a line and a circle under the same handle: two drawings that are
not versions of one another."""
import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(HERE, name)


def base_and_revision():
    doc = ezdxf.new("R2010", setup=True)
    doc.header["$INSUNITS"] = 6
    msp = doc.modelspace()
    doc.layers.add("Walls", color=7)
    doc.layers.add("Hidden", color=3).off()
    big = doc.dimstyles.duplicate_entry("EZDXF", "BIG")
    big.dxf.dimasz = 1.5
    big.dxf.dimtxt = 0.8

    named = {}
    named["kept_line"] = msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "Walls"})
    named["moved_line"] = msp.add_line((0, 10), (100, 10), dxfattribs={"layer": "Walls", "color": 1})
    named["erased_circle"] = msp.add_circle((50, 50), 5, dxfattribs={"layer": "Walls"})
    named["kept_circle"] = msp.add_circle((80, 50), 5)
    named["hidden_line"] = msp.add_line((0, 20), (100, 20), dxfattribs={"layer": "Hidden"})
    named["changed_text"] = msp.add_text("Room 101", dxfattribs={"height": 2.5}).set_placement((10, 30))
    named["kept_text"] = msp.add_text("Corridor", dxfattribs={"height": 2.5}).set_placement((40, 30))
    named["restyled_dimension"] = msp.add_linear_dim(base=(0, -10), p1=(0, 0), p2=(100, 0), dimstyle="EZDXF").render().dimension
    named["kept_dimension"] = msp.add_linear_dim(base=(0, -20), p1=(0, 0), p2=(50, 0), dimstyle="EZDXF").render().dimension
    named["aligned_dimension"] = msp.add_aligned_dim(p1=(0, 40), p2=(30, 70), distance=5, dimstyle="EZDXF").render().dimension
    named["angular_dimension"] = msp.add_angular_dim_2l(
        base=(120, 20), line1=((110, 0), (140, 0)), line2=((110, 0), (130, 30)), dimstyle="EZDXF").render().dimension
    named["kept_polyline"] = msp.add_lwpolyline([(0, 60), (20, 60), (20, 80)], dxfattribs={"layer": "Walls"})
    door = doc.blocks.new("DOOR")
    door.add_arc((0, 0), 9, 0, 90)
    door.add_attdef("NUMBER", (0, -2), dxfattribs={"height": 1})
    ref = msp.add_blockref("DOOR", (60, 60), dxfattribs={"layer": "Walls"})
    ref.add_attrib("NUMBER", "D1", (60, 58), dxfattribs={"height": 1})
    named["kept_door"] = ref
    doc.saveas(path("base.dxf"))

    revision = ezdxf.readfile(path("base.dxf"))
    rmsp = revision.modelspace()
    by_handle = {e.dxf.handle: e for e in rmsp}
    by_handle[named["moved_line"].dxf.handle].translate(0, 5, 0)
    rmsp.delete_entity(by_handle[named["erased_circle"].dxf.handle])
    by_handle[named["changed_text"].dxf.handle].dxf.text = "Room 102"
    by_handle[named["restyled_dimension"].dxf.handle].dxf.dimstyle = "BIG"
    added = rmsp.add_circle((120, 60), 7, dxfattribs={"layer": "Walls"})
    revision.saveas(path("revised.dxf"))

    with open(path("handles.txt"), "w") as out:
        for name, entity in named.items():
            out.write("%s %s\n" % (name, entity.dxf.handle))
        out.write("added_circle %s\n" % added.dxf.handle)


def line_and_circle():
    """A line, and in the other drawing a circle that carries the line's handle."""
    doc = ezdxf.new("R2010", setup=False)
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 10))
    line = msp.add_line((0, 5), (10, 5))
    doc.saveas(path("line.dxf"))
    handle = line.dxf.handle
    msp.delete_entity(line)
    circle = msp.add_circle((5, 5), 3)
    doc.saveas(path("circle.dxf"))
    with open(path("circle.dxf")) as f:
        text = f.read()
    marker = "\n  5\n%s\n" % circle.dxf.handle
    assert text.count(marker) == 1
    with open(path("circle.dxf"), "w") as f:
        f.write(text.replace(marker, "\n  5\n%s\n" % handle))


if __name__ == "__main__":
    base_and_revision()
    line_and_circle()
