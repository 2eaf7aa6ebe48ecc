// A hand-written Socket.IO peer: the 0.9.x protocol, or raw 1.x packets
// that no socket.io server would send. Arguments: the generation ("0.9" or
// "1.x"), the heartbeat in seconds (default 25), and optionally the whole
// handshake reply to send instead of the generation's own (for bad
// handshakes; "HTTP500" answers with status 500, "SILENT" never answers,
// "TWO-LENGTHS" sends the generation's own reply under two Content-Length
// fields, 3 and its true length;
// "UPGRADE-SILENT" sends the generation's own reply, then prints
// "UPGRADE <path>" for the WebSocket request and never answers it).
// Over the WebSocket (any path under /socket.io/1/websocket/) it greets with
// "1::" (0.9) or "40" (1.x), prints "WS <path>" and "RECV <text>" lines, and
// answers: connect packets for "/chat"; "echo" events and messages by
// sending them back; a "kick" event by disconnecting the namespace; a
// "malformed" event by sending malformed packets, then the event "after";
// a "probe" event (1.x) by a ping carrying "probe"; 1.x pings with pongs.
'use strict';
process.stdout.on('error', () => {});
const http = require('http');
const { WebSocketServer } = require('ws');

const generation = process.argv[2] || '0.9';
const heartbeat = Number(process.argv[3] || 25);
const silentUpgrade = process.argv[4] === 'UPGRADE-SILENT';
const twoLengths = process.argv[4] === 'TWO-LENGTHS';
const customReply = silentUpgrade || twoLengths ? undefined : process.argv[4];
const say = (line) => process.stdout.write(line + '\n');
const deep = '['.repeat(100000);

const malformed09 = ['', 'x', '5:::', '5:::{', '5:::[]', '5:::{"args":[1]}', '5:::{"name":7}',
  '5:::{"name":"n","args":{}}', '5:::' + deep, ':', '5', 'é::', '5:::{"name":"n","args":[1,2' ];
const malformed1x = ['', 'x', '4', '4x', '42', '42[', '42[]', '42[1]', '42{"a":1}', '4/', '42/chat,[', '49',
  '42' + deep, '42["n"', '4\u0000'];

const server = http.createServer((request, response) => {
  say(`GET ${request.url}`);
  if (customReply === 'SILENT') return;
  if (customReply === 'HTTP500') {
    response.writeHead(500);
    response.end('no');
    return;
  }
  const body = customReply !== undefined ? customReply
    : generation === '0.9' ? `legacysid:${heartbeat}:60:websocket,xhr-polling`
    : (() => {
      const open = '0' + JSON.stringify({ sid: 'rawsid', upgrades: [], pingInterval: heartbeat * 1000, pingTimeout: 60000 });
      return `${open.length}:${open}`;
    })();
  if (twoLengths) response.setHeader('Content-Length', ['3', String(Buffer.byteLength(body))]);
  response.writeHead(200, { 'Content-Type': 'text/plain' });
  response.end(body);
});

const sockets = new WebSocketServer({ noServer: true });
server.on('upgrade', (request, socket, head) => {
  if (silentUpgrade) {
    say(`UPGRADE ${request.url}`);
    socket.on('error', () => {});
    return;
  }
  if (!request.url.startsWith('/socket.io/1/websocket/')) {
    socket.destroy();
    return;
  }
  sockets.handleUpgrade(request, socket, head, (ws) => {
    say(`WS ${request.url}`);
    ws.send(generation === '0.9' ? '1::' : '40');
    ws.on('message', (data) => {
      const text = data.toString();
      say(`RECV ${text}`);
      if (generation === '0.9') answer09(ws, text); else answer1x(ws, text);
    });
    ws.on('close', () => say('WSCLOSED'));
  });
});

function answer09(ws, text) {
  let match;
  if ((match = /^1::(\/[^:]*):$/.exec(text))) {
    ws.send(`1::${match[1]}`);
  } else if ((match = /^5::([^:]*):(.*)$/.exec(text))) {
    const event = JSON.parse(match[2]);
    if (event.name === 'echo') ws.send(text);
    if (event.name === 'kick') ws.send(`0::${match[1]}`);
    if (event.name === 'malformed') {
      for (const packet of malformed09) ws.send(packet);
      ws.send('5:::{"name":"after","args":["ok"]}');
    }
  } else if (/^3::[^:]*:/.test(text)) {
    ws.send(text);
  }
}

function answer1x(ws, text) {
  if (text === '2') {
    ws.send('3');
    return;
  }
  const match = /^42(\/[^,]*,)?\["([^"]*)"/.exec(text);
  if (!match) return;
  const name = match[2];
  if (name === 'malformed') {
    for (const packet of malformed1x) ws.send(packet);
    ws.send('42["after","ok"]');
  }
  if (name === 'probe') ws.send('2probe');
}

server.listen(0, '127.0.0.1', () => say(`PORT ${server.address().port}`));
