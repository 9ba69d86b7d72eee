"""Writes the small drawings that the fidelity tests convert, into the folder given as argument.

Each drawing shows one behaviour of the SVG road: entity classes, layouts with viewports,
watermark positions, wide polylines and arcs at a view edge, texts and fills in clipped viewports.
"""
import os
import sys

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


DRAWINGS = {'classes.dxf': classes, 'far.dxf': far}

if __name__ == '__main__':
    folder = sys.argv[1]
    for name, make in DRAWINGS.items():
        make(os.path.join(folder, name))
