"""Converts every DXF sample's model space to simple SVG and to SVG and compares the two pictures.

Each simple SVG must be well-formed (libxml2's xmllint, nothing fetched) and load in headless
Chromium without a console message or a parser error. Both documents are then drawn by Chromium on
one page and compared by their ink, as the fidelity comparison does (visual_compare.py): both
pictures are cut to the box of their ink and laid on a grid; the score is the F1 of the inked
cells. A drawing whose full SVG has no ink is not compared.

Usage: simple_svg_compare.py <program> <samples folder> <work folder>
Prints one line per sample and the summary; exits 1 when a document is not well-formed, does not
load cleanly, is missing, or scores below the floor; 77 when a tool is missing (outside CI).
"""
import glob
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fidelity'))
import visual_compare as vc  # noqa: E402  (exits 77 or 1 itself when its tools are missing)

np = vc.np
Image = vc.Image
XMLLINT = '/usr/bin/xmllint'
# The simple writer leaves out blocks' own groups, hyperlinks and rooms, but every visible stroke
# of the drawing is in both pictures.
FLOOR = 0.8


def convert(job):
    program, path, output, fmt, work = job
    subprocess.run([program, path, output, fmt, '-MODEL', '-QUIET'], cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)


def check(job):
    """The problems of one simple SVG: xmllint's and Chromium's."""
    svg, work = job
    problems = []
    lint = subprocess.run([XMLLINT, '--noout', '--nonet', '--huge', svg], capture_output=True, text=True, timeout=60)
    if lint.returncode != 0:
        problems.append('not well-formed: ' + lint.stderr.strip().splitlines()[0][:120])
    profile = os.path.join(work, 'profile-' + os.path.basename(svg))
    run = subprocess.run(['timeout', '120', vc.CHROMIUM, '--headless', '--no-sandbox', '--disable-gpu',
                          '--user-data-dir=' + profile, '--enable-logging=stderr', '--v=0', '--dump-dom',
                          'file://' + svg], capture_output=True, text=True)
    shutil.rmtree(profile, ignore_errors=True)
    for line in run.stderr.splitlines():
        if 'CONSOLE' in line:
            problems.append('console: ' + line[:120])
    if 'parsererror' in run.stdout:
        problems.append('Chromium parser error')
    if 'pw_main_drawing' not in run.stdout:
        problems.append('Chromium shows no drawing')
    return problems


def main():
    program, samples, work = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.access(XMLLINT, os.X_OK):
        vc.missing_tool('xmllint')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    paths = sorted(glob.glob(os.path.join(samples, '*.dxf')))
    if not paths:
        print('no DXF samples in ' + samples)
        return 1
    planned = []  # (stem, simple svg, full svg)
    for path in paths:
        stem = os.path.splitext(os.path.basename(path))[0]
        tag = ''.join(c if c.isalnum() else '_' for c in stem)
        planned.append((stem, path, os.path.join(work, tag + '.simple.svg'), os.path.join(work, tag + '.full.svg')))
    with multiprocessing.Pool(6) as pool:
        pool.map(convert, [(program, path, simple, '-F=SSVG', work) for _, path, simple, _ in planned] +
                 [(program, path, full, '-F=SVG', work) for _, path, _, full in planned])
        present = [(stem, simple, full) for stem, _, simple, full in planned if os.path.exists(simple)]
        checks = pool.map(check, [(simple, work) for _, simple, _ in present])

    problems = []
    for stem, _, simple, full in planned:
        if not os.path.exists(simple):
            if os.path.exists(full):
                problems.append('%s: no simple SVG written' % stem)
            else:
                print('%-45s neither SVG written: not compared' % stem)
    for (stem, _, _), found in zip(present, checks):
        problems.extend('%s: %s' % (stem, p) for p in found)

    jobs = [(stem, simple, full) for stem, simple, full in present if os.path.exists(full)]
    columns = 6
    rows = (2 * len(jobs) + columns - 1) // columns
    html = ["<html><body style='margin:0;background:#fff'>"]
    cell = 0
    for _, simple, full in jobs:
        for svg in (simple, full):
            html.append("<img src='%s' style='position:absolute;left:%dpx;top:%dpx;width:%dpx;height:%dpx;"
                        "object-fit:contain'>" % (os.path.basename(svg), cell % columns * vc.CELL_W,
                                                  cell // columns * vc.CELL_H, vc.CELL_W, vc.CELL_H))
            cell += 1
    html.append('</body></html>')
    with open(os.path.join(work, 'all.html'), 'w') as out:
        out.write('\n'.join(html))
    shot = os.path.join(work, 'all.png')
    subprocess.run(['timeout', '300', vc.CHROMIUM, '--headless', '--no-sandbox', '--disable-gpu',
                    '--user-data-dir=' + os.path.join(work, 'profile'), '--hide-scrollbars',
                    '--screenshot=' + shot, '--window-size=%d,%d' % (columns * vc.CELL_W, max(rows, 1) * vc.CELL_H),
                    'file://' + os.path.join(work, 'all.html')], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    if not os.path.exists(shot):
        print('Chromium wrote no picture')
        return 1
    page = np.asarray(Image.open(shot).convert('RGB'))

    def picture(index):
        x0, y0 = index % columns * vc.CELL_W, index // columns * vc.CELL_H
        return page[y0:y0 + vc.CELL_H, x0:x0 + vc.CELL_W]

    scores = []
    for i, (stem, _, _) in enumerate(jobs):
        full = vc.ink_grid(picture(2 * i + 1), vc.INK_TOLERANCE_SVG)
        if full is None:
            print('%-45s full SVG has no ink: not compared' % stem)
            continue
        score = vc.f1(vc.ink_grid(picture(2 * i), vc.INK_TOLERANCE_SVG), full)
        scores.append(score)
        print('%-45s F1 %.3f' % (stem, score))
        if score < FLOOR:
            problems.append('%s: F1 %.3f below %.2f' % (stem, score, FLOOR))
    if scores:
        print('simple SVG against SVG: %d drawings, median F1 %.3f, lowest %.3f' %
              (len(scores), statistics.median(scores), min(scores)))
    else:
        problems.append('no drawing was compared')
    for problem in problems:
        print('PROBLEM ' + problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
