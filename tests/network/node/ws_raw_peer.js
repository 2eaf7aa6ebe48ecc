// A WebSocket peer that writes its frames by hand, for what a well-behaved
// server never sends. The request path chooses the behaviour:
//   /frames      reads the client's frames and prints "FRAME <opcode> <fin> <length>"
//   /oversized   announces a 2^40-byte binary frame and streams zeros
//   /endless     streams continuation fragments of a text message forever
//   /badutf8     sends a text frame that is not UTF-8
//   /pingflood   sends 20000 pings, then the text "after-flood"
//   /nultext     sends the text "\0lead\0mid" (NUL first and inside)
//   /halfway     announces a 100-byte text frame, sends 10 bytes, hangs up
// and, for handshakes that never complete (printing "REQUEST <path>" and
// each request header line as "HEADER <line>"):
//   /silent      reads the request and never answers
//   /hangup      closes the connection without answering
//   /refused     answers "403 Forbidden"
//   /badaccept   answers 101 with a Sec-WebSocket-Accept of another key
// Every stream is bounded: it stops after 64 MiB or when the client goes.
// Prints "PORT <n>" first, then "CLOSED <code or ->" when a connection ends.
'use strict';
// The test may stop reading before the peer stops writing.
process.stdout.on('error', () => {});
const net = require('net');
const crypto = require('crypto');

const kStreamLimit = 64 * 1024 * 1024;

function header(opcode, fin, length) {
  const first = (fin ? 0x80 : 0) | opcode;
  if (length < 126) return Buffer.from([first, length]);
  if (length < 65536) {
    const b = Buffer.alloc(4);
    b[0] = first; b[1] = 126; b.writeUInt16BE(length, 2);
    return b;
  }
  const b = Buffer.alloc(10);
  b[0] = first; b[1] = 127; b.writeBigUInt64BE(BigInt(length), 2);
  return b;
}

function stream(socket, chunk, makeFrame) {
  let sent = 0;
  const pump = () => {
    while (sent < kStreamLimit && !socket.destroyed) {
      sent += chunk.length;
      if (!socket.write(makeFrame(chunk))) {
        socket.once('drain', pump);
        return;
      }
    }
    socket.end();
  };
  pump();
}

function readFrames(socket, buffer) {
  // Client frames are masked; small ones only need the basics here.
  for (;;) {
    if (buffer.length < 2) return buffer;
    const opcode = buffer[0] & 15;
    const fin = buffer[0] >> 7;
    let length = buffer[1] & 127;
    let offset = 2;
    if (length === 126) {
      if (buffer.length < 4) return buffer;
      length = buffer.readUInt16BE(2);
      offset = 4;
    } else if (length === 127) {
      if (buffer.length < 10) return buffer;
      length = Number(buffer.readBigUInt64BE(2));
      offset = 10;
    }
    const total = offset + 4 + length;
    if (buffer.length < total) return buffer;
    const mask = buffer.subarray(offset, offset + 4);
    const payload = Buffer.from(buffer.subarray(offset + 4, total));
    for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
    process.stdout.write(`FRAME ${opcode} ${fin} ${length}\n`);
    if (opcode === 8) {
      const code = payload.length >= 2 ? payload.readUInt16BE(0) : 0;
      process.stdout.write(`CLOSED ${code}\n`);
      socket.end(Buffer.concat([header(8, true, 2), payload.subarray(0, 2)]));
    }
    buffer = buffer.subarray(total);
  }
}

const server = net.createServer((socket) => {
  let request = '';
  let upgraded = false;
  let pending = Buffer.alloc(0);
  socket.on('error', () => {});
  socket.on('close', () => process.stdout.write('GONE\n'));
  socket.on('data', (data) => {
    if (upgraded) {
      pending = readFrames(socket, Buffer.concat([pending, data]));
      return;
    }
    request += data.toString('latin1');
    const end = request.indexOf('\r\n\r\n');
    if (end < 0) return;
    upgraded = true;
    const path = request.split(' ')[1];
    process.stdout.write(`REQUEST ${path}\n`);
    for (const line of request.substring(0, end).split('\r\n').slice(1)) {
      process.stdout.write(`HEADER ${line}\n`);
    }
    if (path === '/silent') return;
    if (path === '/hangup') {
      socket.end();
      return;
    }
    if (path === '/refused') {
      socket.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    if (path === '/badaccept') {
      socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                   'Sec-WebSocket-Accept: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n');
      return;
    }
    const key = /Sec-WebSocket-Key: *(.*)\r\n/i.exec(request)[1].trim();
    const protocol = /Sec-WebSocket-Protocol: *([^,\r]*)/i.exec(request);
    const accept = crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
    socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                 `Sec-WebSocket-Accept: ${accept}\r\n` +
                 (protocol ? `Sec-WebSocket-Protocol: ${protocol[1].trim()}\r\n` : '') + '\r\n');
    if (path === '/oversized') {
      socket.write(header(2, true, 2 ** 40));
      stream(socket, Buffer.alloc(65536), (chunk) => chunk);
    } else if (path === '/endless') {
      socket.write(Buffer.concat([header(1, false, 1), Buffer.from('x')]));
      const body = Buffer.alloc(65536, 0x78);
      stream(socket, body, (chunk) => Buffer.concat([header(0, false, chunk.length), chunk]));
    } else if (path === '/badutf8') {
      const bad = Buffer.from([0x68, 0x69, 0xc3, 0x28, 0xed, 0xa0, 0x80]);
      socket.write(Buffer.concat([header(1, true, bad.length), bad]));
    } else if (path === '/nultext') {
      const text = Buffer.from('\0lead\0mid');
      socket.write(Buffer.concat([header(1, true, text.length), text]));
    } else if (path === '/halfway') {
      socket.write(Buffer.concat([header(1, true, 100), Buffer.alloc(10, 0x61)]));
      socket.end();
    } else if (path === '/pingflood') {
      const frames = [];
      for (let i = 0; i < 20000; i++) frames.push(header(9, true, 4), Buffer.from('ping'));
      frames.push(header(1, true, 11), Buffer.from('after-flood'));
      socket.write(Buffer.concat(frames));
    }
  });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`PORT ${server.address().port}\n`);
});
