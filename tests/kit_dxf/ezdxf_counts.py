# Prints what ezdxf finds in DXF files, one fact per line: file, key, value (tab-separated).
#   layers, blocks, layouts          counts as ezdxf's document has them
#   layer, block                     the names of ezdxf's layers and blocks
#   rawlayer, rawblock               the names the file itself gives (LAYER records, BLOCK
#                                    records and BLOCK entities): ezdxf adds layers and blocks
#                                    of its own when it loads some drawings
#   uselayer                         the layers entities name
#   layout:<name>:<DXF type>         entities per layout and type
import os
import sys

import ezdxf
from ezdxf import recover
from ezdxf.lldxf.tagger import ascii_tags_loader, binary_tags_loader


def raw_names(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"AutoCAD Binary DXF"):
        tags = binary_tags_loader(data)
    else:
        import io
        text = data.decode("cp1252", errors="replace").replace("\r\n", "\n")
        tags = ascii_tags_loader(io.StringIO(text))
    layers, blocks = set(), set()
    kind = None
    for tag in tags:
        code, value = tag.code, tag.value
        if code == 0:
            value = str(value).strip()
            kind = value if value in ("LAYER", "BLOCK", "BLOCK_RECORD") else None
        elif code == 2 and kind is not None:
            name = str(value).strip()
            if kind == "LAYER":
                layers.add(name)
            else:
                blocks.add(name)
            kind = None
    return layers, blocks


for path in sys.argv[1:]:
    name = os.path.basename(path)
    try:
        try:
            doc = ezdxf.readfile(path)
        except Exception:
            doc, _ = recover.readfile(path)
    except Exception as e:
        print(f"{name}\terror\t{e}")
        continue
    print(f"{name}\tlayers\t{len(doc.layers)}")
    print(f"{name}\tblocks\t{len(doc.blocks)}")
    print(f"{name}\tlayouts\t{len(doc.layouts)}")
    for layer in doc.layers:
        print(f"{name}\tlayer\t{layer.dxf.name}")
    for block in doc.blocks:
        print(f"{name}\tblock\t{block.name}")
    layers, blocks = raw_names(path)
    for n in layers:
        print(f"{name}\trawlayer\t{n}")
    for n in blocks:
        print(f"{name}\trawblock\t{n}")
    used = set()

    def use(e):
        try:
            used.add(e.dxf.layer if e.dxf.hasattr("layer") else "0")
        except Exception:
            used.add("0")

    for block in doc.blocks:
        for e in block:
            use(e)
    for layout in doc.layouts:
        for e in layout:
            use(e)
        counts = {}
        for e in layout:
            counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
        for t, n in sorted(counts.items()):
            print(f"{name}\tlayout:{layout.name}:{t}\t{n}")
    for n in used:
        print(f"{name}\tuselayer\t{n}")
