#!/usr/bin/env python3
"""Start-up of pelu beside LÖVE's: the time to a first drawn frame and the
peak resident memory, each program started afresh several times.

    startup_bench.py PELU DEMO_GAME_DIR [--runs N]

Runs, in one go and interleaved so that the machine's load falls alike on
each:
  - pelu on an empty game (main.js: one runWithScene(new lk.Scene())),
    headless and in a window;
  - pelu on the demo game, headless and in a window;
  - LÖVE 11.4 (`love`) showing one frame of a one-line game in a window.
Every program exits after its first drawn frame (pelu --frames 1; the LÖVE
game quits from the update after its first draw), so the time is start-up,
one frame and shut-down. Windows open on $DISPLAY, or on an Xvfb display
started here when there is none. Medians are printed with the ratio to
LÖVE's, and the peak resident memory (the kernel's maximum resident set of
the process). Measure a Release build of pelu.

LÖVE and Xvfb come from Debian (`love`, `xvfb`): when either is missing the
script installs it with apt-get and says so.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

EMPTY_GAME = "lk.Director.getInstance().runWithScene(new lk.Scene());\n"
LOVE_GAME = """local drawn = 0
function love.draw() love.graphics.print("lark", 10, 10); drawn = drawn + 1 end
function love.update() if drawn >= 1 then love.event.quit() end end
"""


def ensure_packages():
    missing = [pkg for pkg, tool in (("love", "love"), ("xvfb", "Xvfb")) if shutil.which(tool) is None]
    if missing:
        print("installing %s with apt-get (needed only by this benchmark)" % " ".join(missing), flush=True)
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *missing, "xauth"], check=True,
                       stdout=subprocess.DEVNULL)


def start_display():
    """The display to open windows on: $DISPLAY, else a new Xvfb (returned to stop)."""
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"], None
    for number in range(90, 110):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            display = ":%d" % number
            server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % number):
                    return display, server
                time.sleep(0.05)
            server.kill()
    sys.exit("startup_bench: no Xvfb display could be started")


def measure(args, env):
    """Wall seconds and peak resident MB of one run; None when it failed."""
    start = time.perf_counter()
    process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        return None
    return seconds, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pelu")
    parser.add_argument("demo")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    ensure_packages()
    display, server = start_display()
    work = tempfile.mkdtemp(prefix="lark-startup-")
    try:
        empty = os.path.join(work, "empty")
        os.makedirs(empty)
        with open(os.path.join(empty, "main.js"), "w", encoding="utf-8") as f:
            f.write(EMPTY_GAME)
        love_game = os.path.join(work, "love")
        os.makedirs(love_game)
        with open(os.path.join(love_game, "main.lua"), "w", encoding="utf-8") as f:
            f.write(LOVE_GAME)

        headless_env = dict(os.environ)
        headless_env.pop("DISPLAY", None)
        window_env = dict(os.environ, DISPLAY=display)
        # Neither program has a sound card to open here: both use their
        # library's silent output.
        window_env.setdefault("ALSOFT_DRIVERS", "null")
        headless_env.setdefault("ALSOFT_DRIVERS", "null")
        cases = [
            ("pelu empty, headless", [args.pelu, "--headless", "--frames", "1", "--resources", empty], headless_env),
            ("pelu empty, window", [args.pelu, "--frames", "1", "--resources", empty], window_env),
            ("pelu demo, headless", [args.pelu, "--headless", "--frames", "1", "--resources", args.demo],
             headless_env),
            ("pelu demo, window", [args.pelu, "--frames", "1", "--resources", args.demo], window_env),
            ("LÖVE 11.4, window", ["love", love_game], window_env),
        ]
        results = {name: [] for name, _, _ in cases}
        for _ in range(args.runs + 1):  # the first round warms the file cache and is dropped
            for name, command, env in cases:
                results[name].append(measure(command, env))
        print("start-up to the first drawn frame and exit, median of %d runs (display %s%s)" %
              (args.runs, display, ", Xvfb" if server else ""))
        love = [r for r in results["LÖVE 11.4, window"][1:] if r]
        love_time = statistics.median(r[0] for r in love) if love else None
        love_rss = statistics.median(r[1] for r in love) if love else None
        for name, _, _ in cases:
            runs = [r for r in results[name][1:] if r]
            if not runs:
                print("  %-22s failed" % name)
                continue
            seconds = statistics.median(r[0] for r in runs)
            rss = statistics.median(r[1] for r in runs)
            ratio = ""
            if love_time and not name.startswith("LÖVE"):
                ratio = "  %.2fx LÖVE's time, %.2fx its memory" % (seconds / love_time, rss / love_rss)
            print("  %-22s %6.3f s  %6.1f MB peak resident%s" % (name, seconds, rss, ratio))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if server is not None:
            server.send_signal(signal.SIGTERM)
            server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
