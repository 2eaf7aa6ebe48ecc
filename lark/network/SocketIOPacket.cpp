/*
 * Builds the text of one outgoing packet for either protocol generation. makePacket picks the
 * class by version, the caller sets the fields, and encode joins them; the 1.x class changes the
 * result through its separators and its own typeNumber and payloadText, not through encode. An
 * event named hi with argument x for /chat becomes 5::/chat:{"name":"hi","args":["x"]} in 0.9.x
 * and 42/chat,["hi","x"] in 1.x.
 */
#include "lark/network/SocketIOPacket.h"

#include <algorithm>

#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace lark {
namespace network {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Passing the length lets a NUL inside the text be written as an escape instead of ending the
// string.
void writeString(JsonWriter& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

int positionIn(const std::vector<std::string>& list, const std::string& name) {
    const auto found = std::find(list.begin(), list.end(), name);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

}  // namespace

// A name's position is its number in the packet text, so the order matters: event is 5.
SocketIOPacket::SocketIOPacket()
    : _types({"disconnect", "connect", "heartbeat", "message", "json", "event", "ack", "error", "noop"}) {}

SocketIOPacket::~SocketIOPacket() = default;

std::unique_ptr<SocketIOPacket> SocketIOPacket::makePacket(const std::string& type, Version version) {
    std::unique_ptr<SocketIOPacket> packet;
    if (version == Version::V10x) {
        packet.reset(new SocketIOPacketV10x);
    } else {
        packet.reset(new SocketIOPacket);
    }
    packet->setType(type);
    return packet;
}

int SocketIOPacket::typeNumber() const {
    return std::max(positionIn(_types, _type), 0);
}

std::string SocketIOPacket::payloadText() const {
    if (_type == "message") return _args.empty() ? std::string() : _args.front();
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("name");
    writeString(writer, _name);
    writer.Key("args");
    writer.StartArray();
    for (const std::string& argument : _args) writeString(writer, argument);
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string SocketIOPacket::encode() const {
    const std::string idWithAck = _id + (_ack == "data" ? "+" : "");
    std::string text = std::to_string(typeNumber());
    text += _separator;
    if (_type != "ack") text += idWithAck;
    text += _separator;
    const bool carriesEndpoint = _type != "ack" && _type != "heartbeat" && _type != "disconnect";
    if (!_endpoint.empty() && _endpoint != "/" && carriesEndpoint) text += _endpoint + _endpointSeparator;
    text += _separator;
    if (!_args.empty()) {
        if (_type == "ack") text += idWithAck + "+";
        text += payloadText();
    }
    return text;
}

SocketIOPacketV10x::SocketIOPacketV10x()
    : _messageTypes({"connect", "disconnect", "event", "ack", "error", "binarevent", "binaryack"}) {
    _separator = "";
    _endpointSeparator = ",";
    // Added after the nine 0.9.x names, so heartbeat is still found at its earlier place, 2, and a
    // name in neither list gets 9 + 7 = 16.
    for (const char* engineType :
         {"disconnected", "connected", "heartbeat", "pong", "message", "upgrade", "noop"}) {
        _types.push_back(engineType);
    }
}

SocketIOPacketV10x::~SocketIOPacketV10x() = default;

int SocketIOPacketV10x::typeNumber() const {
    // Searched first because names such as connect stand in both lists: connect must give 40, the
    // Engine.IO message type 4 followed by the Socket.IO type 0, and not 1.
    const int message = positionIn(_messageTypes, _type);
    if (message >= 0) return 40 + message;
    const int engine = positionIn(_types, _type);
    return engine >= 0 ? engine : static_cast<int>(_types.size());
}

std::string SocketIOPacketV10x::payloadText() const {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    writeString(writer, _name);
    for (const std::string& argument : _args) writeString(writer, argument);
    writer.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace network
}  // namespace lark
