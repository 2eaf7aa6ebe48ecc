#!/usr/bin/env python3
"""pelu talking to a game server the way a game does: a message that lost a
field is never sent in part, and a connection the server closed reads
closed.

Usage: pelu_game_server_test.py PELU_EXECUTABLE WORK_DIR

A peer on 127.0.0.1 records every byte each connection brings and closes a
connection once it has received a frame of code 99. A main.js run by pelu
sends, on a jsb.SocketManager and on the jsb.MessageManager, a message of
writeInt(7), then one of writeInt(7), a text of 70,000 bytes (too long for
its 16-bit count) and writeInt(9), then one of writeInt(9), then the code 99.
Checks: the broken message is refused by send (false, one log line naming its
code) and nothing of it reaches the peer, whose record of each connection is
exactly the other frames, byte for byte; after the server closed, the
SocketManager's status 3 arrives with getReadyState 3, which it still reads
frames later while send answers false, and the MessageManager's isConnect is
false. The game ends the run itself (bounded: 30 s of its own, 120 s here).
"""
import os
import shutil
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, run, write  # noqa: E402

BYE = 99

MAIN_JS = r"""
var PORT = %(port)d;
var LONG_TEXT = "x".repeat(70000);
var started = Date.now();
var frame = 0;

// The three messages and the farewell, on either connection: codes
// base + 1, base + 2 (the broken one) and base + 3, then 99.
function sendAll(tag, connection, base) {
    var before = connection.getMessageOut(base + 1);
    before.writeInt(7);
    log(tag + " SEND BEFORE " + connection.send(before));
    var broken = connection.getMessageOut(base + 2);
    broken.writeInt(7);
    log(tag + " WRITE LONG " + broken.writeString(LONG_TEXT));
    broken.writeInt(9);
    log(tag + " SEND BROKEN " + connection.send(broken));
    var after = connection.getMessageOut(base + 3);
    after.writeInt(9);
    log(tag + " SEND AFTER " + connection.send(after));
    log(tag + " SEND BYE " + connection.send(connection.getMessageOut(99)));
}

var sm = jsb.SocketManager.createSocketManager();
var smClosedAt = -1, smClosedTime = 0, smDone = false;
sm.setCallback(function (manager, status) {
    log("SM STATUS " + status + " STATE " + manager.getReadyState());
    if (status === 1) sendAll("SM", sm, 0);
    if (status === 3) { smClosedAt = frame; smClosedTime = Date.now(); }
}, function (manager, message) {});
sm.create("127.0.0.1", PORT);

var mm = jsb.MessageManager.createManager();
var mmSentAt = -1, mmDone = false;
mm.setCallback(function (manager, result) {
    log("MM CONNECT " + result);
    if (result === 1) { sendAll("MM", mm, 10); mmSentAt = Date.now(); }
});
mm.create("127.0.0.1", PORT);

var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        frame++;
        // A few frames and half a second after the server closed.
        if (!smDone && smClosedAt >= 0 && frame >= smClosedAt + 5 && Date.now() - smClosedTime >= 500) {
            smDone = true;
            var late = sm.getMessageOut(4);
            late.writeInt(1);
            log("SM LATER STATE " + sm.getReadyState() + " SEND " + sm.send(late));
        }
        if (!mmDone && mmSentAt >= 0 && !mm.isConnect()) {
            mmDone = true;
            log("MM LATER CONNECTED " + mm.isConnect());
        }
        var timedOut = Date.now() - started > 30000;
        if ((smDone && mmDone) || timedOut) {
            log(timedOut ? "GAME TIMED OUT" : "GAME DONE");
            this.unscheduleUpdate();
            lk.Director.getInstance().end();
        }
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""


def frame(code, payload=b""):
    return struct.pack(">HH", len(payload) + 2, code & 0xFFFF) + payload


class RecordingPeer:
    """Accepts connections on 127.0.0.1 and keeps every byte each brings;
    closes a connection after a whole frame of code BYE has arrived."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.records = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            record = bytearray()
            with self.lock:
                self.records.append(record)
            threading.Thread(target=self.serve, args=(connection, record), daemon=True).start()

    def serve(self, connection, record):
        connection.settimeout(60)
        with connection:
            while not self.saw_bye(record):
                try:
                    data = connection.recv(65536)
                except OSError:
                    return
                if not data:
                    return
                with self.lock:
                    record.extend(data)

    def saw_bye(self, record):
        """Whether the frames laid end to end in the record reach one of code
        BYE (a record that does not frame stops the reading there)."""
        at = 0
        with self.lock:
            data = bytes(record)
        while at + 4 <= len(data):
            size = struct.unpack(">H", data[at : at + 2])[0] + 2
            if at + size > len(data):
                return False
            if struct.unpack(">H", data[at + 2 : at + 4])[0] == BYE:
                return True
            at += size
        return False

    def close(self):
        self.server.close()

    def record_starting_with(self, code):
        with self.lock:
            for record in self.records:
                if len(record) >= 4 and struct.unpack(">H", record[2:4])[0] == code:
                    return bytes(record)
        return None


def check_connection(out, peer, tag, base):
    for line in (f"{tag} SEND BEFORE true", f"{tag} WRITE LONG false", f"{tag} SEND BROKEN false",
                 f"{tag} SEND AFTER true", f"{tag} SEND BYE true"):
        check(line in out.splitlines(), f"{tag}: no line {line!r}")
    refusals = [line for line in out.splitlines() if "could not be written; not sent" in line]
    named = [line for line in refusals if f"message {base + 2} " in line]
    check(len(named) == 1, f"{tag}: the broken message is not refused on one line naming its code: {refusals}")
    want = frame(base + 1, struct.pack(">i", 7)) + frame(base + 3, struct.pack(">i", 9)) + frame(BYE)
    got = peer.record_starting_with(base + 1)
    check(got == want, f"{tag}: the peer received {got.hex() if got else None}, not {want.hex()}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    peer = RecordingPeer()
    try:
        game = os.path.join(work, "game")
        write(os.path.join(game, "main.js"), MAIN_JS % {"port": peer.port})
        status, out = run(pelu, "--headless", "--resources", game, "--frames", "0", "--fail-on-script-error")
    finally:
        peer.close()
    check(status == 0, f"pelu exits {status}: {out[-1500:]}")
    check("GAME DONE" in out, f"the game did not finish its checks: {out[-1500:]}")
    check_connection(out, peer, "SM", 0)
    check_connection(out, peer, "MM", 10)
    lines = out.splitlines()
    check("SM STATUS 1 STATE 1" in lines, f"the socket manager did not open: {out[-1500:]}")
    check("SM STATUS 3 STATE 3" in lines, "the server's close does not read closed when its status 3 arrives")
    closes = [line for line in lines if line.startswith("SM STATUS 3")]
    check(len(closes) == 1, f"status 3 came {len(closes)} times")
    check("SM LATER STATE 3 SEND false" in lines,
          f"frames after the server closed: {[line for line in lines if line.startswith('SM LATER')]}")
    check("MM CONNECT 1" in lines and "MM LATER CONNECTED false" in lines,
          f"the message manager: {[line for line in lines if line.startswith('MM ')]}")
    return report("pelu against a recording game server: ok")


if __name__ == "__main__":
    sys.exit(main())
