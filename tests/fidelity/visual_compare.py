"""Compares the program's SVG with an independent renderer, drawing by drawing and view by view.

For every DXF sample, model space and every paper layout with content are converted to SVG by the
program and rendered by headless Chromium; ezdxf's drawing add-on renders the same view with
matplotlib. ezdxf 0.18 draws the content of paper-space viewports unclipped, so the artists drawn
for a viewport are clipped here to that viewport's boundary. The two pictures are compared by
their ink: both are cut to the box of their ink and laid on a grid; the score is the F1 of the
inked cells (a cell may be answered by a neighbour of the other picture).

Usage: visual_compare.py <program> <samples folder> <work folder>
Prints one line per view and the summary; exits 1 when a layout scores below the model-space
median minus 0.1 or a view could not be compared, 77 when a tool is missing (outside CI).
"""
import glob
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys

CELL_W, CELL_H = 600, 450
GRID = 32
# A pixel is ink when a channel differs from white by more than this: Chromium draws the SVG's
# hairlines a fraction of a pixel wide, as faint greys.
INK_TOLERANCE_SVG = 10
INK_TOLERANCE_REFERENCE = 40
CHROMIUM = '/usr/bin/chromium'


def missing_tool(what):
    print('missing on this machine: ' + what)
    sys.exit(1 if os.environ.get('CI') else 77)


try:
    import numpy as np
    import ezdxf
    import ezdxf.bbox
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    from matplotlib.patches import PathPatch
    from PIL import Image
except ImportError as error:  # the reference renderer's packages
    missing_tool(str(error))
if not os.access(CHROMIUM, os.X_OK):
    missing_tool('chromium')


class ClippingBackend(MatplotlibBackend):
    """The matplotlib backend, with the artists of each viewport clipped to its boundary."""

    def set_clipping_path(self, path=None, scale=1.0):
        if path:
            self._clip = ezdxf.path.to_matplotlib_path([path])
            # The viewport's border, as the CAD program shows it.
            self.ax.add_patch(PathPatch(self._clip, fill=False, linewidth=0.5, edgecolor='#000000'))
            self._before = set(id(a) for a in self.ax.get_children())
        elif getattr(self, '_clip', None) is not None:
            patch = PathPatch(self._clip, transform=self.ax.transData)
            for artist in self.ax.get_children():
                if id(artist) not in self._before:
                    artist.set_clip_path(patch)
            self._clip = None
        return True


def render_reference(job):
    """Renders one view of a drawing with ezdxf into a PNG; an error text, or None."""
    path, layout_name, png = job
    try:
        doc = ezdxf.readfile(path)
        layout = doc.modelspace() if layout_name == 'Model' else doc.layouts.get(layout_name)
        fig = plt.figure(figsize=(CELL_W / 100, CELL_H / 100), dpi=100)
        ax = fig.add_axes([0, 0, 1, 1])
        properties = LayoutProperties.from_layout(layout)
        properties.set_colors('#ffffff')  # black ink on white, as the SVG is shown
        Frontend(RenderContext(doc), ClippingBackend(ax, adjust_figure=False)).draw_layout(
            layout, finalize=True, layout_properties=properties)
        if layout_name != 'Model':
            # Clipping leaves the axes at the size of the unclipped content: the sheet is what
            # its own entities and its viewports' boxes cover.
            shown = [e for e in layout if not (e.dxftype() == 'VIEWPORT' and e.dxf.get('id', 0) == 1)]
            box = ezdxf.bbox.extents(shown)
            if box.has_data:
                ax.set_xlim(box.extmin.x, box.extmax.x)
                ax.set_ylim(box.extmin.y, box.extmax.y)
        fig.savefig(png, dpi=100, facecolor='#ffffff')
        plt.close(fig)
        return None
    except Exception as error:
        return str(error)[:60]


def convert(job):
    program, path, svg, option, work = job
    subprocess.run([program, path, svg, option, '-QUIET'], cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)


def ink_grid(rgb, tolerance):
    ink = (np.abs(rgb.astype(int) - 255) > tolerance).any(axis=2)
    ys, xs = np.nonzero(ink)
    if len(xs) == 0:
        return None
    x0, x1 = np.percentile(xs, 1), np.percentile(xs, 99)
    y0, y1 = np.percentile(ys, 1), np.percentile(ys, 99)
    grid = np.zeros((GRID, GRID), bool)
    w, h = max(x1 - x0, 1.0), max(y1 - y0, 1.0)
    # The longer side spans the grid, so that both pictures keep their proportions.
    side = max(w, h)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    gx = np.clip(((xs - cx) / side * GRID + GRID / 2).astype(int), 0, GRID - 1)
    gy = np.clip(((ys - cy) / side * GRID + GRID / 2).astype(int), 0, GRID - 1)
    grid[gy, gx] = True
    return grid


def near(grid):
    out = grid.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            out |= np.roll(np.roll(grid, dy, axis=0), dx, axis=1)
    return out


def f1(a, b):
    if a is None or b is None:
        return 0.0
    recall = (a & near(b)).sum() / max(a.sum(), 1)
    precision = (b & near(a)).sum() / max(b.sum(), 1)
    return 0.0 if recall + precision == 0 else 2 * recall * precision / (recall + precision)


def views_of(doc):
    names = ['Model']
    for layout in doc.layouts:
        if layout.name == 'Model':
            continue
        content = [e for e in layout if not (e.dxftype() == 'VIEWPORT' and e.dxf.get('id', 0) == 1)]
        if content:
            names.append(layout.name)
    return names


def main():
    program, samples, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)  # no picture of an earlier run is compared
    os.makedirs(work)
    if not glob.glob(os.path.join(samples, '*.dxf')):
        print('no DXF samples in ' + samples)
        return 1
    planned = []  # (sample, path, view, svg, reference png)
    problems = []
    for path in sorted(glob.glob(os.path.join(samples, '*.dxf'))):
        stem = os.path.splitext(os.path.basename(path))[0]
        try:
            doc = ezdxf.readfile(path)
        except Exception as error:  # the reference cannot read it: nothing to compare
            print('%-45s %-12s reference unreadable: %s' % (stem, '', str(error).splitlines()[0][:60]))
            continue
        for view in views_of(doc):
            if view != 'Model' and doc.dxfversion <= 'AC1009':
                # ezdxf 0.18 finds no model-space window for the viewports of R12 drawings
                # (their view is kept in extended data): it draws them empty.
                print('%-45s %-12s reference draws R12 viewports empty: not compared' % (stem, view))
                continue
            tag = '%s__%s' % (stem, ''.join(c if c.isalnum() else '_' for c in view))
            planned.append((stem, path, view, os.path.join(work, tag + '.svg'), os.path.join(work, tag + '.ref.png')))
    with multiprocessing.Pool(6) as pool:
        pool.map(convert, [(program, path, svg, '-MODEL' if view == 'Model' else '-LAYOUT=' + view, work)
                           for _, path, view, svg, _ in planned])
        failures = pool.map(render_reference, [(path, view, png) for _, path, view, _, png in planned])
    jobs = []  # (sample, view, svg, reference png)
    for (stem, path, view, svg, png), failure in zip(planned, failures):
        if failure:
            print('%-45s %-12s reference failed: %s' % (stem, view, failure))
        elif not os.path.exists(svg):
            problems.append('%s %s: no SVG written' % (stem, view))
        else:
            jobs.append((stem, view, svg, png))

    # All SVGs in one page, one screenshot.
    columns = 6
    rows = (len(jobs) + columns - 1) // columns
    html = ["<html><body style='margin:0;background:#fff'>"]
    for i, (_, _, svg, _) in enumerate(jobs):
        html.append("<img src='%s' style='position:absolute;left:%dpx;top:%dpx;width:%dpx;height:%dpx;"
                    "object-fit:contain'>" % (os.path.basename(svg), i % columns * CELL_W, i // columns * CELL_H,
                                              CELL_W, CELL_H))
    html.append('</body></html>')
    with open(os.path.join(work, 'all.html'), 'w') as out:
        out.write('\n'.join(html))
    shot = os.path.join(work, 'all.png')
    subprocess.run(['timeout', '300', CHROMIUM, '--headless', '--no-sandbox', '--disable-gpu',
                    '--user-data-dir=' + os.path.join(work, 'profile'), '--hide-scrollbars',
                    '--screenshot=' + shot, '--window-size=%d,%d' % (columns * CELL_W, max(rows, 1) * CELL_H),
                    'file://' + os.path.join(work, 'all.html')], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    if not os.path.exists(shot):
        print('Chromium wrote no picture')
        return 1
    page = np.asarray(Image.open(shot).convert('RGB'))

    scores = []
    for i, (stem, view, svg, png) in enumerate(jobs):
        x0, y0 = i % columns * CELL_W, i // columns * CELL_H
        ours = page[y0:y0 + CELL_H, x0:x0 + CELL_W]
        reference = ink_grid(np.asarray(Image.open(png).convert('RGB')), INK_TOLERANCE_REFERENCE)
        if reference is None:
            print('%-45s %-12s reference drew nothing: not compared' % (stem, view))
            continue
        score = f1(ink_grid(ours, INK_TOLERANCE_SVG), reference)
        scores.append((stem, view, score))
        print('%-45s %-12s F1 %.3f' % (stem, view, score))

    model = [s for _, v, s in scores if v == 'Model']
    layouts = [(st, v, s) for st, v, s in scores if v != 'Model']
    if not model:
        print('no model-space view was compared')
        return 1
    median = statistics.median(model)
    floor = median - 0.1
    print('model space: %d views, median F1 %.3f' % (len(model), median))
    if layouts:
        print('paper layouts: %d views, median F1 %.3f, lowest %.3f' %
              (len(layouts), statistics.median([s for _, _, s in layouts]), min(s for _, _, s in layouts)))
    low = [(st, v, s) for st, v, s in layouts if s < floor]
    for st, v, s in low:
        problems.append('%s %s: F1 %.3f below %.3f' % (st, v, s, floor))
    for problem in problems:
        print('PROBLEM ' + problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
