// Socket.IO 1.x-generation peer of the network tests: a socket.io 4 server
// that speaks Engine.IO 3 to old clients (allowEIO3). Arguments: the ping
// interval in milliseconds (default 25000).
// On the default namespace and "/chat" it answers these events:
//   "echo"   emits "echo" back with the same arguments
//   "message" emits "message" back with the same argument
//   "news"   emits "news" with a JSON object
//   "ask"    emits "question" asking for an acknowledgement
//   "kick"   disconnects the client from the namespace
//   "drop"   closes the client's whole connection
// Prints "PORT <n>", then "CONNECT <nsp>", "EVENT <nsp> <name> <args as JSON>",
// "PING", "DISCONNECT <nsp> <reason>" lines.
'use strict';
process.stdout.on('error', () => {});
const http = require('http');
const { Server } = require('socket.io');

const pingInterval = Number(process.argv[2] || 25000);
const httpServer = http.createServer();
const io = new Server(httpServer, { allowEIO3: true, pingInterval, pingTimeout: 60000, cors: { origin: '*' } });
const say = (line) => process.stdout.write(line + '\n');

io.engine.on('connection', (connection) => {
  connection.on('packet', (packet) => {
    if (packet.type === 'ping') say('PING');
  });
});

for (const name of ['/', '/chat']) {
  io.of(name).on('connection', (socket) => {
    say(`CONNECT ${name}`);
    socket.onAny((event, ...args) => {
      say(`EVENT ${name} ${event} ${JSON.stringify(args)}`);
      if (event === 'echo') socket.emit('echo', ...args);
      if (event === 'message') socket.emit('message', ...args);
      if (event === 'news') socket.emit('news', { hello: 'world', n: [1, 2] });
      if (event === 'ask') socket.emit('question', 'why?', () => say('ANSWERED'));
      if (event === 'kick') socket.disconnect();
      if (event === 'drop') socket.conn.close();
    });
    socket.on('disconnect', (reason) => say(`DISCONNECT ${name} ${reason}`));
  });
}

httpServer.listen(0, '127.0.0.1', () => say(`PORT ${httpServer.address().port}`));
