"""The voice tests' HTTP peer on 127.0.0.1.

POST /upload records each raw body and its headers in the folder given as
argv[1] (upload-<n>.body, upload-<n>.headers) and answers with the status
and reply the query asks for; POST /silent never answers. GET serves
/file/<name> from the folder, and the hostile replies: /404, /truncated
(declares more than it sends), /nolength (no Content-Length, ends at
close), /slow (a byte every few milliseconds), /silent, /huge (declares
1 GiB), /empty, /text. Prints "PORT <n>" once it listens.
"""
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = sys.argv[1]
REPLIES = {
    "ok": b"ok",
    "tricky": b'say "hi"\r\nsecond line\n\\ end',
    "invalid": b"bad \xff\xfe utf-8",
    "utf8": "好".encode("utf-8"),
}
lock = threading.Lock()
uploads = [0]


class VoicePeer(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, length=None, close=False):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        if close:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if close:
            self.close_connection = True

    def do_POST(self):
        url = urllib.parse.urlparse(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if url.path == "/silent":
            time.sleep(30)
            return
        with lock:
            uploads[0] += 1
            name = os.path.join(FOLDER, "upload-%d" % uploads[0])
        with open(name + ".headers", "w") as out:
            for key in ("Content-Type", "Content-Length"):
                out.write("%s: %s\n" % (key, self.headers.get(key)))
        with open(name + ".body", "wb") as out:
            out.write(body)
        query = urllib.parse.parse_qs(url.query)
        status = int(query.get("status", ["200"])[0])
        self.reply(status, REPLIES[query.get("reply", ["ok"])[0]])

    def do_GET(self):
        path = self.path
        if path.startswith("/file/"):
            with open(os.path.join(FOLDER, path[len("/file/"):]), "rb") as source:
                self.reply(200, source.read())
        elif path == "/404":
            self.reply(404, b"not found")
        elif path == "/truncated":
            self.reply(200, b"#!AMR\n" + b"\x3c" * 100, length=1000, close=True)
        elif path == "/nolength":
            with open(os.path.join(FOLDER, "m.amr"), "rb") as source:
                data = source.read()
            self.protocol_version = "HTTP/1.0"
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True
        elif path == "/slow":
            with open(os.path.join(FOLDER, "m.amr"), "rb") as source:
                data = source.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for start in range(0, len(data), 64):
                self.wfile.write(data[start:start + 64])
                self.wfile.flush()
                time.sleep(0.01)
        elif path == "/silent":
            time.sleep(30)
        elif path == "/huge":
            self.reply(200, b"#!AMR\n", length=1 << 30, close=True)
        elif path == "/empty":
            self.reply(200, b"")
        elif path == "/text":
            self.reply(200, b"<html>not a voice file</html>")
        else:
            self.reply(404, b"")


server = ThreadingHTTPServer(("127.0.0.1", 0), VoicePeer)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
