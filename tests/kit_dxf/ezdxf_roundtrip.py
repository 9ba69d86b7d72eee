# Prints what ezdxf reads from DXF files, for comparing a drawing with the kit's copy of it:
#   file <TAB> E <TAB> layout <TAB> handle <TAB> type <TAB> layer <TAB> colour <TAB> facts
#       every entity of every layout in drawing order (colour: ACI, and the true colour as
#       "#RRGGBB" when there is one; facts as ezdxf_facts.py gives them)
#   file <TAB> O <TAB> type <TAB> count       the objects of the OBJECTS section by type
#   file <TAB> A <TAB> errors <TAB> fixes      what ezdxf's audit finds
#   file <TAB> error <TAB> message             when ezdxf cannot read the file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ezdxf_facts import entity_facts, open_drawing  # noqa: E402


def attr(e, name, default=None):
    try:
        return e.dxf.get(name, default)
    except Exception:
        return default


def colour(e):
    c = str(attr(e, "color", 256))
    tc = attr(e, "true_color")
    if tc is not None:
        c += "#%06X" % (tc & 0xFFFFFF)
    return c


for path in sys.argv[1:]:
    name = os.path.basename(path)
    try:
        doc = open_drawing(path)
    except Exception as ex:
        print(f"{name}\terror\t{ex}")
        continue
    for layout in doc.layouts:
        for e in layout:
            f = entity_facts(e)
            print(f"{name}\tE\t{layout.name}\t{str(e.dxf.handle).upper()}\t{e.dxftype()}\t{attr(e, 'layer', '0')}\t{colour(e)}\t{f}")
    auditor = doc.audit()
    print(f"{name}\tA\t{len(auditor.errors)}\t{len(auditor.fixes)}")
    counts = {}
    for o in doc.objects:
        counts[o.dxftype()] = counts.get(o.dxftype(), 0) + 1
    for t in sorted(counts):
        print(f"{name}\tO\t{t}\t{counts[t]}")
