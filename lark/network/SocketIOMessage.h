// Reading what a Socket.IO server sends: the handshake reply of either
// generation, and each message that arrives over the WebSocket. The texts
// come from the network, so every rule checks its input: a short or
// malformed text gives `valid == false` and a `problem`, never an exception
// or a read outside the text.
#pragma once

#include <string>

#include "lark/network/SocketIOPacket.h"

namespace lark {
namespace network {

struct SocketIOHandshake {
    std::string sid;
    int heartbeat = 0;  // seconds
    int timeout = 0;    // seconds
    SocketIOPacket::Version version = SocketIOPacket::Version::V09x;
};

// A reply ending in '}' is a 1.x Engine.IO open packet (a JSON object with
// "sid", "pingInterval" and "pingTimeout" in milliseconds, possibly after a
// length prefix); any other is a 0.9.x reply "sid:heartbeat:timeout:transports".
// False, with `problem` set, when no usable sid can be read.
bool parseSocketIOHandshake(const std::string& reply, SocketIOHandshake* handshake, std::string* problem);

struct SocketIOMessage {
    bool valid = false;
    std::string problem;
    // 0.9.x: the packet type (0 disconnect ... 8 noop). 1.x: the Engine.IO
    // packet type (2 ping, 3 pong, 4 message, ...).
    int control = 0;
    // 1.x messages (control 4): the Socket.IO packet type, '0' to '6'.
    char packetType = 0;
    // The namespace, "/" for the default one.
    std::string endpoint = "/";
    // Events: the event's name, and `data` the JSON text of its arguments
    // after the name, as sent.
    std::string eventName;
    // 0.9.x: the packet's data. 1.x: what follows the Engine.IO type for
    // pings and pongs, or the Socket.IO packet's data.
    std::string data;
};

SocketIOMessage parseSocketIOMessage(const std::string& text, SocketIOPacket::Version version);

}  // namespace network
}  // namespace lark
