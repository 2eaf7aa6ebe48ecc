#!/usr/bin/env python3
"""HTTP peer serving a folder the test fills, on 127.0.0.1 (port 0).

    folder_peer.py ROOT REQUEST_LOG

Prints "PORT <n>" once it listens and appends one line "GET <path>" per
request to REQUEST_LOG (flushed at once, so the test sees every request
made so far). The first path segment chooses how the file ROOT/<rest> is
served; a missing file is a 404 whatever the mode:

  /whole/<rest>      the file with its Content-Length
  /nolength/<rest>   the file without Content-Length; closing ends it
  /truncated/<rest>  declares the whole length, sends the first half, closes
  /cut/<rest>        no Content-Length, the first half, closes (a cut file
                     that looks complete)
  /slow/<rest>       the file in 1 KiB pieces, 20 ms apart
  /silent/<rest>     accepts and never answers
  anything else      404
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

from download_peer import serve

ROOT = os.path.realpath(sys.argv[1])
LOG = sys.argv[2]
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with LOG_LOCK, open(LOG, "a") as log:
            log.write("GET %s\n" % self.path)
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        mode, _, rest = path.lstrip("/").partition("/")
        full = os.path.realpath(os.path.join(ROOT, rest))
        handler = getattr(self, "serve_" + mode, None)
        if handler is None or not full.startswith(ROOT + os.sep) or not os.path.isfile(full):
            self.send_response(404)
            self.send_header("Content-Length", "8")
            self.end_headers()
            self.wfile.write(b"not here")
            return
        with open(full, "rb") as f:
            handler(f.read())

    def head(self, length):
        self.send_response(200)
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
        self.end_headers()

    def serve_whole(self, body):
        self.head(len(body))
        self.wfile.write(body)

    def serve_nolength(self, body):
        self.head(None)
        self.wfile.write(body)
        self.close_connection = True

    def serve_truncated(self, body):
        self.head(len(body))
        self.wfile.write(body[:len(body) // 2])
        self.wfile.flush()
        self.close_connection = True

    def serve_cut(self, body):
        self.head(None)
        self.wfile.write(body[:len(body) // 2])
        self.close_connection = True

    def serve_slow(self, body):
        self.head(len(body))
        try:
            for at in range(0, len(body), 1024):
                self.wfile.write(body[at:at + 1024])
                self.wfile.flush()
                time.sleep(0.02)
        except OSError:
            pass

    def serve_silent(self, _):
        time.sleep(120)
        self.close_connection = True


if __name__ == "__main__":
    serve(Handler)
