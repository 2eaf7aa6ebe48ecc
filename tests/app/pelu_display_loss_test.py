#!/usr/bin/env python3
"""pelu in a window whose display goes away: it ends cleanly, and a close
from the window manager stays an ordinary quit.

Usage: pelu_display_loss_test.py PELU_EXECUTABLE WORK_DIR

Each case starts its own virtual X server (Xvfb, on a display number the
server picks itself, so parallel tests never meet) and a windowed pelu on
it, whose main.js writes an item to local storage and then draws frames,
with a script error thrown twice a frame (so that a repeat count is always
waiting to be printed).
Once the item is written and the window is up, the case takes the display
away:

- the X server is killed;
- another client destroys pelu's window (XDestroyWindow);
- another client kills pelu's connection, as xkill does (XKillClient);

each must end pelu with status 1 (not a signal, so no crash in the static
destructors that Xlib's own exit would run), the display-lost line last with
the pending repeat count just before it, and the item on disk in a store that
was closed (no write-ahead log left). A
WM_DELETE_WINDOW message, a close from the window manager, must end the run
as an ordinary quit: status 0, no display-lost line.

The X calls of the other client go through libX11 by ctypes
(pelu_xserver.py). Without Xvfb
(package xvfb, installed by tools/setup.sh) the test is skipped, saying so.
"""
import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, last_line, report  # noqa: E402
from pelu_xserver import END, SKIPPED, prepare_game, run_case  # noqa: E402

LOST_LINE = "pelu: the display was lost"

MAIN_JS = r"""
sys.localStorage.setItem("written-before-the-loss", "kept " + 42);
function boom() { throw new Error("thrown every frame"); }
var Thrower = lk.Node.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () { boom(); }
});
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.frames = 0;
        // Two of them: the second error of every frame is a repeat whose
        // count is still to be printed.
        this.addChild(new Thrower());
        this.addChild(new Thrower());
        this.scheduleUpdate();
    },
    update: function () {
        this.frames++;
        // A few frames drawn and shown in the window: the window is up.
        if (this.frames === 5) {
            log("READY");
        }
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""


def stored_item(data_home):
    """The item read back from the store pelu wrote, and whether a write-ahead
    log was left beside it (the store was not closed)."""
    path = os.path.join(data_home, "lark", "jsb.sqlite")
    if not os.path.exists(path):
        return None, False
    left_log = os.path.exists(path + "-wal") and os.path.getsize(path + "-wal") > 0
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
        row = db.execute("SELECT value FROM data WHERE key = ?", ("written-before-the-loss",)).fetchone()
    return (row[0] if row else None), left_log


def kill_server(server, _client, _window, _runner):
    server.kill()


def destroy_window(_server, client, window, _runner):
    client.destroy_window(window)


def kill_client(_server, client, window, _runner):
    client.kill_client(window)


def close_window(_server, client, window, _runner):
    client.close_window(window)


def main():
    prepared = prepare_game(sys.argv, MAIN_JS, "no display to lose")
    if prepared is None:
        return SKIPPED
    pelu, work, game = prepared

    losses = [
        ("server-killed", kill_server, "the X server"),
        ("window-destroyed", destroy_window, "window"),
        ("connection-killed", kill_client, "the X server"),
    ]
    for name, act, reason in losses:
        status, out, case = run_case(pelu, game, work, name, act)
        if out is None:
            continue
        problems = []
        lines = [line for line in out.splitlines() if line.strip()]
        if status is None:
            problems.append(f"pelu did not end within {END} s after the loss")
        elif status != 1:
            problems.append(f"pelu ends with status {status} (a signal when negative), not 1")
        if not last_line(out).startswith(LOST_LINE) or reason not in last_line(out):
            problems.append(f"the last line is not the display-lost line naming {reason!r}")
        if out.count(LOST_LINE) != 1:
            problems.append("the display-lost line is not printed once")
        if len(lines) < 2 or "thrown every frame (repeated" not in lines[-2]:
            problems.append("the pending repeat count of the script error is not printed before the last line")
        if "pthread_mutex_destroy failed" in out:
            problems.append("the script engine was torn down by static destructors")
        value, left_log = stored_item(os.path.join(case, "data"))
        if value != "kept 42":
            problems.append(f"local storage holds {value!r} after the loss")
        if left_log:
            problems.append("local storage was not closed (its write-ahead log is left)")
        check(not problems, f"{name}: " + "; ".join(problems) + "\n" + out[-3000:])

    status, out, case = run_case(pelu, game, work, "closed-by-window-manager", close_window)
    if out is None:
        return report("")
    tail = out[-3000:]
    check(status == 0, f"a close from the window manager ends pelu with status {status}: {tail}")
    check(LOST_LINE not in out, f"a close from the window manager is taken for a lost display: {tail}")
    check("frames drawn" in out, f"a close from the window manager did not end the run as a quit does: {tail}")
    value, left_log = stored_item(os.path.join(case, "data"))
    check(value == "kept 42" and not left_log, f"after a quit local storage holds {value!r} (log left: {left_log})")
    return report("pelu display loss: ok")


if __name__ == "__main__":
    sys.exit(main())
