// WebSocket echo peer of the network tests (ws). Echoes every message as it
// came (text as text, binary as binary) and obeys a few text commands:
//   "close:<code>"       closes the connection with that code
//   "fragments:<n>:<k>"  sends one text message of n bytes in k fragments
//   "burst:<n>:<size>"   sends n binary messages of size bytes
// Prints "PORT <n>" first, then "OPEN <protocol>", "CLOSED <code>" lines.
'use strict';
// The test may stop reading before the peer stops writing.
process.stdout.on('error', () => {});
const { WebSocketServer } = require('ws');

const server = new WebSocketServer({ host: '127.0.0.1', port: 0, maxPayload: 64 * 1024 * 1024 });
server.on('listening', () => {
  process.stdout.write(`PORT ${server.address().port}\n`);
});
server.on('connection', (socket, request) => {
  process.stdout.write(`OPEN ${socket.protocol || '-'} ${request.url}\n`);
  socket.on('message', (data, isBinary) => {
    if (!isBinary) {
      const text = data.toString();
      let match;
      if ((match = /^close:(\d+)$/.exec(text))) {
        socket.close(Number(match[1]), 'asked');
        return;
      }
      if ((match = /^fragments:(\d+):(\d+)$/.exec(text))) {
        const total = Number(match[1]);
        const count = Number(match[2]);
        const body = 'f'.repeat(total);
        const step = Math.ceil(total / count);
        for (let offset = 0; offset < total; offset += step) {
          socket.send(body.slice(offset, offset + step), { fin: offset + step >= total, binary: false });
        }
        return;
      }
      if ((match = /^burst:(\d+):(\d+)$/.exec(text))) {
        for (let i = 0; i < Number(match[1]); i++) socket.send(Buffer.alloc(Number(match[2]), i & 255));
        return;
      }
    }
    socket.send(data, { binary: isBinary });
  });
  socket.on('close', (code) => {
    process.stdout.write(`CLOSED ${code}\n`);
  });
});
