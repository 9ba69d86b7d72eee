# Prints, for one DXF file, the values of its layers, text styles, blocks, model-space entities,
# extended data, extension dictionaries, named dictionaries, hyperlinks, draw order and paper-space
# viewports as ezdxf reads them, one "key <TAB> value" line each (numbers with 6 decimals,
# angles in degrees). The kit's tests build a drawing, write it and compare these lines with the
# values they set.
import math
import re
import sys

import ezdxf
from ezdxf.math import Vec3


def num(v):
    s = "%.6f" % v
    return "0.000000" if s == "-0.000000" else s


def pt(p):
    p = Vec3(p)
    return "(%s,%s,%s)" % (num(p.x), num(p.y), num(p.z))


def ang(a):
    return num(math.fmod(math.fmod(a, 360.0) + 360.0, 360.0))


def unescape(s):
    # "\U+XXXX" escapes of files before 2007 as the characters they stand for.
    return re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)


def attr(e, name, default=None):
    try:
        return e.dxf.get(name, default)
    except Exception:
        return default


def colour(e):
    tc = attr(e, "true_color")
    return "color=%d true=%s" % (attr(e, "color", 256), "#%06X" % (tc & 0xFFFFFF) if tc is not None else "-")


def tags(ts):
    out = []
    for t in ts:
        v = t.value
        if isinstance(v, float):
            v = num(v)
        elif isinstance(v, (tuple, list)) or hasattr(v, "x"):
            v = pt(v)
        out.append("%d=%s" % (t.code, v))
    return ",".join(out)


def entity(e):
    t = e.dxftype()
    d = e.dxf
    s = "%s layer=%s %s" % (t, attr(e, "layer", "0"), colour(e))
    if t == "LINE":
        s += " %s%s" % (pt(d.start), pt(d.end))
    elif t == "CIRCLE":
        s += " %s r=%s" % (pt(d.center), num(d.radius))
    elif t == "POINT":
        s += " %s" % pt(d.location)
    elif t == "LWPOLYLINE":
        pts = " ".join("(%s,%s,%s)" % (num(x), num(y), num(b)) for x, y, sw, ew, b in e.get_points())
        s += " %s w=%s %s" % ("closed" if e.closed else "open", num(attr(e, "const_width", 0)), pts)
    elif t == "TEXT":
        s += " '%s' %s h=%s rot=%s style=%s halign=%d valign=%d align=%s" % (
            unescape(d.text), pt(d.insert), num(d.height), ang(attr(e, "rotation", 0)), attr(e, "style", "Standard"),
            attr(e, "halign", 0), attr(e, "valign", 0), pt(attr(e, "align_point", (0, 0, 0))))
    elif t == "MTEXT":
        s += " '%s' %s h=%s attach=%d width=%s rot=%s style=%s spacing=%s" % (
            unescape(e.text), pt(d.insert), num(d.char_height), d.attachment_point, num(attr(e, "width", 0)),
            ang(e.get_rotation()), attr(e, "style", "Standard"), num(attr(e, "line_spacing_factor", 1)))
    elif t == "INSERT":
        atts = ",".join("%s=%s%s" % (a.dxf.tag, a.dxf.text, "(invisible)" if a.is_invisible else "") for a in e.attribs)
        s += " %s %s rot=%s scale=%s [%s]" % (d.name, pt(d.insert), ang(attr(e, "rotation", 0)),
                                             num(attr(e, "xscale", 1)), atts)
    elif t == "HATCH":
        loops = " ".join(
            "%d:%s" % (p.path_type_flags, "".join("(%s,%s)" % (num(v[0]), num(v[1])) for v in p.vertices))
            for p in e.paths)
        s += " %s solid=%d type=%d assoc=%d" % (d.pattern_name, d.solid_fill, d.pattern_type, attr(e, "associative", 0))
        if not d.solid_fill:
            s += " angle=%s scale=%s" % (ang(attr(e, "pattern_angle", 0)), num(attr(e, "pattern_scale", 1)))
        s += " [%s]" % loops
    return s


path = sys.argv[1]
doc = ezdxf.readfile(path)
print("header:INSUNITS\t%d" % doc.header.get("$INSUNITS", 0))
for layer in doc.layers:
    tc = attr(layer, "true_color")
    print("layer:%s\tcolor=%d true=%s lt=%s lw=%d off=%d frozen=%d" % (
        layer.dxf.name, abs(layer.dxf.color), "#%06X" % (tc & 0xFFFFFF) if tc is not None else "-",
        layer.dxf.linetype, attr(layer, "lineweight", -3), 1 if layer.is_off() else 0, 1 if layer.is_frozen() else 0))
for style in doc.styles:
    face = ""
    if style.has_xdata("ACAD"):
        # The typeface and its flags as the file gives them.
        face = " ".join(str(v) if c != 1071 else "%X" % v for c, v in style.get_xdata("ACAD"))
    print("style:%s\tfont=%s width=%s face=%s" % (style.dxf.name, style.dxf.font, num(style.dxf.width), face))
for block in doc.blocks:
    if block.name.startswith("*"):
        continue
    attdefs = ",".join("%s:%s:%s%s" % (a.dxf.tag, attr(a, "prompt", ""), a.dxf.text, "(invisible)" if a.is_invisible else "")
                       for a in block.query("ATTDEF"))
    print("block:%s\tbase=%s attdefs=%s entities=%d" % (block.name, pt(block.block.dxf.base_point), attdefs, len(block)))
msp = doc.modelspace()
for e in msp:
    h = e.dxf.handle.upper()
    print("ent:%s\t%s" % (h, entity(e)))
    if e.xdata:
        for app in e.xdata.data:
            if app == "PE_URL":
                continue
            print("xdata:%s:%s\t%s" % (h, app, tags(e.get_xdata(app))))
    if e.has_extension_dict:
        xdict = e.get_extension_dict()
        for key, obj in xdict.items():
            if obj.dxftype() == "XRECORD":
                print("xdict:%s:%s\t%s" % (h, key, tags(obj.tags)))
    link, description, location = e.get_hyperlink()
    if link:
        print("link:%s\t%s|%s|%s" % (h, link, description, location))
print("draworder:model\t%s" % " ".join(e.dxf.handle.upper() for e in msp.entities_in_redraw_order()))
for name, obj in doc.rootdict.items():
    if not name.startswith("KV_"):
        continue
    for key, rec in obj.items():
        if rec.dxftype() == "XRECORD":
            print("nod:%s:%s\t%s" % (name, key, tags(rec.tags)))
for layout in doc.layouts:
    if layout.name == "Model":
        continue
    for vp in layout.query("VIEWPORT"):
        print("viewport:%s:%s\t%s w=%s h=%s view=%s vh=%s" % (
            layout.name, vp.dxf.handle.upper(), pt(vp.dxf.center), num(vp.dxf.width), num(vp.dxf.height),
            pt(attr(vp, "view_center_point", (0, 0, 0))), num(attr(vp, "view_height", 0))))
