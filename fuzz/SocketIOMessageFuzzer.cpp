// The Socket.IO client's reading of what a server sends: handshake replies
// and messages of both generations (parseSocketIOHandshake,
// parseSocketIOMessage). The first byte chooses the reader (handshake,
// 0.9.x message, 1.x message); the rest is the text. Any text is read
// without a report; what is read is well formed (a namespace that starts
// the way the generation names it, a 1.x packet type from '0' to '6'); and
// an event packet built from the text's two halves reads back as its name
// and its argument's JSON string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/network/SocketIOMessage.h"
#include "lark/network/SocketIOPacket.h"

namespace lark {
namespace fuzz {
namespace {

using network::SocketIOMessage;
using network::SocketIOPacket;

// A JSON string as the packet writer makes it: quotation mark, backslash
// and control characters escaped, every other byte as it is.
std::string jsonString(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string json = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\b':
                json += "\\b";
                break;
            case '\f':
                json += "\\f";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    json += "\\u00";
                    json += kHex[byte >> 4];
                    json += kHex[byte & 15];
                } else {
                    json += c;
                }
        }
    }
    return json + "\"";
}

void touchMessage(const SocketIOMessage& message) {
    touch(message.problem.data(), message.problem.size());
    touch(message.endpoint.data(), message.endpoint.size());
    touch(message.eventName.data(), message.eventName.size());
    touch(message.data.data(), message.data.size());
}

void checkRoundTrip(const std::string& text, SocketIOPacket::Version version) {
    const size_t half = text.size() / 2;
    const std::string name = text.substr(0, half);
    const std::string argument = text.substr(half);
    auto packet = SocketIOPacket::makePacket("event", version);
    packet->setEvent(name);
    packet->addArgument(argument);
    const SocketIOMessage message = network::parseSocketIOMessage(packet->encode(), version);
    fuzzCheck(message.valid, "SocketIOMessage", "an encoded event reads back");
    fuzzCheck(message.eventName == name, "SocketIOMessage", "an encoded event keeps its name");
    fuzzCheck(message.data == jsonString(argument), "SocketIOMessage", "an encoded event keeps its argument");
    fuzzCheck(message.endpoint == "/", "SocketIOMessage", "an encoded event is for the default namespace");
}

}  // namespace

void fuzzSocketIOMessage(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t reader = input.byte() % 3;
    const Bytes rest = input.rest();
    const std::string text(rest.begin(), rest.end());

    if (reader == 0) {
        network::SocketIOHandshake handshake;
        std::string problem;
        const bool read = network::parseSocketIOHandshake(text, &handshake, &problem);
        fuzzCheck(read == problem.empty(), "SocketIOMessage", "a refused handshake says why");
        if (read) {
            fuzzCheck(!handshake.sid.empty(), "SocketIOMessage", "a handshake has a sid");
            fuzzCheck(handshake.heartbeat >= 0 && handshake.timeout >= 0, "SocketIOMessage",
                      "handshake intervals are not negative");
        }
        return;
    }

    const auto version = reader == 1 ? SocketIOPacket::Version::V09x : SocketIOPacket::Version::V10x;
    const SocketIOMessage message = network::parseSocketIOMessage(text, version);
    touchMessage(message);
    fuzzCheck(message.valid == message.problem.empty(), "SocketIOMessage", "a refused message says why");
    if (message.valid) {
        fuzzCheck(!message.endpoint.empty(), "SocketIOMessage", "a message names its namespace");
        if (version == SocketIOPacket::Version::V10x && message.control == 4) {
            fuzzCheck(message.packetType >= '0' && message.packetType <= '6', "SocketIOMessage",
                      "a 1.x packet type is a digit from 0 to 6");
            fuzzCheck(message.endpoint[0] == '/', "SocketIOMessage", "a 1.x namespace starts with '/'");
        }
    }
    checkRoundTrip(text, version);
}

}  // namespace fuzz
}  // namespace lark
