"""A virtual X server for pelu's window tests, and a second client of it.

Each case starts its own Xvfb (on a display number the server picks itself,
so parallel tests never meet) and a windowed pelu on it, and acts on pelu's
window through libX11 by ctypes, as a window manager or another program
would.
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import threading
import time

from pelu_checks import check, write

# ctest's exit status for a skipped test (SKIP_RETURN_CODE in tests/CMakeLists.txt).
SKIPPED = 77
# Seconds: for the server to start, pelu to boot, and pelu to end once acted
# on (a sanitizer build boots slowly).
SERVER_START = 20
BOOT = 90
END = 30


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XSelectionRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("xselectionrequest", XSelectionRequestEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
SELECTION_REQUEST = 30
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
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                          ctypes.c_ulong]
        x.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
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

    def atom(self, name):
        return self.x.XInternAtom(self.display, name.encode(), 0)

    def gone_window(self):
        """The id of a window that existed a moment ago and does not now."""
        x = self.x
        window = x.XCreateSimpleWindow(self.display, x.XDefaultRootWindow(self.display), 0, 0, 1, 1, 0, 0, 0)
        x.XDestroyWindow(self.display, window)
        x.XSync(self.display, 0)
        return window

    def selection_owner(self, selection="CLIPBOARD"):
        return self.x.XGetSelectionOwner(self.display, self.atom(selection))

    def request_selection(self, owner, requestor, selection="CLIPBOARD"):
        """A selection request as the server passes it on to the owner."""
        event = XEvent()
        request = event.xselectionrequest
        request.type = SELECTION_REQUEST
        request.owner = owner
        request.requestor = requestor
        request.selection = self.atom(selection)
        request.target = self.atom("UTF8_STRING")
        request.property = self.atom("LARK_TEST_PASTE")
        request.time = 0  # CurrentTime
        self.x.XSendEvent(self.display, owner, 0, 0, ctypes.byref(event))
        self.x.XSync(self.display, 0)

    def client_message(self, window, message_type, data):
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.atom(message_type)
        event.xclient.format = 32
        for i, value in enumerate(data):
            event.xclient.data[i] = value
        self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x.XSync(self.display, 0)

    def minimise(self, window):
        """What a window manager does to minimise a window: the focus goes
        elsewhere and the window is unmapped."""
        self.x.XSetInputFocus(self.display, self.x.XDefaultRootWindow(self.display), 1, 0)  # RevertToPointerRoot
        self.x.XUnmapWindow(self.display, window)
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


def run_case(pelu, game, work, name, act, end=END):
    """Runs pelu on a new server until it is ready (main.js logs "READY"),
    then `act(server, client, window, runner)`; pelu's status (None: it did
    not end within `end` seconds after the act) and output, and the case's
    folder. None for the status and the output when the case never got as
    far as the act (a failure is recorded)."""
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
        act(server, client, window, runner)
        status = runner.wait(end)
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


def prepare_game(argv, main_js, skipped_because):
    """(pelu, work folder, game folder holding main_js) from the test's
    arguments, the work folder emptied; None when there is no Xvfb (a line
    says so, ending with `skipped_because`)."""
    pelu, work = argv[1], argv[2]
    if shutil.which("Xvfb") is None:
        print(f"skipped: no Xvfb (package xvfb, installed by tools/setup.sh), so {skipped_because}")
        return None
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    write(os.path.join(game, "main.js"), main_js)
    return pelu, work, game
