#!/usr/bin/env python3
"""HTTP peer of the network tests: a ThreadingHTTPServer on 127.0.0.1.

Prints "PORT <n>" once it listens. With --tls CERT KEY it speaks HTTPS.
Routes (any method):
  /small              the two bytes "ok"
  /echo...            JSON: method, path, headers [[name, value]...], body (latin-1)
  /status/<code>      that status, body "status <code>"
  /bare               a status line and no header field at all, then the body
  /redirect/<n>       302 down to /redirect/0, which answers like /echo
  /loop               302 to itself, for ever
  /redirect-to?<url>  302 to the URL
  /chunked            a chunked body in three pieces, with a trailer field
  /no-length          a body without Content-Length, ended by closing
  /slow               the body in ten pieces 100 ms apart
  /trickle            declares 100000 bytes, sends 2 every 400 ms (for at
                      most a minute, or until the client goes)
  /truncated          Content-Length 1000, 10 bytes, then closes
  /longer             Content-Length 5, 20 bytes sent
  /two-lengths        Content-Length 3 and Content-Length 10, 10 bytes sent
  /same-lengths       Content-Length 10 twice, 10 bytes sent
  /garbage            a line that is no status line
  /endless-headers    header fields until the client gives up
  /endless-body       a chunked body until the client gives up
  /silent             reads the request and never answers
  /set-cookie?<c>&<c> one Set-Cookie field per query part (URL-encoded)
  /<anything else>    like /echo (paths for cookie tests)
"""
import json
import socket
import ssl
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        # The head and the body go out as separate writes: without this,
        # each small reply waits for the client's delayed acknowledgement.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def reply(self, code, payload, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def echo(self, received):
        answer = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.raw_items()],
            "body": received.decode("latin-1"),
        }
        self.reply(200, json.dumps(answer).encode(), [("Content-Type", "application/json")])

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = True

    def handle_any(self):
        received = self.body()
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, url.query
        if path == "/small":
            self.reply(200, b"ok")
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            # These codes carry no body.
            bodyless = code < 200 or code in (204, 304)
            self.reply(code, b"" if bodyless else ("status %d" % code).encode())
        elif path == "/bare":
            self.raw(b"HTTP/1.0 200 OK\r\n\r\nbare body")
        elif path.startswith("/redirect/"):
            left = int(path[len("/redirect/"):])
            if left == 0:
                self.echo(received)
            else:
                self.reply(302, b"moving", [("Location", "/redirect/%d" % (left - 1))])
        elif path == "/loop":
            self.reply(302, b"again", [("Location", "/loop")])
        elif path == "/redirect-to":
            self.reply(302, b"away", [("Location", urllib.parse.unquote(query))])
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Trailer", "X-Trailer")
            self.end_headers()
            for piece in (b"first,", b"second,", b"third"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\nX-Trailer: late\r\n\r\n")
        elif path == "/no-length":
            self.raw(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + b"x" * 5000)
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            for i in range(10):
                self.wfile.write(b"%d" % i)
                self.wfile.flush()
                time.sleep(0.1)
        elif path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            try:
                for _ in range(150):
                    self.wfile.write(b"..")
                    self.wfile.flush()
                    time.sleep(0.4)
            except OSError:
                pass
            self.close_connection = True
        elif path == "/truncated":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789")
        elif path == "/longer":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n" + b"abcdefghijklmnopqrst")
        elif path == "/two-lengths":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 10\r\n\r\n0123456789")
        elif path == "/same-lengths":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 10\r\n\r\n0123456789")
        elif path == "/garbage":
            self.raw(b"GARBAGE IN RETURN\r\n\r\n")
        elif path == "/endless-headers":
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\n")
                for i in range(2000000):
                    self.wfile.write(b"X-Endless-%d: %s\r\n" % (i, b"v" * 40))
            except OSError:
                pass
            self.close_connection = True
        elif path == "/endless-body":
            try:
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                piece = b"z" * 65536
                for _ in range(100000):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            except OSError:
                pass
            self.close_connection = True
        elif path == "/silent":
            time.sleep(30)
            self.close_connection = True
        elif path == "/set-cookie":
            cookies = [urllib.parse.unquote(part) for part in query.split("&") if part]
            self.reply(200, b"cookies set", [("Set-Cookie", c) for c in cookies])
        else:
            self.echo(received)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up mid-reply are what several routes are for.
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) >= 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
