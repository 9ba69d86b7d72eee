"""Writes the small drawings that the fidelity tests convert, into the folder given as argument.

Each drawing shows one behaviour of the SVG road: entity classes, layouts with viewports,
watermark positions, wide polylines and arcs at a view edge, texts and fills in clipped viewports.
"""
import os
import sys
import zlib

import ezdxf


def sheet(doc, name='Layout1'):
    layout = doc.layout(name)
    layout.page_setup(size=(297, 210), margins=(0, 0, 0, 0), units='mm')
    return layout


def classes(path):
    """A wall, a wipeout over it, a block reference with an attribute, and a layout with one viewport."""
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    msp.add_line((0, 30), (100, 30))
    msp.add_wipeout([(20, 20), (40, 20), (40, 40), (20, 40)])
    block = doc.blocks.new('TAG')
    block.add_circle((0, 0), 2)
    block.add_attdef('ROOM', (0, 3), dxfattribs={'height': 2})
    msp.add_blockref('TAG', (50, 30)).add_auto_attribs({'ROOM': 'R101'})
    sheet(doc).add_viewport(center=(150, 100), size=(150, 100), view_center_point=(50, 30), view_height=80)
    doc.saveas(path)


def far(path):
    """A room far from the origin, with no header extents: the view is worked out from the geometry."""
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    msp.add_lwpolyline([(1000, 1000), (1100, 1000), (1100, 1060), (1000, 1060)], close=True)
    msp.add_line((1000, 1030), (1100, 1030))
    doc.saveas(path)


def wide(path):
    """Tapered polyline segments, one inside a viewport's window and one crossing its right edge."""
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    msp.add_lwpolyline([(10, 50, 2, 6), (40, 50, 6, 2)], format='xyse')
    msp.add_lwpolyline([(60, 30, 2, 6), (140, 30, 6, 2)], format='xyse')
    sheet(doc).add_viewport(center=(150, 100), size=(200, 120), view_center_point=(50, 30), view_height=60)
    doc.saveas(path)


def arcs(path):
    """A door swing crossing the right edge of a viewport's window and a circle cut by its left edge."""
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    msp.add_arc((100, 30), 20, 90, 270)
    msp.add_circle((0, 30), 10)
    sheet(doc).add_viewport(center=(150, 100), size=(200, 120), view_center_point=(50, 30), view_height=60)
    doc.saveas(path)


def green_ctb(path):
    """A colour-dependent plot style table that plots every colour index green."""
    green = 0xC300FF00 - (1 << 32)  # a true colour, as the table stores it (signed)
    body = 'aci_table_available=TRUE\nplot_style{\n'
    for i in range(255):
        body += ' %d{\n  name="Color_%d\n  color=%d\n }\n' % (i, i + 1, green)
    body += '}\n'
    head = b'PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec'
    with open(path, 'wb') as out:
        out.write(head + b'\0' * (60 - len(head)) + zlib.compress((body + '\0').encode()))


def texts(path):
    """Texts inside a viewport's window, across its right edge and beside it."""
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    msp.add_text('INSIDE', dxfattribs={'height': 4, 'insert': (10, 10)})
    msp.add_text('CROSSING', dxfattribs={'height': 4, 'insert': (90, 30)})
    msp.add_text('OUTSIDE', dxfattribs={'height': 4, 'insert': (120, 30)})
    sheet(doc).add_viewport(center=(150, 100), size=(200, 120), view_center_point=(50, 30), view_height=60)
    doc.saveas(path)


DRAWINGS = {'green.ctb': green_ctb, 'texts.dxf': texts, 'classes.dxf': classes, 'far.dxf': far, 'wide.dxf': wide, 'arcs.dxf': arcs}

if __name__ == '__main__':
    folder = sys.argv[1]
    for name, make in DRAWINGS.items():
        make(os.path.join(folder, name))
