#!/usr/bin/env python3
"""End-to-end check of the pelu client on the demo game.

Usage: pelu_screenshot_test.py PELU_EXECUTABLE DEMO_DIR OUTPUT_PNG

Runs pelu once, headless with a fixed frame step, on the demo game staged by
the build (DEMO_DIR, written by demo/make_demo_resources.py) for the whole
tour of demo/README.txt, writing a frame of every scene on the way
(--screenshot-at FRAME:FILE, beside OUTPUT_PNG) and the last frame as
OUTPUT_PNG. The title scene shows for a second and then fades into the game
scene in 0.8 s; frame 30 must show the title scene, frame 240 the game
scene, over two seconds after the fade, with every element looked for at
its place: the squares and the background of the first demo, sprites from
the sheet (still, spinning, animated, moving, a rotated frame standing
upright), the TrueType and bitmap-font labels, the particles and the menu.
Then the tour shows each scene of demo/scenes/ for three seconds; a frame
late in each must show that scene's parts at their places and in their
colours: the settings screen's widgets, the editor file's panels where its
actions took them and the script's timeline squares, both armatures, both
skeletons and the builder document's sprites. The screenshots are decoded
(zlib + struct only). Areas are counted rather than single pixels compared
wherever the content moves or is text, so the check holds on any
rasteriser. A bad --screenshot-at value is a usage error, and a frame the
run never reaches fails the run; FRAME counts the frames drawn (none in the
background), not the turns of the run loop.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from png_pixels import read_png  # noqa: E402

WIDTH, HEIGHT = 960, 640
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


# The tour (demo/README.txt): the frame of each screenshot, late in its
# scene, and the last frame of the run.
TOUR_FRAMES = 1210
NAVIGATION_NEXT = (850, 595, 930, 625)


def near(expected, tolerance=SPRITE_TOLERANCE):
    return lambda c: close(c, expected, tolerance)


def check_navigation(screen, failures):
    at_least(screen, failures, "the tour's next item", NAVIGATION_NEXT, white, 40, half_of(NAVIGATION_NEXT))


def check_settings(screen, failures):
    slate = (30, 40, 70)
    for point in [(40, 100), (440, 40), (700, 100)]:
        check(screen, failures, "settings background", point, slate)
    check(screen, failures, "button", (150, 506), (60, 150, 90))
    check(screen, failures, "check box", (97, 450), (235, 235, 235))
    check(screen, failures, "check box cross", (110, 450), (220, 60, 40))
    check(screen, failures, "slider progress", (120, 380), (60, 140, 240))
    check(screen, failures, "slider track", (370, 380), (110, 110, 120))
    check(screen, failures, "slider ball", (300, 380), (250, 140, 20), SPRITE_TOLERANCE)
    check(screen, failures, "loading bar, filled", (100, 320), (240, 200, 40))
    check(screen, failures, "loading bar, not yet filled", (380, 320), slate)
    check(screen, failures, "text field strip", (95, 235), (15, 20, 35))
    at_least(screen, failures, "text field text", (100, 232, 380, 268), white, 300, half_of((100, 232, 380, 268)))
    at_least(screen, failures, "rich text, red word", (130, 135, 200, 165), lambda c: c[0] >= 180 and c[1] < 150, 60)
    at_least(screen, failures, "rich text, image", (200, 130, 235, 165), near((40, 200, 220)), 400)
    check(screen, failures, "list view background", (475, 300), (20, 25, 45))
    at_least(screen, failures, "list view items", (480, 140, 660, 480), near((70, 90, 140)), 20000)
    check(screen, failures, "page view, second page", (730, 300), (70, 180, 90))
    at_least(screen, failures, "page indicator, current page", (800, 220, 840, 260), white, 300)
    check_navigation(screen, failures)


def check_editor(screen, failures):
    stage = (40, 40, 50)
    check(screen, failures, "editor stage panel", (40, 120), stage)
    check(screen, failures, "red panel, risen", (160, 460), (220, 60, 50))
    check(screen, failures, "red panel's first place", (160, 360), stage)
    check(screen, failures, "green panel, turned", (384, 300), (60, 200, 80))
    at_least(screen, failures, "green panel, turned", (280, 180, 500, 400), near((60, 200, 80)), 12000, 16000)
    check(screen, failures, "green panel's first corner, uncovered once turned", (305, 205), stage)
    # Grown by a quarter (150 x 150) and fading in and out.
    at_least(screen, failures, "blue panel, grown", (480, 270, 700, 470), lambda c: c[2] >= c[0] + 60, 19000, 24000)
    at_least(screen, failures, "timeline's yellow square", (760, 330, 940, 540), near((240, 200, 40)), 4000)
    at_least(screen, failures, "timeline's colour-keyed square", (760, 120, 940, 330),
             lambda c: c[0] >= 200 and c[2] >= 200, 6000)
    check_navigation(screen, failures)


# The walk draws the body (60, 110, 220) with a multiplying blend over the
# background (25, 45, 35).
ARMATURE_BODY = tuple(body * ground // 255 for body, ground in zip((60, 110, 220), (25, 45, 35)))


def check_armatures(screen, failures):
    for side, box in (("JSON", (100, 150, 460, 480)), ("binary", (500, 150, 860, 480))):
        at_least(screen, failures, side + " armature's body", box, near(ARMATURE_BODY, 3), 1500)
        at_least(screen, failures, side + " armature's root", box, near((140, 90, 50)), 500)
        at_least(screen, failures, side + " armature's weapon", box, near((220, 220, 230)), 300)
    check(screen, failures, "armature background", (480, 300), (25, 45, 35))
    check_navigation(screen, failures)


def check_skeletons(screen, failures):
    for side, box in (("JSON", (150, 120, 480, 480)), ("binary", (600, 120, 860, 560))):
        at_least(screen, failures, side + " skeleton's body", box, near((200, 60, 160)), 5000, 7000)
        at_least(screen, failures, side + " skeleton's head", box, near((250, 220, 170)), 2000, 2500)
        at_least(screen, failures, side + " skeleton's arm", box, near((60, 200, 200)), 1000)
    check(screen, failures, "skeleton background", (540, 300), (50, 35, 25))
    check_navigation(screen, failures)


def check_builder(screen, failures):
    for point in [(100, 100), (860, 100), (480, 300)]:
        check(screen, failures, "builder layer", point, (30, 20, 60))
    star = near((250, 230, 60))
    at_least(screen, failures, "turning star", (180, 260, 300, 380), star, 2500)
    at_least(screen, failures, "growing star", (600, 200, 840, 440), star, 4500)
    at_least(screen, failures, "sliding moon", (330, 150, 650, 250), near((230, 230, 250)), 1500)
    at_least(screen, failures, "builder label", (370, 460, 590, 500), white, 150)
    check_navigation(screen, failures)


# Each shot: its name, its frame and its checks.
SCENES = [
    ("title", 30, [check_title]),
    ("game", 240, [check_scene, check_menu]),
    ("settings", 480, [check_settings]),
    ("editor", 660, [check_editor]),
    ("armatures", 840, [check_armatures]),
    ("skeletons", 1020, [check_skeletons]),
    ("builder", 1200, [check_builder]),
]


def pelu_environment():
    env = dict(os.environ)
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "lsan.supp")
    if os.path.exists(supp) and "LSAN_OPTIONS" not in env:
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.abspath(supp)
    return env


def run_pelu(exe, demo, frames, shots, out, failures):
    """Runs pelu for `frames` fixed-step frames, writing the frame of each
    shot (name -> (frame, file)) on the way and the last one to `out`; a
    Screen for each shot name (None where there is no good picture)."""
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    files = [out] + [file for _, file in shots.values()]
    for file in files:
        if os.path.exists(file):
            os.remove(file)
    arguments = [exe, "--headless", "--fixed-step", "--resources", os.path.abspath(demo), "--frames", str(frames),
                 "--screenshot", out]
    for frame, file in shots.values():
        arguments += ["--screenshot-at", "%d:%s" % (frame, file)]
    result = subprocess.run(arguments, env=pelu_environment(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True, timeout=900)
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        failures.append("pelu exited with %d after %d frames" % (result.returncode, frames))
    for line in result.stdout.splitlines():
        if "jsb: ERROR" in line or "evaluatedOK" in line or "Error:" in line:
            failures.append("script failure: " + line)
    screens = {}
    for name, (frame, file) in shots.items():
        screens[name] = None
        if "pelu: screenshot written to " + file not in result.stdout:
            failures.append("pelu did not report the screenshot %s of frame %d" % (file, frame))
        if not os.path.exists(file):
            failures.append("no screenshot of %s at %s" % (name, file))
            continue
        width, height, bpp, rows = read_png(file)
        if (width, height) != (WIDTH, HEIGHT):
            failures.append("screenshot %s is %dx%d, expected %dx%d" % (file, width, height, WIDTH, HEIGHT))
            continue
        screens[name] = Screen(bpp, rows)
    if not os.path.exists(out):
        failures.append("no last frame at %s" % out)
    return screens


def check_option_errors(exe, demo, out, failures):
    """A malformed --screenshot-at is a usage error; a frame past the run
    fails the run and says so."""
    env = pelu_environment()
    for value in ("30", "x:a.png", "30:", "-1:a.png"):
        result = subprocess.run([exe, "--headless", "--frames", "1", "--resources", os.path.abspath(demo),
                                 "--screenshot-at", value], env=env, capture_output=True, text=True, timeout=120)
        if result.returncode != 2 or "bad timed screenshot" not in result.stderr:
            failures.append("--screenshot-at %s exits %d: %s" % (value, result.returncode, result.stderr[-300:]))
    late = os.path.splitext(out)[0] + "-late.png"
    result = subprocess.run([exe, "--headless", "--fixed-step", "--frames", "3", "--resources", os.path.abspath(demo),
                             "--screenshot-at", "2:" + late, "--screenshot-at", "9:" + late],
                            env=env, capture_output=True, text=True, timeout=120)
    output = result.stdout + result.stderr
    if result.returncode != 1 or "frame 9 was never drawn" not in output or not os.path.exists(late):
        failures.append("a screenshot past the run: exit %d, %s" % (result.returncode, output[-400:]))
    # FRAME counts frames drawn, not turns of the run loop: in the background
    # (turns 2 to 12) none is drawn, so 20 turns draw fewer than 15 frames.
    drawn = os.path.splitext(out)[0] + "-drawn.png"
    result = subprocess.run([exe, "--headless", "--fixed-step", "--frames", "20", "--resources", os.path.abspath(demo),
                             "--lifecycle", "2:background,12:foreground", "--screenshot-at", "5:" + drawn,
                             "--screenshot-at", "15:" + late], env=env, capture_output=True, text=True, timeout=120)
    output = result.stdout + result.stderr
    if (result.returncode != 1 or "frame 15 was never drawn" not in output or not os.path.exists(drawn) or
            "screenshot written to " + drawn not in output):
        failures.append("screenshots by frames drawn: exit %d, %s" % (result.returncode, output[-400:]))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    exe, demo, out = sys.argv[1:4]
    failures = []
    check_option_errors(exe, demo, out, failures)

    base = os.path.splitext(out)[0]
    shots = {name: (frame, "%s-%s.png" % (base, name)) for name, frame, _ in SCENES}
    screens = run_pelu(exe, demo, TOUR_FRAMES, shots, out, failures)
    for name, _, checks in SCENES:
        if screens[name] is not None:
            for check_part in checks:
                check_part(screens[name], failures)

    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    print("PASS: the title scene, every element of the game scene in place, and every scene of the tour")
    return 0


if __name__ == "__main__":
    sys.exit(main())
