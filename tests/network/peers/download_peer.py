#!/usr/bin/env python3
"""HTTP peer of the downloader tests, on 127.0.0.1 (port 0).

Prints "PORT <n>" once it listens, then one line per notable request:
"RANGE <first>" when a request asks for a byte range, and for /file and
/truncated "ASKED <path and query> range=<first or none> if-range=<value or
none>".

File bodies are a fixed pattern: byte i of version k is (i * 7 + 3 * k) % 251
(version 1 unless the query says "v=<k>").

Query of /file and /truncated: "v=<k>" the version served; "validator=" etag
(ETag "v<k>"), weak (ETag W/"v<k>"), date (Last-Modified, a day per version)
or none (the default); "ignore-if-range=1" honours Range whatever If-Range
says. Any other key (a tag of the test's own) only shows in the ASKED line.

  /file/<n>             n bytes; honours "Range: bytes=<first>-" with 206
                        unless "If-Range" names another version
  /norange/<n>          n bytes, always whole (ignores Range)
  /badrange/<n>         206 whose range starts at 1 whatever was asked
  /slow/<n>             n bytes in 4 KiB pieces, 20 ms apart
  /hold/<ms>            16 bytes after ms milliseconds
  /stats                "<most requests to /hold at once>", then forgets it
  /truncated/<n>        declares n bytes, sends half, closes
  /missing              404 with the body "not here"
  /named/<n>            n bytes with a hostile Content-Disposition name
  /silent               accepts and never answers
  /garbage              a reply that is no HTTP
  /endless-headers      headers without end
  /redirect-loop        redirects to itself
  /redirect/<n>         redirects to /file/<n>
  /redirect-file        redirects to a file:// URL
  /huge                 declares 10**12 bytes, sends a few
"""
import email.utils
import http.server
import sys
import threading
import time
import urllib.parse


def pattern(first, last, version=1):
    return bytes((i * 7 + 3 * version) % 251 for i in range(first, last))


def validator_headers(query):
    version = int(query.get("v", "1"))
    kind = query.get("validator", "none")
    if kind == "etag":
        return [("ETag", '"v%d"' % version)]
    if kind == "weak":
        return [("ETag", 'W/"v%d"' % version)]
    if kind == "date":
        return [("Last-Modified", email.utils.formatdate(1577836800 + version * 86400, usegmt=True))]
    return []


class State:
    lock = threading.Lock()
    holding = 0
    most = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_bytes(self, body, status=200, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def requested_start(self):
        value = self.headers.get("Range")
        if not value or not value.startswith("bytes=") or not value.endswith("-"):
            return None
        print("RANGE " + value[6:-1], flush=True)
        return int(value[6:-1])

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        self.query = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        name = parts[0]
        number = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
        handler = getattr(self, "reply_" + name.replace("-", "_"), None)
        if handler is None:
            self.send_bytes(b"not here", 404)
        else:
            handler(number)

    def version_asked(self):
        """The range start to honour (None: send the whole file) and this
        version's validator headers, after printing the ASKED line."""
        start = self.requested_start()
        if_range = self.headers.get("If-Range")
        print("ASKED %s range=%s if-range=%s" % (self.path, "none" if start is None else start,
                                                 if_range or "none"), flush=True)
        headers = validator_headers(self.query)
        current = [value for _, value in headers if not value.startswith("W/")]
        if if_range is not None and if_range not in current and self.query.get("ignore-if-range") != "1":
            start = None
        return start, headers

    def reply_file(self, size):
        start, headers = self.version_asked()
        version = int(self.query.get("v", "1"))
        if start is None:
            self.send_bytes(pattern(0, size, version), 200, headers)
        elif start >= size:
            self.send_bytes(b"", 416, [("Content-Range", "bytes */%d" % size)] + headers)
        else:
            self.send_bytes(pattern(start, size, version), 206,
                            [("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))] + headers)

    def reply_norange(self, size):
        self.requested_start()
        self.send_bytes(pattern(0, size))

    def reply_badrange(self, size):
        self.requested_start()
        self.send_bytes(pattern(1, size), 206, [("Content-Range", "bytes 1-%d/%d" % (size - 1, size))])

    def reply_slow(self, size):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        body = pattern(0, size)
        try:
            for at in range(0, size, 4096):
                self.wfile.write(body[at:at + 4096])
                self.wfile.flush()
                time.sleep(0.02)
        except OSError:
            pass

    def reply_hold(self, milliseconds):
        with State.lock:
            State.holding += 1
            State.most = max(State.most, State.holding)
        time.sleep(milliseconds / 1000.0)
        with State.lock:
            State.holding -= 1
        self.send_bytes(pattern(0, 16))

    def reply_stats(self, _):
        with State.lock:
            most, State.most = State.most, 0
        self.send_bytes(str(most).encode())

    def reply_truncated(self, size):
        _, headers = self.version_asked()
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(pattern(0, size // 2, int(self.query.get("v", "1"))))
        self.wfile.flush()
        self.close_connection = True

    def reply_missing(self, _):
        self.send_bytes(b"not here", 404)

    def reply_named(self, size):
        self.send_bytes(pattern(0, size), 200,
                        [("Content-Disposition", 'attachment; filename="../../escaped.bin"')])

    def reply_silent(self, _):
        time.sleep(60)

    def reply_garbage(self, _):
        self.wfile.write(b"NONSENSE \x00\xff\r\n\r\n")
        self.close_connection = True

    def reply_endless_headers(self, _):
        self.wfile.write(b"HTTP/1.1 200 OK\r\n")
        try:
            line = b"X-Filler: " + b"a" * 1000 + b"\r\n"
            while True:
                self.wfile.write(line * 64)
        except OSError:
            pass
        self.close_connection = True

    def reply_redirect_loop(self, _):
        self.send_bytes(b"", 302, [("Location", "/redirect-loop")])

    def reply_redirect(self, size):
        self.send_bytes(b"", 302, [("Location", "/file/%d" % size)])

    def reply_redirect_file(self, _):
        self.send_bytes(b"", 302, [("Location", "file:///etc/hostname")])

    def reply_huge(self, _):
        self.send_response(200)
        self.send_header("Content-Length", str(10 ** 12))
        self.end_headers()
        self.wfile.write(b"x" * 100)
        self.wfile.flush()
        time.sleep(5)
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64


def serve(handler):
    """Serves on a free loopback port with the handler class after printing
    the "PORT" line the tests wait for (shared by the other file peers)."""
    server = Server(("127.0.0.1", 0), handler)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


def main():
    serve(Handler)
    sys.exit(0)


if __name__ == "__main__":
    main()
