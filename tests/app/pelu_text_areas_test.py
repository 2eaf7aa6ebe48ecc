#!/usr/bin/env python3
"""pelu for the people who make games with it: texts whose size is settled
only when the screen is shown (sized by a percent of their panel, or given
an area their label takes at its first frame) draw their letters, not their
areas, each in a run of its own whose peak memory stays far below the
gigabytes their areas held; and show where their alignment puts them.

Usage: pelu_text_areas_test.py PELU_EXECUTABLE WORK_DIR

Cases, as main.js builds them (the trees of two small UI files that held
3.2 GB and 2 GB): 20 `lkui.Text` of one letter at 8 times a 960 x 640
panel (7,680 x 5,120 points each), their size by percent; one of 16,000 x
16,000 points, its size its own (ignoring content adaptation off). Each
text's area has its top left corner at the screen's: the letter must show
there, in the text's colour, and nowhere else.

Each run must end with status 0 in seconds and say the size its texts took;
the peaks are printed. The Release figures (under 300 MB) are measured by
hand; a sanitizer build's shadow memory is allowed for here.
"""
import os
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, write  # noqa: E402
from png_pixels import pixel, read_png  # noqa: E402

# A sanitizer build keeps shadow memory beside every block: the bound each
# run is held to, far below the gigabytes the areas held.
PEAK_LIMIT_MB = 900

COMMON = r"""
var scene = new lk.Scene();
scene.addChild(new lk.LayerColor(lk.color(0, 0, 0, 255)));
var panel = new lkui.Layout();
panel.setContentSize(960, 640);
scene.addChild(panel);
function text(name) {
    var t = new lkui.Text("x", "", 40);
    t.setName(name);
    t.setTextColor(lk.color(255, 200, 0, 255));
    t.ignoreContentAdaptWithSize(false);
    t.setAnchorPoint(0, 1);
    t.setPosition(0, 640);
    panel.addChild(t);
    return t;
}
function report(tag, texts) {
    var sizes = texts.map(function (t) {
        var size = t.getContentSize();
        return size.width + " x " + size.height;
    });
    log(tag + " " + texts.length + " texts of " + sizes[0] + " " +
        (sizes.every(function (s) { return s === sizes[0]; }) ? "all" : "not all"));
}
lk.Director.getInstance().runWithScene(scene);
"""

CASES = {
    "percent": r"""
var texts = [];
for (var i = 0; i < 20; i++) {
    var t = text("percent" + i);
    t.setSizeType(1);  // percent of the panel
    t.setSizePercent(lk.p(8, 8));
    texts.push(t);
}
scene.scheduleOnce(function () { report("PERCENT", texts); }, 0);
""",
    "settled": r"""
var t = text("settled");
t.setContentSize(16000, 16000);
scene.scheduleOnce(function () { report("SETTLED", [t]); }, 0);
""",
}

EXPECTED = {
    "percent": "PERCENT 20 texts of 7680 x 5120 all",
    "settled": "SETTLED 1 texts of 16000 x 16000 all",
}


def run_case(pelu, folder, name):
    """Runs the case in a child that reports its own child's peak; the
    status, the output, the seconds taken, the peak in MB and the frame."""
    code = ("import resource, subprocess, sys\n"
            "r = subprocess.run(sys.argv[1:], capture_output=True)\n"
            "sys.stdout.buffer.write(r.stdout + r.stderr)\n"
            "print('PEAK_KB', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
            "sys.exit(r.returncode)\n")
    write(os.path.join(folder, "main.js"), COMMON + CASES[name])
    shot = os.path.join(folder, name + ".png")
    if os.path.exists(shot):
        os.remove(shot)
    started = time.monotonic()
    result = subprocess.run([sys.executable, "-c", code, pelu, "--headless", "--fixed-step", "--frames", "4",
                             "--screenshot", shot, "--resources", folder],
                            capture_output=True, text=True, timeout=240)
    seconds = time.monotonic() - started
    out = result.stdout + result.stderr
    peaks = [int(line.split()[1]) for line in out.splitlines() if line.startswith("PEAK_KB ")]
    return result.returncode, out, seconds, (peaks[0] // 1024 if peaks else -1), shot


def check_letter_at_corner(name, shot):
    """The letter, in the text's colour, at the top left corner, and
    nothing beyond the letter's size."""
    if not os.path.exists(shot):
        check(False, f"{name}: no screenshot")
        return
    image = read_png(shot)
    # Points from the bottom left: the top left corner is at y 640.
    lit = [(x, y) for y in range(560, 640) for x in range(0, 80) if pixel(image, x, y)[0] > 100]
    check(len(lit) > 20, f"{name}: the letter does not show at the top left corner ({len(lit)} pixels)")
    check(all(x < 40 and y > 580 for x, y in lit), f"{name}: ink beyond the letter's place: {lit[-5:]}")
    r, g, b = pixel(image, *lit[len(lit) // 2])[:3] if lit else (0, 0, 0)
    check(r > 150 and b < 60, f"{name}: the letter is not in the text's colour: {(r, g, b)}")
    elsewhere = [(x, y) for y in range(0, 540, 37) for x in range(100, 960, 41) if sum(pixel(image, x, y)[:3]) > 0]
    check(not elsewhere, f"{name}: the area draws where its letter is not: {elsewhere[:5]}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    folder = os.path.join(work, "game")
    os.makedirs(folder, exist_ok=True)
    figures = []
    for name in CASES:
        status, out, seconds, peak_mb, shot = run_case(pelu, folder, name)
        figures.append(f"{name} {peak_mb} MB {seconds:.1f} s")
        check(status == 0, f"{name}: pelu exits {status}: {out[-1500:]}")
        check(EXPECTED[name] in out, f"{name}: no '{EXPECTED[name]}': {out[-1500:]}")
        check(0 < peak_mb < PEAK_LIMIT_MB, f"{name}: pelu's memory peaked at {peak_mb} MB")
        check_letter_at_corner(name, shot)
    return report("pelu texts laid out when shown draw their letters: ok (" + "; ".join(figures) + ")")


if __name__ == "__main__":
    sys.exit(main())
