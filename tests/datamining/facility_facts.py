#!/usr/bin/python3
"""Prints, as one JSON object, what an independent reader (ezdxf) finds of the facility data in a
DXF file: the model-space polylines with their extended data and extension dictionaries, the
block references with their attributes, the named-objects dictionary tree with every XRecord's
tags, the registered applications and a count of the model-space entities by type.

With "diff BEFORE AFTER" it prints the paths of every value that differs between the two files'
facts instead ("insert/<handle>/attribs/<tag>/text", "rootdict/QUORVADATA/Spaces/..."), an object
only one of them has as its path alone."""
import json
import sys

import ezdxf
from ezdxf.entities import Dictionary, XRecord


def value(tag):
    v = tag.value
    if isinstance(v, (tuple, list)) or hasattr(v, "x"):
        return [round(c, 6) for c in v]
    if isinstance(v, float):
        return round(v, 6)
    return v


def tags(entity):
    return [[t.code, value(t)] for t in entity.tags]


def tree(entry, depth=0):
    if depth > 16:
        return "..."
    if isinstance(entry, XRecord):
        return {"xrecord": tags(entry), "handle": entry.dxf.handle}
    if isinstance(entry, Dictionary):
        return {name: tree(item, depth + 1) for name, item in entry.items()}
    return {"type": entry.dxftype() if hasattr(entry, "dxftype") else str(entry)}


def xdata(entity):
    result = {}
    if entity.xdata:
        for application in entity.xdata.data:
            result[application] = [[t.code, value(t)] for t in entity.get_xdata(application)]
    return result


def facts_of(path):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    polylines = []
    for p in msp.query("LWPOLYLINE"):
        item = {"handle": p.dxf.handle, "layer": p.dxf.layer, "points": [[round(x, 6), round(y, 6)] for x, y in
                                                                          p.get_points("xy")],
                "xdata": xdata(p)}
        if p.has_extension_dict:
            item["xdict"] = tree(p.get_extension_dict().dictionary)
        polylines.append(item)
    inserts = []
    for r in msp.query("INSERT"):
        inserts.append({"handle": r.dxf.handle, "name": r.dxf.name, "layer": r.dxf.layer,
                        "insert": [round(c, 6) for c in r.dxf.insert], "xdata": xdata(r),
                        "attribs": [{"tag": a.dxf.tag, "text": a.dxf.text,
                                     "insert": [round(c, 6) for c in a.dxf.insert]} for a in r.attribs]})
    counts = {}
    for e in msp:
        counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
    facts = {
        "polylines": polylines,
        "inserts": inserts,
        "rootdict": {name: tree(item) for name, item in doc.rootdict.items()
                     if name not in ("ACAD_LAYOUT", "ACAD_PLOTSETTINGS", "ACAD_PLOTSTYLENAME", "ACAD_COLOR",
                                     "ACAD_MATERIAL", "ACAD_VISUALSTYLE", "ACAD_MLINESTYLE", "ACAD_MLEADERSTYLE",
                                     "ACAD_TABLESTYLE", "ACAD_SCALELIST", "ACAD_GROUP", "AcDbVariableDictionary")},
        "appids": sorted(a.dxf.name for a in doc.appids),
        "counts": counts,
    }
    return facts


def keyed(facts):
    """The facts with lists of objects keyed by handle (attributes by tag)."""
    result = dict(facts)
    result["polylines"] = {p["handle"]: p for p in facts["polylines"]}
    inserts = {}
    for r in facts["inserts"]:
        r = dict(r)
        r["attribs"] = {a["tag"]: a for a in r["attribs"]}
        inserts[r["handle"]] = r
    result["inserts"] = inserts
    return result


def differences(before, after, path=""):
    if isinstance(before, dict) and isinstance(after, dict):
        found = []
        for key in sorted(set(before) | set(after)):
            sub = path + "/" + str(key) if path else str(key)
            if key not in before or key not in after:
                found.append(sub)
            else:
                found.extend(differences(before[key], after[key], sub))
        return found
    return [] if before == after else [path]


if __name__ == "__main__":
    if sys.argv[1] == "diff":
        changed = differences(keyed(facts_of(sys.argv[2])), keyed(facts_of(sys.argv[3])))
        print(json.dumps(changed, ensure_ascii=False, indent=1))
    else:
        print(json.dumps(facts_of(sys.argv[1]), ensure_ascii=False, indent=1))
