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

The X calls of the other client go through libX11 by ctypes. Without Xvfb
(package xvfb, installed by tools/setup.sh) the test is skipped, saying so.
"""
import ctypes
import ctypes.util
import os
import shutil
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, last_line, report, write  # noqa: E402

# ctest's exit status for a skipped test (SKIP_RETURN_CODE in tests/CMakeLists.txt).
SKIPPED = 77
# Seconds: for the server to start, pelu to boot, and pelu to end once the
# display is gone (a sanitizer build boots slowly).
SERVER_START = 20
BOOT = 90
END = 30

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


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class OtherClient:
    """A second client of the display: finds pelu's window and acts on it."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(XEvent)]
        x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKillClient.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window gone between the tree and its name is no reason to exit.
        self._ignore = X_ERROR_HANDLER(lambda display, error: 0)
        x.XSetErrorHandler(self._ignore)
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def find_window(self, title="Lark"):
        """pelu's top-level window, or 0."""
        x, found = self.x, 0
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(self.display, x.XDefaultRootWindow(self.display), ctypes.byref(root),
                            ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            return 0
        for i in range(count.value):
            name = ctypes.c_char_p()
            if x.XFetchName(self.display, children[i], ctypes.byref(name)) and name.value:
                if name.value.decode(errors="replace") == title:
                    found = children[i]
                x.XFree(name)
        if children:
            x.XFree(children)
        return found

    def close_window(self, window):
        """What a window manager sends when the user closes the window."""
        x = self.x
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        x.XSync(self.display, 0)

    def destroy_window(self, window):
        self.x.XDestroyWindow(self.display, window)
        self.x.XSync(self.display, 0)

    def kill_client(self, window):
        self.x.XKillClient(self.display, window)
        self.x.XSync(self.display, 0)

    def close(self):
        self.x.XCloseDisplay(self.display)


def start_server(work):
    """A new Xvfb and its display name (":N"), or (None, None)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten",
                               "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + SERVER_START
    os.set_blocking(read_end, False)
    while time.monotonic() < deadline and not number.endswith(b"\n") and server.poll() is None:
        try:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        except BlockingIOError:
            time.sleep(0.02)
    os.close(read_end)
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        return None, None
    return server, ":" + number.decode().strip()


class Pelu:
    """A windowed pelu whose output is read while it runs."""

    def __init__(self, pelu, game, display, data_home):
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data_home, ALSOFT_DRIVERS="null")
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen([pelu, "--resources", game], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, errors="replace")
        self.lines = []
        self.ready = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))
            if line.strip() == "READY":
                self.ready.set()

    def wait(self, seconds):
        """The exit status, or None when pelu did not end in time (it is killed)."""
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        self.reader.join(timeout=5)
        return status

    def output(self):
        return "\n".join(self.lines)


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


def run_case(pelu, game, work, name, act):
    """Runs pelu on a new server until it is ready, then `act(server, client,
    window)`; pelu's status (None: it did not end in time) and output, and
    the case's folder. None for the status and the output when the case
    never got as far as the act (a failure is recorded)."""
    case = os.path.join(work, name)
    os.makedirs(case)
    server, display = start_server(case)
    if server is None:
        check(False, f"{name}: Xvfb did not start")
        return None, None, case
    client = None
    runner = None
    try:
        client = OtherClient(display)
        runner = Pelu(pelu, game, display, os.path.join(case, "data"))
        deadline = time.monotonic() + BOOT
        while not runner.ready.wait(0.1) and runner.process.poll() is None and time.monotonic() < deadline:
            pass
        window = 0
        while runner.ready.is_set() and window == 0 and time.monotonic() < deadline:
            window = client.find_window()
            time.sleep(0.05 if window == 0 else 0)
        if window == 0:
            runner.wait(0)
            check(False, f"{name}: pelu's window did not come up: {runner.output()[-2000:]}")
            return None, None, case
        act(server, client, window)
        status = runner.wait(END)
        return status, runner.output(), case
    finally:
        if runner is not None and runner.process.poll() is None:
            runner.process.kill()
            runner.process.wait()
        if client is not None and server.poll() is None:
            client.close()
        if server.poll() is None:
            server.terminate()
        server.wait()


def kill_server(server, _client, _window):
    server.kill()


def destroy_window(_server, client, window):
    client.destroy_window(window)


def kill_client(_server, client, window):
    client.kill_client(window)


def close_window(_server, client, window):
    client.close_window(window)


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    if shutil.which("Xvfb") is None:
        print("skipped: no Xvfb (package xvfb, installed by tools/setup.sh), so no display to lose")
        return SKIPPED
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    write(os.path.join(game, "main.js"), MAIN_JS)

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
