"""Writes the small drawings that the writer run tests convert, into the folder given as argument.

square.dxf: a 10 x 10 closed polyline in model space and two layouts with a viewport each.
layers.dxf: lines on the layers FROZ (frozen), wall and WALLS, and a circle on layer 0.
extents.dxf: a circle, a block reference, a closed four-vertex polyline and a multiline text whose
  contents hold double quotes, in model space.
flat.dxf: one horizontal line: a model space of no height.
"""
import os
import sys

import ezdxf


def square(path):
    doc = ezdxf.new('R2010')
    doc.modelspace().add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
    for name in ('Layout1', 'Layout2'):
        if name not in doc.layouts:
            doc.layouts.new(name)
        layout = doc.layout(name)
        layout.page_setup(size=(297, 210), margins=(0, 0, 0, 0), units='mm')
        layout.add_viewport(center=(150, 100), size=(150, 100), view_center_point=(5, 5), view_height=20)
    doc.saveas(path)


def layers(path):
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    for i, name in enumerate(['FROZ', 'wall', 'WALLS']):
        doc.layers.add(name)
        msp.add_line((0, i * 10), (50, i * 10 + 5), dxfattribs={'layer': name})
    doc.layers.get('FROZ').freeze()
    msp.add_circle((20, 20), 5)
    doc.saveas(path)


def extents(path):
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    msp.add_circle((20, 20), 5)
    block = doc.blocks.new('MARK')
    block.add_line((0, 0), (4, 4))
    msp.add_blockref('MARK', (60, 10))
    msp.add_lwpolyline([(0, 0), (40, 0), (40, 30), (0, 30)], close=True)
    msp.add_mtext('Room "A"', dxfattribs={'insert': (5, 25), 'char_height': 2})
    doc.saveas(path)


def flat(path):
    doc = ezdxf.new('R2010')
    doc.modelspace().add_line((0, 5), (50, 5))
    doc.saveas(path)


DRAWINGS = {'square.dxf': square, 'layers.dxf': layers, 'extents.dxf': extents, 'flat.dxf': flat}

if __name__ == '__main__':
    folder = sys.argv[1]
    for name, make in DRAWINGS.items():
        make(os.path.join(folder, name))
