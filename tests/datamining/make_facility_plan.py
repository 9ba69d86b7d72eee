#!/usr/bin/python3
"""Writes the small facility drawings the facility mode tests run on, with their parameter file
and map file, into the folder given as the only argument:

  facility.dxf   rooms on "RAUM" (closed lightweight polylines) with the facility product's data:
                 "QUORVA_RMT" extended data holding a room's SysCode, an extension dictionary whose
                 XRecord "Quorva_Space" links (1005) to the room's record under
                 QUORVADATA/Spaces/DataRecords, room stamps "RNB-VBF" and fire stamps "RNB-BSP"
                 (a dynamic block) with their attributes, department and space-type records under
                 QUORVADATA/References, inventory blocks with "QUORVA_INVELE" data, a floor
                 polyline on "RAU-BGF", and entities the BOA listing passes over
  compare.dxf    the same drawing as an earlier version: other field values, another inventory
                 value and a room outline moved
  bare.dxf       rooms and stamps without any facility data
  plain.dxf      a drawing without any extended data
  params/facility.json            the parameter file (code tables, defaults, update rows)
  params/QuorvadataAcadEx.map.CFG the map file, beside the parameter file
  handles.json   the handles the tests name

Names carry non-ASCII letters on purpose.
"""
import json
import os
import sys

import ezdxf

ROOMS = "RAUM"


def record(syscode, number, long_name, type_code, department, covering="Teppich", area=80.5):
    """The 26 items of a room's record: SysCode at 1, number at 3, long name at 9, room type at
    19, department at 25."""
    items = [(1071, 0)] * 26
    items[0] = (1071, 1)
    items[1] = (1071, syscode)
    items[2] = (1071, 1)
    items[3] = (1000, number)
    items[5] = (1040, area)
    items[9] = (1000, long_name)
    items[13] = (1000, covering)
    items[19] = (1071, type_code)
    items[25] = (1071, department)
    return items


def add_xrecord(dictionary, name, tags):
    xrecord = dictionary.add_xrecord(name)
    xrecord.reset(tags)
    return xrecord


def room(msp, corners, **attribs):
    return msp.add_lwpolyline(corners, close=True, dxfattribs={"layer": ROOMS, **attribs})


def link_room(polyline, data_record):
    """The room's extension dictionary: the XRecord "Quorva_Space" pointing at its record."""
    xdict = polyline.new_extension_dict()
    add_xrecord(xdict.dictionary, "Quorva_Space",
                [(1071, 1), (1000, "Space"), (1071, 1), (1000, "NET"), (1071, 1), (1005, data_record.dxf.handle)])


def stamp_blocks(doc):
    stamp = doc.blocks.new("RNB-VBF")
    stamp.add_circle((0, 0), 2)
    for i, tag in enumerate(("RAUM_NUMMER", "RAUM_BEZEICHNUNG", "RAUM_NUMMER_OE", "RAUM_NUMMER_PLATZHALTER",
                             "BELEGUNG_AUS_MOEBLIERUNG", "BODENBELAG_AUS_PLAN", "Occupancy")):
        stamp.add_attdef(tag, (0, -3 * i), dxfattribs={"height": 1.5})
    fire = doc.blocks.new("RNB-BSP")
    fire.add_lwpolyline([(0, 0), (6, 0), (6, 4), (0, 4)], close=True)
    fire.add_attdef("RAUM_NUMMER", (0, 5), dxfattribs={"height": 1})
    fire.add_attdef("RAUM_BEZEICHNUNG", (0, 2), dxfattribs={"height": 1})
    fire.add_attdef("BRANDABSCHNITT", (0, -2), dxfattribs={"height": 1})
    # A dynamic block keeps its parameters under "ACAD_ENHANCEDBLOCK" of its record's dictionary.
    xdict = fire.block_record.new_extension_dict()
    xdict.add_placeholder("ACAD_ENHANCEDBLOCK")


def add_stamp(msp, position, values):
    reference = msp.add_blockref("RNB-VBF", position, dxfattribs={"layer": "STAMPS"})
    reference.add_auto_attribs(values)
    return reference


def add_fire_stamp(msp, position, number="", kind=""):
    reference = msp.add_blockref("RNB-BSP", position, dxfattribs={"layer": "STAMPS"})
    reference.add_auto_attribs({"RAUM_NUMMER": number, "RAUM_BEZEICHNUNG": kind, "BRANDABSCHNITT": "BA-1"})
    return reference


def facility_drawing(with_data=True):
    doc = ezdxf.new("R2010")
    for name in (ROOMS, "STAMPS", "RAU-BGF", "INVENTAR", "MARKS"):
        doc.layers.add(name)
    for application in ("QUORVA_RMT", "QUORVA_INVELE", "MARKER"):
        doc.appids.new(application)
    msp = doc.modelspace()
    stamp_blocks(doc)
    handles = {}

    r101 = room(msp, [(0, 0), (100, 0), (100, 80), (0, 80)])
    r102 = room(msp, [(100, 0), (200, 0), (200, 80), (100, 80)])
    r103 = room(msp, [(0, 80), (100, 80), (100, 160), (0, 160)])
    r104 = room(msp, [(100, 80), (200, 80), (200, 160), (100, 160)])
    r105 = room(msp, [(200, 0), (300, 0), (300, 80), (200, 80)])
    for name, polyline in (("r101", r101), ("r102", r102), ("r103", r103), ("r104", r104), ("r105", r105)):
        handles[name] = polyline.dxf.handle

    s101 = add_stamp(msp, (20, 20), {"RAUM_NUMMER": "101", "RAUM_BEZEICHNUNG": "Büro", "RAUM_NUMMER_OE": "OE1",
                                     "RAUM_NUMMER_PLATZHALTER": "alt", "Occupancy": "2"})
    s102 = add_stamp(msp, (120, 20), {"RAUM_NUMMER": "102", "RAUM_BEZEICHNUNG": "Lager", "RAUM_NUMMER_OE": "OE2",
                                      "RAUM_NUMMER_PLATZHALTER": "102"})
    add_stamp(msp, (20, 100), {"RAUM_NUMMER": "103", "RAUM_BEZEICHNUNG": "Küche", "RAUM_NUMMER_OE": "OE1",
                               "RAUM_NUMMER_PLATZHALTER": "103"})
    # Room 105's stamp has no number.
    s105 = add_stamp(msp, (220, 20), {"RAUM_BEZEICHNUNG": "Flur"})
    f101 = add_fire_stamp(msp, (60, 20))
    f103 = add_fire_stamp(msp, (60, 100), "x", "y")
    handles.update(s101=s101.dxf.handle, s102=s102.dxf.handle, s105=s105.dxf.handle, f101=f101.dxf.handle,
                   f103=f103.dxf.handle)

    # The floor polyline names its floor after the marker "FLOOR".
    floor = msp.add_lwpolyline([(0, 0), (300, 0), (300, 160), (0, 160)], close=True,
                               dxfattribs={"layer": "RAU-BGF"})
    floor.set_xdata("QUORVA_RMT", [(1000, "FLOOR"), (1000, "EG")])
    handles["floor"] = floor.dxf.handle

    # Inventory blocks carry their value as the second string of "QUORVA_INVELE".
    chair = doc.blocks.new("INVENTAR")
    chair.add_circle((0, 0), 1)
    inventory = []
    for x, value in ((30, "Stuhl-1"), (130, "Tisch-2")):
        reference = msp.add_blockref("INVENTAR", (x, 50), dxfattribs={"layer": "INVENTAR"})
        reference.set_xdata("QUORVA_INVELE", [(1000, "INV"), (1000, value)])
        inventory.append(reference.dxf.handle)
    handles["inventory"] = inventory

    # What the BOA listing passes over (a dimension, a block named "AVE_...") and what it keeps
    # (a block named "ave_..." in lower case).
    for name in ("AVE_MARK", "ave_mark2"):
        block = doc.blocks.new(name)
        block.add_point((0, 0))
        reference = msp.add_blockref(name, (250, 150), dxfattribs={"layer": "MARKS"})
        reference.set_xdata("MARKER", [(1000, name), (1070, 7), (1040, 0.00003), (1040, 2500000.5)])
        handles[name] = reference.dxf.handle
    dimension = msp.add_linear_dim(base=(0, -20), p1=(0, 0), p2=(100, 0), dxfattribs={"layer": "MARKS"})
    dimension.render()
    dimension.dimension.set_xdata("MARKER", [(1000, "dimension")])
    # A named-objects entry named after the first inventory block's handle.
    add_xrecord(doc.rootdict, inventory[0], [(1000, "Inventar \"Nr\" 1"), (1071, 42)])

    if with_data:
        quorva = doc.rootdict.add_new_dict("QUORVADATA")
        for name in ("Inventories", "LettableUnits"):
            quorva.add_new_dict(name)
        references = quorva.add_new_dict("References")
        space_types = references.add_new_dict("SpaceType").add_new_dict("DataRecords")
        add_xrecord(space_types, "12", [(1071, 1), (1071, 12), (1071, 1), (1000, "Büro")])
        departments = references.add_new_dict("Department").add_new_dict("DataRecords")
        add_xrecord(departments, "7", [(1071, 1), (1071, 7), (1071, 1), (1000, "OE1, Verwaltung")])
        spaces = quorva.add_new_dict("Spaces").add_new_dict("DataRecords")
        d501 = add_xrecord(spaces, "501", record(501, "101", "Büroraum", 12, 7))
        d502 = add_xrecord(spaces, "502", record(502, "103", "Küche", 0, 7, covering="Fliesen"))
        add_xrecord(spaces, "503", [])
        handles.update(d501=d501.dxf.handle, d502=d502.dxf.handle)
        r101.set_xdata("QUORVA_RMT", [(1000, "501")])
        link_room(r101, d501)
        r103.set_xdata("QUORVA_RMT", [(1000, "502")])
        link_room(r103, d502)
    return doc, handles


def parameters(handles):
    defaults = [[1071, "1", 1], [1071, "0", 2], [1071, "1", 3], [1000, "", 4]]
    defaults += [[1071, "0", i] for i in range(5, 10)]
    defaults += [[1000, "", 10]]
    defaults += [[1071, "0", i] for i in range(11, 27)]
    return {
        "Parameters": {"RL": ROOMS},
        "Room_Data_Codes": [[1, "101", 501], [2, "103", 777]],
        "Room_Type_Codes": [[12, "Büro", "Büroraum"], [13, "Lager", "Lagerraum"]],
        "OE_Codes": [[7, "OE1", "Verwaltung"], [8, "OE2", "Technik"]],
        "XDATA_DEFAULTS": [{"Values": defaults}],
        "DX4_UPDATE": [
            {"Polyline_Handle": handles["r101"], "Block_Handle": handles["s102"], "SysCode": 888,
             "Values": [["RAUM_BEZEICHNUNG", "Besprechung \\u00FC"], ["RAUM_NUMMER_OE", "OE\u00c2\u00b2 \u00c2"],
                        ["RAUM_NUMMER_PLATZHALTER", "P1"], ["raum_nummer_platzhalter", "P2"]]},
            {"Block_Handle": handles["s102"], "SysCode": 0, "Values": [["RAUM_NUMMER_OE", "OE9"]]},
            {"Polyline_Handle": handles["r105"], "SysCode": 555, "Values": [["RAUM_BEZEICHNUNG", "Gang"]]},
            {"Polyline_Handle": "", "Block_Handle": ""},
        ],
        "XDATA_UPDATE": [
            {"RoomId": "101", "Values": [[1000, "Großraum \"A\"", 10], [1071, "9", 14]]},
            {"RoomId": "999", "Handle": handles["r104"],
             "Values": [[1001, "QUORVA_RMT", 1], [1000, "R-999", 2], [1071, "5", 3]]},
            {"RoomId": "998", "Handle": handles["r105"], "Values": [[1000, "R-998", 2], [1071, "6", 1]]},
        ],
        "Blocks": [
            {"Room_ID": "101", "occupancy": "4", "designation": "Besprechung", "floor_covering": "Parkett"},
            {"Room_ID": "103", "organization": "OE2"},
            {"Room_ID": "nowhere", "occupancy": "9"},
        ],
    }


MAP_FILE = "\n".join([
    "ID;Key;Büro,Office;BÜRO-FS;extra",
    "1;2;Lager;LAGER-FS",
    "1;2;Lager;SECOND",
    '1;2;"Quoted;Type";"Q ""FS"""',
    "1;2;Empty;",
    "1;2;Short",
    '1;2;"broken;X',
    "1;2;\\u00DCbung;UEBUNG",
    "1;2;lager;lower case key",
    "",
])


def main(folder):
    doc, handles = facility_drawing()
    doc.saveas(os.path.join(folder, "facility.dxf"))

    # The earlier version: room 101's long name and covering, an inventory value and room 103's
    # outline differ.
    spaces = doc.rootdict["QUORVADATA"]["Spaces"]["DataRecords"]
    spaces["501"].reset(record(501, "101", "Büroraum alt", 12, 7, covering="Linoleum"))
    for entity in doc.modelspace().query("INSERT[layer=='INVENTAR']"):
        if entity.dxf.handle == handles["inventory"][0]:
            entity.set_xdata("QUORVA_INVELE", [(1000, "INV"), (1000, "Stuhl-0")])
    r103 = doc.entitydb[handles["r103"]]
    points = list(r103.get_points("xy"))
    points[2] = (110, 160)
    r103.set_points(points, format="xy")
    doc.saveas(os.path.join(folder, "compare.dxf"))

    bare, bare_handles = facility_drawing(with_data=False)
    bare.saveas(os.path.join(folder, "bare.dxf"))
    handles["bare"] = bare_handles

    plain = ezdxf.new("R2010")
    plain.modelspace().add_line((0, 0), (10, 0))
    plain.saveas(os.path.join(folder, "plain.dxf"))

    os.makedirs(os.path.join(folder, "params"), exist_ok=True)
    with open(os.path.join(folder, "params", "facility.json"), "w", encoding="utf-8") as f:
        json.dump(parameters(handles), f, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "params", "QuorvadataAcadEx.map.CFG"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(MAP_FILE)
    with open(os.path.join(folder, "handles.json"), "w", encoding="utf-8") as f:
        json.dump(handles, f, indent=1)


if __name__ == "__main__":
    main(sys.argv[1])
