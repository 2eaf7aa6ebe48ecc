#!/usr/bin/env python3
"""pelu in a window that other X clients send bad messages, and a minimised
window told to end: each is an ordinary run or an ordinary end.

Usage: pelu_window_messages_test.py PELU_EXECUTABLE WORK_DIR

Each case runs a windowed pelu on a virtual X server of its own
(pelu_xserver.py). Its main.js puts a text on the clipboard (bridge command
1003), listens for "game_on_hide", and runs a busy scene (every frame spends
a few milliseconds computing). Once it is up, another client:

- asks pelu, the clipboard's owner, for the clipboard on behalf of a window
  that no longer exists;
- sends pelu's window the drag-and-drop messages of a drag (enter with a
  list of types, position, drop) naming a source window that does not exist;

after each, pelu must still be running a second later, say on one line that
it ignored the X error, and end as an ordinary quit (status 0, its frames
counted) when the window manager closes the window. Then the window is
minimised (the focus taken away, the window unmapped) and, once the game has
heard "game_on_hide":

- pelu gets SIGTERM;
- the window manager closes the window;

each must end pelu within a few seconds as an ordinary quit (status 0), with
one line saying why. Without Xvfb the test is skipped, saying so.
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report  # noqa: E402
from pelu_xserver import SKIPPED, prepare_game, run_case  # noqa: E402

# Seconds pelu must stay up after a bad message, and the most a minimised
# pelu may take to end once told to (it took for ever before).
STAYS_UP = 1.0
ENDS_WITHIN = 10

IGNORED_LINE = "Platform: an X protocol error is ignored: BadWindow"
CLOSED_LINE = "the window was closed; the run ends as a quit"
TOLD_LINE = "told to quit (SIGTERM or SIGINT); the run ends as a quit"

MAIN_JS = r"""
var bridge = new JavaScriptObjCBridge();
bridge.callStaticMethod("ZODudovozi", "jsCall:", "1003#@$copied by the game");
lk.Director.getInstance().getEventDispatcher().addCustomEventListener("game_on_hide", function () {
    log("HIDDEN");
});
var Busy = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.frames = 0;
        this.scheduleUpdate();
    },
    update: function () {
        this.frames++;
        var until = Date.now() + 4;
        var sum = 0;
        while (Date.now() < until) {
            sum += Math.sqrt(this.frames + sum % 7);
        }
        if (this.frames === 5) {
            log("READY");
        }
    }
});
lk.Director.getInstance().runWithScene(new Busy());
"""


def still_running(runner):
    time.sleep(STAYS_UP)
    return runner.process.poll() is None


def clipboard_for_gone_window(_server, client, window, runner):
    owner = client.selection_owner()
    check(owner != 0, "clipboard: pelu does not own the clipboard after the game put a text on it")
    if owner:
        client.request_selection(owner, client.gone_window())
    check(still_running(runner), "clipboard: pelu ended after a request for a gone window")
    client.close_window(window)


def drag_from_gone_window(_server, client, window, runner):
    source = client.gone_window()
    version_and_list = (5 << 24) | 1
    client.client_message(window, "XdndEnter", [source, version_and_list, 0, 0, 0])
    client.client_message(window, "XdndPosition", [source, 0, (10 << 16) | 10, 0, client.atom("XdndActionCopy")])
    client.client_message(window, "XdndDrop", [source, 0, 0, 0, 0])
    check(still_running(runner), "drag: pelu ended after drag messages from a gone window")
    client.close_window(window)


def wait_hidden(runner, name):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and runner.process.poll() is None:
        if "HIDDEN" in runner.lines:
            return True
        time.sleep(0.05)
    check(False, f"{name}: the game never heard game_on_hide: {runner.output()[-2000:]}")
    return False


def report_end(runner, name):
    """Says how long pelu took to end once told (within ENDS_WITHIN)."""
    told = time.monotonic()
    while runner.process.poll() is None and time.monotonic() < told + ENDS_WITHIN:
        time.sleep(0.01)
    if runner.process.poll() is not None:
        print(f"{name}: pelu ended {time.monotonic() - told:.2f} s after it was told to")


def minimised_then_sigterm(_server, client, window, runner):
    client.minimise(window)
    if wait_hidden(runner, "minimised-sigterm"):
        runner.process.send_signal(signal.SIGTERM)
        report_end(runner, "minimised-sigterm")


def minimised_then_closed(_server, client, window, runner):
    client.minimise(window)
    if wait_hidden(runner, "minimised-close"):
        client.close_window(window)
        report_end(runner, "minimised-close")


def main():
    prepared = prepare_game(sys.argv, MAIN_JS, "no window to send messages to")
    if prepared is None:
        return SKIPPED
    pelu, work, game = prepared

    for name, act in [("clipboard", clipboard_for_gone_window), ("drag", drag_from_gone_window)]:
        status, out, _case = run_case(pelu, game, work, name, act)
        if out is None:
            continue
        tail = out[-3000:]
        check(status == 0, f"{name}: pelu ends with status {status} (a signal when negative, None: no end): {tail}")
        check(IGNORED_LINE in out, f"{name}: no line says the X error was ignored: {tail}")
        check(CLOSED_LINE in out and "frames drawn" in out, f"{name}: the close did not end the run as a quit: {tail}")

    for name, act, line in [("minimised-sigterm", minimised_then_sigterm, TOLD_LINE),
                            ("minimised-close", minimised_then_closed, CLOSED_LINE)]:
        status, out, _case = run_case(pelu, game, work, name, act, end=ENDS_WITHIN)
        if out is None:
            continue
        tail = out[-3000:]
        check(status == 0, f"{name}: pelu ends with status {status} (a signal when negative, None: not within "
                           f"{ENDS_WITHIN} s): {tail}")
        check(line in out, f"{name}: no line says why the run ends: {tail}")
        check("frames drawn" in out, f"{name}: the run did not end as a quit does: {tail}")
    return report("pelu window messages: ok")


if __name__ == "__main__":
    sys.exit(main())
