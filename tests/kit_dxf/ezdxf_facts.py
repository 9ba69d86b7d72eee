# Prints, for every entity of every layout (in drawing order), a line of facts as ezdxf reads them:
#   file <TAB> layout <TAB> DXF type <TAB> facts
# Numbers are rounded to 6 decimals (world coordinates; angles in degrees within 0..360).
# The C++ corpus test writes the same lines from the kit's database and compares.
import math
import os
import re
import sys

import ezdxf
from ezdxf import recover
from ezdxf.math import OCS, Vec3


def num(v):
    s = "%.6f" % v
    return "0.000000" if s == "-0.000000" else s


def pt(p):
    p = Vec3(p)
    return "(%s,%s,%s)" % (num(p.x), num(p.y), num(p.z))


def ang(a):
    return num(math.fmod(math.fmod(a, 360.0) + 360.0, 360.0))


def uncaret(s):
    # ASCII files write control characters as a caret and a letter, a caret as "^ ".
    return re.sub(r"\^([ @-_])", lambda m: "^" if m.group(1) == " " else chr(ord(m.group(1)) - 64), s)


def text(s):
    # Character escapes as the kit decodes them, then a quoted form without control characters.
    s = re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)
    return "'" + s.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t").replace("\r", "\\r") + "'"


def wcs(e, p):
    return OCS(e.dxf.get("extrusion", (0, 0, 1))).to_wcs(Vec3(p))


def facts(e):
    t = e.dxftype()
    d = e.dxf
    if t == "LINE":
        return pt(d.start) + pt(d.end)
    if t == "POINT":
        return pt(d.location)
    if t == "CIRCLE":
        return pt(wcs(e, d.center)) + num(d.radius)
    if t == "ARC":
        return pt(wcs(e, d.center)) + num(d.radius) + " " + ang(d.start_angle) + " " + ang(d.end_angle)
    if t in ("TEXT", "ATTDEF", "ATTRIB"):
        return text(uncaret(d.get("text", ""))) + pt(wcs(e, d.insert)) + num(d.height)
    if t == "MTEXT":
        # (A line break in a multiline text is a paragraph break.)
        return text(uncaret(e.text).replace("\r\n", "\\P").replace("\n", "\\P")) + pt(d.insert) + num(d.char_height)
    if t == "INSERT":
        return "%s %s%s %d" % (d.name, pt(wcs(e, d.insert)), num(d.get("rotation", 0)), len(e.attribs))
    if t == "LWPOLYLINE":
        pts = " ".join("(%s,%s,%s)" % (num(x), num(y), num(b)) for x, y, s, w, b in e.get_points())
        return ("closed " if e.closed else "open ") + pts
    if t == "POLYLINE":
        return "%d %s" % (len(e.vertices), "closed" if e.is_closed else "open")
    if t == "ELLIPSE":
        return pt(d.center) + pt(d.major_axis) + num(d.ratio)
    if t == "SPLINE":
        return "%d %d %d" % (d.degree, len(e.control_points), len(e.fit_points))
    if t == "HATCH":
        def edge(g):
            k = g.EDGE_TYPE
            if k == "LineEdge":
                return "L" + pt(g.start)
            if k == "ArcEdge":
                return "A" + pt(g.center) + num(g.radius)
            if k == "EllipseEdge":
                return "E" + pt(g.center) + pt(g.major_axis) + num(g.ratio)
            return "S%d" % len(g.control_points)
        loops = " ".join(
            "%d:%d" % (p.path_type_flags, len(p.vertices)) if hasattr(p, "vertices") else
            "%d:%d:%s" % (p.path_type_flags, len(p.edges), "".join(edge(g) for g in p.edges))
            for p in e.paths)
        return "%s %d [%s]" % (d.pattern_name, d.solid_fill, loops)
    if t in ("SOLID", "TRACE", "3DFACE"):
        pts = [d.vtx0, d.vtx1, d.vtx2, d.get("vtx3", d.vtx2)]
        if t != "3DFACE":
            pts = [wcs(e, p) for p in pts]
        return "".join(pt(p) for p in pts)
    if t == "DIMENSION":
        return "%d %s %s" % (d.dimtype & 7, pt(d.defpoint), d.get("geometry", ""))
    if t == "VIEWPORT":
        return pt(d.center) + num(d.width) + num(d.height)
    if t == "LEADER":
        return " ".join(pt(v) for v in e.vertices)
    if t in ("IMAGE", "WIPEOUT"):
        return pt(d.insert) + pt(d.u_pixel) + pt(d.v_pixel)
    return ""


def open_drawing(path):
    """The drawing as ezdxf reads it, recovered when it is damaged; raises when it cannot."""
    try:
        return ezdxf.readfile(path)
    except Exception:
        return recover.readfile(path)[0]


def entity_facts(e):
    """The facts of an entity, or "?" and the error's name when ezdxf cannot give them."""
    try:
        return facts(e)
    except Exception as ex:
        return "?" + type(ex).__name__


def main(paths):
    for path in paths:
        name = os.path.basename(path)
        try:
            doc = open_drawing(path)
        except Exception as ex:
            print(f"{name}\terror\t\t{ex}")
            continue
        for layout in doc.layouts:
            for e in layout:
                print(f"{name}\t{layout.name}\t{e.dxftype()}\t{entity_facts(e)}")


if __name__ == "__main__":
    main(sys.argv[1:])
