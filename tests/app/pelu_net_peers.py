"""Peers on 127.0.0.1 for pelu tests of a game's network objects, each
started by the test and bounded in time:

- HttpPeer (Python): /echo answers "ok", /package.zip a small update
  package, /image.png a 2x2 PNG, /version.manifest a version file naming
  version 1.0, /slow answers after a second, /hang holds the request until
  the client goes (at most a minute), /garbage answers a status line
  followed by a header that never ends (until the client goes).
- GamePeer (Python): a game server that accepts and holds each connection
  until the client goes (at most a minute), sending nothing.
- NodePeer: one of the Node peers of tests/network/node (the WebSocket echo
  peer, the Socket.IO peer), which tools/install-node-peers.sh installed.

Also pelu_threads(pid) and pelu_resident_kb(pid), read from /proc.
"""
import io
import os
import socket
import struct
import subprocess
import threading
import time
import zipfile
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

NODE_PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network", "node")
HOLD_SECONDS = 60


def tiny_png():
    """A 2x2 opaque red PNG."""
    raw = b"".join(b"\x00" + b"\xff\x00\x00\xff" * 2 for _ in range(2))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def small_package():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("data/a.txt", "a" * 1000)
        archive.writestr("b.txt", "b")
    return buffer.getvalue()


VERSION_MANIFEST = b'{"version": "1.0", "packageUrl": "http://127.0.0.1/", "groupVersions": {}}'


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = HOLD_SECONDS

    def log_message(self, *args):
        pass

    def answer(self, payload, content_type="text/plain"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def hold(self):
        try:
            self.connection.settimeout(HOLD_SECONDS)
            self.connection.recv(1)
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        path = self.path.partition("?")[0]
        if path == "/echo":
            self.answer(b"ok")
        elif path == "/package.zip":
            self.answer(self.server.package, "application/zip")
        elif path == "/image.png":
            self.answer(self.server.png, "image/png")
        elif path == "/version.manifest":
            self.answer(VERSION_MANIFEST, "application/json")
        elif path == "/slow":
            time.sleep(1)
            self.answer(b"slow")
        elif path == "/hang":
            self.hold()
        elif path == "/garbage":
            # A header that never ends, at the client's pace.
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Long: ")
                deadline = time.monotonic() + HOLD_SECONDS
                while time.monotonic() < deadline:
                    self.wfile.write(b"x" * 4096)
            except OSError:
                pass
            self.close_connection = True
        else:
            self.send_error(404)


class HttpPeer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), _Handler)
        self.package = small_package()
        self.png = tiny_png()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def port(self):
        return self.server_address[1]

    def handle_error(self, request, client_address):
        # Clients that go mid-request (a cancelled request, a restart, a
        # header the client gave up on) are what these peers are for.
        pass

    def stop(self):
        self.shutdown()
        self.server_close()


class GamePeer:
    """Accepts game-server connections and holds each until the client goes."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(256)
        self.port = self.listener.getsockname()[1]
        self.running = True
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while self.running:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._hold, args=(connection,), daemon=True).start()

    def _hold(self, connection):
        with connection:
            try:
                connection.settimeout(HOLD_SECONDS)
                while connection.recv(65536):
                    pass
            except OSError:
                pass

    def stop(self):
        self.running = False
        self.listener.close()


class NodePeer:
    """A Node peer of tests/network/node; None as port when it did not start."""

    def __init__(self, script, *args):
        self.port = None
        try:
            self.process = subprocess.Popen(["node", script, *args], cwd=NODE_PEERS, stdout=subprocess.PIPE,
                                            stderr=subprocess.STDOUT, text=True)
        except OSError:
            self.process = None
            return
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.startswith("PORT "):
                self.port = int(line.split()[1])
                break
        # Its further lines are read and dropped, so that it never blocks.
        threading.Thread(target=lambda: [None for _ in self.process.stdout], daemon=True).start()

    def stop(self):
        if self.process is not None:
            self.process.kill()
            self.process.wait()


def _status_field(pid, name):
    try:
        with open(f"/proc/{pid}/status", encoding="utf-8") as status:
            for line in status:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def pelu_threads(pid):
    """pelu's thread count, or None once it is gone."""
    return _status_field(pid, "Threads")


def pelu_resident_kb(pid):
    """pelu's resident set in kB, or None once it is gone."""
    return _status_field(pid, "VmRSS")


class NetPeers:
    """The four peers of a network game, started together; `ok` is false
    (and `why` says so) when the Node peers did not start. A context
    manager that stops them all."""

    def __init__(self):
        self.http = HttpPeer()
        self.game_server = GamePeer()
        self.ws = NodePeer("ws_echo_peer.js")
        self.sio = NodePeer("sio_peer.js")
        self.ok = self.ws.port is not None and self.sio.port is not None
        self.why = "" if self.ok else "the Node peers did not start (run tools/install-node-peers.sh)"

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        for peer in (self.ws, self.sio):
            peer.stop()
        self.game_server.stop()
        self.http.stop()

    def game_script(self, template_path, **values):
        """The game script at template_path with the peers' ports and the
        given values written in for @NAME@."""
        with open(template_path, encoding="utf-8") as f:
            text = f.read()
        ports = {"HTTP_PORT": self.http.port, "WS_PORT": self.ws.port, "SIO_PORT": self.sio.port,
                 "GAME_PORT": self.game_server.port}
        for key, value in {**ports, **values}.items():
            text = text.replace(f"@{key}@", str(value))
        return text
