#!/usr/bin/python3
"""Prints, as one JSON object, what an independent reader (ezdxf) finds in a DXF file written by
the area-update mode: the model-space hatches, multi-line texts and texts with their layers,
and the entities of the draw-order table in drawing order."""
import json
import sys

import ezdxf


def hatch_facts(hatch):
    points = []
    for path in hatch.paths:
        if hasattr(path, "vertices"):
            points.extend([round(v[0], 6), round(v[1], 6)] for v in path.vertices)
    rgb = hatch.rgb
    return {
        "handle": hatch.dxf.handle,
        "layer": hatch.dxf.layer,
        "rgb": list(rgb) if rgb else None,
        "solid": bool(hatch.dxf.solid_fill),
        "pattern": hatch.dxf.pattern_name,
        "pattern_type": hatch.dxf.get("pattern_type"),
        "angle": round(hatch.dxf.get("pattern_angle", 0.0), 6),
        "spacing": round(hatch.dxf.get("pattern_scale", 1.0), 6),
        "points": points,
    }


def main(path):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    facts = {
        "hatches": [hatch_facts(h) for h in msp.query("HATCH")],
        "mtexts": [{"handle": m.dxf.handle, "layer": m.dxf.layer, "text": m.text,
                    "attachment": m.dxf.attachment_point} for m in msp.query("MTEXT")],
        "texts": [{"handle": t.dxf.handle, "layer": t.dxf.layer, "text": t.dxf.text} for t in msp.query("TEXT")],
        "order": [e.dxf.handle for e in msp.entities_in_redraw_order()],
    }
    print(json.dumps(facts, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
