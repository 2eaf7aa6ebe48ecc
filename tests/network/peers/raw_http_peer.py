#!/usr/bin/env python3
"""Raw-socket HTTP peer: replies written byte by byte, for what a proper
server never sends. A thread per connection on 127.0.0.1; the request path
chooses the reply:

  /mixed-case     200 with the field "X-Mixed-Case: Value One" and "X-Twice" twice
  /nul-body       200 whose 7-byte body holds NUL bytes ("ab\\0cd\\0e")
  /one-token      the status line "HTTP/1.1" alone
  /garbage        "no status line at all" and a body
  /thousands      200 with 3000 header fields X-Field-<n>
  /late?<ms>      a plain 200 "late" after <ms> milliseconds
  /silent         reads the request and never answers (10 s at most)
  /hangup         closes the connection without a byte

Prints "PORT <n>" once it listens.
"""
import socket
import sys
import threading
import time
import urllib.parse


def head(lines, body):
    text = "\r\n".join(lines) + "\r\n"
    text += "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body)
    return text.encode("latin-1") + body


def reply_for(path, query):
    if path == "/mixed-case":
        return head(["HTTP/1.1 200 OK", "X-Mixed-Case: Value One", "X-Twice: a", "X-Twice: b"], b"ok")
    if path == "/nul-body":
        return head(["HTTP/1.1 200 OK", "Content-Type: application/octet-stream"], b"ab\0cd\0e")
    if path == "/one-token":
        return b"HTTP/1.1\r\n\r\n"
    if path == "/garbage":
        return b"no status line at all\r\n\r\nbody"
    if path == "/thousands":
        return head(["HTTP/1.1 200 OK"] + ["X-Field-%d: %d" % (n, n) for n in range(3000)], b"many")
    if path == "/late":
        time.sleep(int(query or "1000") / 1000.0)
        return head(["HTTP/1.1 200 OK"], b"late")
    if path == "/silent":
        time.sleep(10)
        return b""
    return b""


def serve(connection):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            piece = connection.recv(4096)
            if not piece:
                return
            request += piece
        target = request.split(b" ", 2)[1].decode("latin-1")
        url = urllib.parse.urlsplit(target)
        data = reply_for(url.path, url.query)
        if data:
            connection.sendall(data)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    print("PORT %d" % server.getsockname()[1], flush=True)
    while True:
        connection, _ = server.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
