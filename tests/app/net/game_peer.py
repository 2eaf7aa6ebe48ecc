#!/usr/bin/env python3
"""A game server for the connection tests: one asyncio server on 127.0.0.1.

Prints "PORT <n>" first, then what the mode reports. Every mode serves each
connection it accepts the same way.

    game_peer.py echo                 every byte back as it comes
    game_peer.py echo-bytewise        every byte back in a write of its own
    game_peer.py send THEN CHUNKS...  writes the chunks (hex; an argument may
                                      hold several, comma-separated;
                                      "sleep:MS" pauses), then THEN: stay,
                                      close or reset. An argument "/" starts
                                      the chunks of the next connection.
    game_peer.py record               prints "FRAME <hex>" for each frame
                                      received and "CLOSED" at the end
    game_peer.py never-read           accepts and reads nothing
    game_peer.py flood                writes 1000-byte frames without end
    game_peer.py garbage SEED COUNT   COUNT random frames, some with
                                      impossible lengths, then closes; the
                                      n-th connection (from 0) uses SEED + n
    game_peer.py accept-close         closes every connection at once
"""

import asyncio
import random
import socket
import struct
import sys


def frame(code, payload):
    return struct.pack(">HH", len(payload) + 2, code & 0xFFFF) + payload


async def echo(reader, writer):
    while True:
        data = await reader.read(65536)
        if not data:
            break
        writer.write(data)
        await writer.drain()


async def echo_bytewise(reader, writer):
    writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    while True:
        data = await reader.read(65536)
        if not data:
            break
        for i in range(len(data)):
            writer.write(data[i : i + 1])
            await writer.drain()


def reset(writer):
    sock = writer.get_extra_info("socket")
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    writer.transport.abort()


def make_send(then, arguments):
    connections = [[]]
    for argument in arguments:
        if argument == "/":
            connections.append([])
        else:
            connections[-1].extend(argument.split(","))
    accepted = []

    async def send(reader, writer):
        chunks = connections[len(accepted) % len(connections)]
        accepted.append(writer)
        for chunk in chunks:
            if chunk.startswith("sleep:"):
                await asyncio.sleep(int(chunk[6:]) / 1000)
            elif chunk:
                writer.write(bytes.fromhex(chunk))
                await writer.drain()
        if then == "close":
            writer.close()
        elif then == "reset":
            reset(writer)
        else:
            await reader.read()

    return send


async def record(reader, writer):
    buffered = b""
    while True:
        data = await reader.read(65536)
        if not data:
            break
        buffered += data
        while len(buffered) >= 2:
            size = struct.unpack(">H", buffered[:2])[0] + 2
            if len(buffered) < size:
                break
            print("FRAME " + buffered[:size].hex(), flush=True)
            buffered = buffered[size:]
    print("CLOSED", flush=True)


async def never_read(reader, writer):
    await asyncio.sleep(3600)


async def flood(reader, writer):
    block = frame(7, bytes(996)) * 64
    try:
        while not writer.transport.is_closing():
            writer.write(block)
            await writer.drain()
    except ConnectionError:
        pass


def make_garbage(seed, count):
    accepted = []

    async def garbage(reader, writer):
        generator = random.Random(seed + len(accepted))
        accepted.append(writer)
        for _ in range(count):
            kind = generator.random()
            if kind < 0.8:
                payload = bytes(generator.getrandbits(8) for _ in range(generator.randint(0, 300)))
                data = frame(generator.getrandbits(16), payload)
            elif kind < 0.9:
                data = struct.pack(">H", generator.choice([0, 1, 20479, 65535]))
            else:
                data = bytes(generator.getrandbits(8) for _ in range(generator.randint(1, 40)))
            writer.write(data)
        await writer.drain()
        writer.close()

    return garbage


async def accept_close(reader, writer):
    writer.close()


async def main():
    mode = sys.argv[1]
    handlers = {
        "echo": echo,
        "echo-bytewise": echo_bytewise,
        "record": record,
        "never-read": never_read,
        "flood": flood,
        "accept-close": accept_close,
    }
    if mode == "send":
        handler = make_send(sys.argv[2], sys.argv[3:])
    elif mode == "garbage":
        handler = make_garbage(int(sys.argv[2]), int(sys.argv[3]))
    else:
        handler = handlers[mode]

    async def serve(reader, writer):
        try:
            await handler(reader, writer)
        except (ConnectionError, asyncio.CancelledError):
            pass

    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
