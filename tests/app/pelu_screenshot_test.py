#!/usr/bin/env python3
"""End-to-end check of the pelu client on the demo game.

Usage: pelu_screenshot_test.py PELU_EXECUTABLE DEMO_DIR OUTPUT_PNG

Runs pelu headless with a fixed frame step on the demo game staged by the
build (DEMO_DIR, written by demo/make_demo_resources.py): the title scene
shows for a second and then fades into the game scene in 0.8 s. A run of
30 frames must show the title scene (OUTPUT_PNG's sibling "-title.png"); a
run of 240 frames the game scene, over two seconds after the fade. The
screenshots are decoded (zlib + struct only); in the second every element
of the game scene is looked for at its place: the squares and the background of the first demo, sprites from the
sheet (still, spinning, animated, moving, a rotated frame standing
upright), the TrueType and bitmap-font labels, the particles and the menu.
Areas are counted rather than single pixels compared wherever the content
moves or is text, so the check holds on any rasteriser.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from png_pixels import read_png  # noqa: E402

WIDTH, HEIGHT = 960, 640
FRAMES = 240
# Half a second in: the title scene, before its fade starts.
TITLE_FRAMES = 30
CLEAR = (51, 51, 51)
TOLERANCE = 3
SPRITE_TOLERANCE = 6

# The title scene: a night-blue layer with "Lark" in the middle.
NIGHT = (20, 30, 60)
TITLE_BACKGROUND = [(20, 20), (940, 620), (480, 560)]
TITLE_TEXT = (380, 330, 580, 430)

# Square centres in design points (origin bottom-left), with their colours.
SQUARES = [
    ((200, 480), (230, 40, 40), "red"),
    ((760, 480), (40, 200, 60), "green"),
    ((200, 160), (40, 80, 230), "blue"),
    ((760, 160), (240, 220, 40), "yellow"),
]
# Background points, away from every element and every moving one.
BACKGROUND = [(20, 20), (20, 620), (940, 620), (940, 40), (480, 250)]
# Sprites from the sheet that stay where they are (the purple gem spins about
# its centre); the bar's frame lies rotated in the sheet.
SPRITES = [
    ((400, 400), (40, 200, 220), "cyan gem"),
    ((480, 400), (150, 60, 210), "spinning purple gem"),
    ((560, 400), (235, 235, 235), "white gem"),
    ((640, 400), (90, 220, 120), "bar"),
    ((640, 374), (90, 220, 120), "bar, lower end"),
    ((640, 426), (90, 220, 120), "bar, upper end"),
]
# Beside the 24 x 64 bar: background if the rotated frame stands upright.
BESIDE_BAR = [(622, 400), (658, 400)]
COIN = (480, 160)
COIN_FRAMES = [(250, 210, 40), (240, 180, 30), (220, 150, 20), (200, 120, 10)]
SHIP_ROW, SHIP = 50, (200, 210, 255)
# Boxes (left, bottom, right, top) in design points.
TTF_TITLE = (370, 565, 590, 615)
SCORE = (370, 480, 590, 520)
GOLD = (255, 200, 40)
SPARKS = (30, 270, 150, 420)
MENU_BUTTON = (800, 300, 940, 380)
MENU_BUTTON_COLOUR = (60, 150, 90)
MENU_TEXT_ITEM = (810, 270, 930, 318)


def close(colour, expected, tolerance):
    return all(abs(c - e) <= tolerance for c, e in zip(colour, expected))


def white(colour):
    return min(colour) >= 200


def orange(colour):
    return colour[0] >= 150 and colour[0] - colour[2] >= 80


class Screen:
    """The screenshot's pixels by design point (origin bottom-left)."""

    def __init__(self, bpp, rows):
        self.bpp = bpp
        self.rows = rows

    def pixel(self, x, y):
        row = self.rows[HEIGHT - 1 - y]  # PNG rows run top-down
        return tuple(row[x * self.bpp:x * self.bpp + 3])

    def count(self, box, test):
        left, bottom, right, top = box
        return sum(1 for y in range(bottom, top) for x in range(left, right) if test(self.pixel(x, y)))


def check(screen, failures, name, point, expected, tolerance=TOLERANCE):
    got = screen.pixel(*point)
    if not close(got, expected, tolerance):
        failures.append("%s at %s is %s, expected %s" % (name, point, got, expected))


def at_least(screen, failures, name, box, test, minimum, maximum=None):
    found = screen.count(box, test)
    if found < minimum or (maximum is not None and found > maximum):
        failures.append("%s: %d matching pixels in %s, expected %d to %s" %
                        (name, found, box, minimum, "any" if maximum is None else maximum))


def half_of(box):
    """Text covers some of its box, never more than half of it."""
    return (box[2] - box[0]) * (box[3] - box[1]) // 2


def check_scene(screen, failures):
    for point, colour, name in SQUARES:
        check(screen, failures, name + " square", point, colour)
    for point in BACKGROUND:
        check(screen, failures, "background", point, CLEAR)
    for point, colour, name in SPRITES:
        check(screen, failures, name, point, colour, SPRITE_TOLERANCE)
    for point in BESIDE_BAR:
        check(screen, failures, "beside the bar", point, CLEAR)
    coin = screen.pixel(*COIN)
    if not any(close(coin, frame, SPRITE_TOLERANCE) for frame in COIN_FRAMES):
        failures.append("coin at %s is %s, not one of its frames %s" % (COIN, coin, COIN_FRAMES))
    at_least(screen, failures, "ship", (0, SHIP_ROW, WIDTH, SHIP_ROW + 1),
             lambda c: close(c, SHIP, SPRITE_TOLERANCE), 50, 64)
    at_least(screen, failures, "TrueType label", TTF_TITLE, white, 300, half_of(TTF_TITLE))
    at_least(screen, failures, "bitmap-font label", SCORE, lambda c: close(c, GOLD, 12), 600, half_of(SCORE))
    at_least(screen, failures, "particles", SPARKS, orange, 200)


def check_menu(screen, failures):
    at_least(screen, failures, "menu button", MENU_BUTTON,
             lambda c: close(c, MENU_BUTTON_COLOUR, SPRITE_TOLERANCE), 3000)
    at_least(screen, failures, "menu text item", MENU_TEXT_ITEM, white, 60)


def check_title(screen, failures):
    for point in TITLE_BACKGROUND:
        check(screen, failures, "title background", point, NIGHT)
    at_least(screen, failures, "title text", TITLE_TEXT, white, 1000, half_of(TITLE_TEXT))


def run_pelu(exe, demo, frames, out, failures):
    """Runs pelu for `frames` fixed-step frames; its output, and the
    screenshot's Screen or None."""
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    if os.path.exists(out):
        os.remove(out)
    env = dict(os.environ)
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "lsan.supp")
    if os.path.exists(supp) and "LSAN_OPTIONS" not in env:
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.abspath(supp)
    result = subprocess.run([exe, "--headless", "--fixed-step", "--resources", os.path.abspath(demo),
                             "--frames", str(frames), "--screenshot", out],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True, timeout=240)
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        failures.append("pelu exited with %d after %d frames" % (result.returncode, frames))
    if "pelu: screenshot written to " + out not in result.stdout:
        failures.append("pelu did not report the screenshot %s" % out)
    for line in result.stdout.splitlines():
        if "jsb: ERROR" in line or "evaluatedOK" in line:
            failures.append("script failure: " + line)
    if not os.path.exists(out):
        failures.append("no screenshot at %s" % out)
        return result.stdout, None
    width, height, bpp, rows = read_png(out)
    if (width, height) != (WIDTH, HEIGHT):
        failures.append("screenshot is %dx%d, expected %dx%d" % (width, height, WIDTH, HEIGHT))
        return result.stdout, None
    return result.stdout, Screen(bpp, rows)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    exe, demo, out = sys.argv[1:4]
    failures = []

    _, title = run_pelu(exe, demo, TITLE_FRAMES, os.path.splitext(out)[0] + "-title.png", failures)
    if title is not None:
        check_title(title, failures)

    _, game = run_pelu(exe, demo, FRAMES, out, failures)
    if game is not None:
        check_scene(game, failures)
        check_menu(game, failures)

    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    print("PASS: the title scene, then every element of the game scene in place")
    return 0


if __name__ == "__main__":
    sys.exit(main())
