#!/usr/bin/python3
"""Prints, as JSON, what a lease-plan drawing holds (the drawing's name is the only argument):
its layers, the multi-line texts (layer, contents, height, position, style, colour), the single-
line texts with their visibility, the hatches (layer, true colour, pattern, angle, spacing,
boundary points), the hyperlinks of the room polylines and the draw order of the hatches."""
import json
import sys

import ezdxf


def main():
    doc = ezdxf.readfile(sys.argv[1])
    msp = doc.modelspace()
    facts = {"layers": [layer.dxf.name for layer in doc.layers], "mtexts": [], "texts": [], "hatches": [],
             "polylines": []}
    for e in msp:
        kind = e.dxftype()
        if kind == "MTEXT":
            facts["mtexts"].append({
                "layer": e.dxf.layer, "text": e.text, "height": e.dxf.char_height,
                "at": [e.dxf.insert[0], e.dxf.insert[1]], "style": e.dxf.style, "color": e.dxf.color,
                "attachment": e.dxf.attachment_point, "invisible": bool(e.dxf.invisible)})
        elif kind == "TEXT":
            facts["texts"].append({"layer": e.dxf.layer, "text": e.dxf.text, "invisible": bool(e.dxf.invisible)})
        elif kind == "HATCH":
            rgb = e.rgb
            facts["hatches"].append({
                "layer": e.dxf.layer, "rgb": list(rgb) if rgb else None, "solid": bool(e.dxf.solid_fill),
                "pattern": e.dxf.pattern_name, "angle": e.dxf.get("pattern_angle", 0.0),
                "spacing": e.dxf.get("pattern_scale", 1.0), "handle": e.dxf.handle,
                "points": [[v[0], v[1]] for path in e.paths for v in getattr(path, "vertices", [])]})
        elif kind == "LWPOLYLINE":
            link, description, _ = e.get_hyperlink()
            facts["polylines"].append({"layer": e.dxf.layer, "link": link, "description": description,
                                       "first": list(e.get_points("xy")[0])})
    sortents = msp.get_redraw_order()
    facts["draworder"] = [handle for handle, _ in sortents] if sortents else []
    print(json.dumps(facts, ensure_ascii=False))


if __name__ == "__main__":
    main()
