/*
 * Turns the text a server sends into SocketIOHandshake and SocketIOMessage values.
 * parseSocketIOHandshake chooses between the JSON open packet and the colon-separated reply by the
 * last character, then applies one sid check to both. parseSocketIOMessage looks at the first
 * character and hands the text to parseLegacy or parseCurrent by version. For events, rapidjson
 * first checks that the text is well formed and gives the decoded name; the arguments are then cut
 * from the original text, so they reach the caller unchanged. Failures travel back as false or an
 * unset valid, with a problem text.
 */
#include "lark/network/SocketIOMessage.h"

#include <cstdlib>

#include "rapidjson/document.h"
#include "rapidjson/error/en.h"

namespace lark {
namespace network {

namespace {

using Version = SocketIOPacket::Version;

constexpr long kLongestInterval = 24L * 60L * 60L;  // seconds

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the start of `text` (0 when there is none),
// held within 0..kLongestInterval * 1000.
long leadingNumber(const std::string& text) {
    long value = 0;
    for (char c : text) {
        if (!isDigit(c)) break;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value is at most 86,400,000 before the next multiplication
        // and cannot overflow even a 32-bit long, however many digits arrive. "60:75" gives 60,
        // and "x" gives 0.
        if (value > kLongestInterval * 1000) return kLongestInterval * 1000;
    }
    return value;
}

// The transport pastes the sid unescaped into the WebSocket URL, as the end of the path or as a
// query value, so characters that would end or split that part are refused, as are spaces, control
// characters and bytes from 0x7F up.
bool usableSid(const std::string& sid) {
    if (sid.empty() || sid.size() > 256) return false;
    for (char c : sid) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '/' || c == '?' || c == '#' || c == '&') return false;
    }
    return true;
}

bool parseOpenPacket(const std::string& reply, SocketIOHandshake* handshake, std::string* problem) {
    const size_t brace = reply.find('{');
    // Parsed iteratively below, so that deeply nested input cannot use up the call stack.
    rapidjson::Document json;
    if (brace == std::string::npos ||
        json.Parse<rapidjson::kParseIterativeFlag>(reply.c_str() + brace, reply.size() - brace)
            .HasParseError() ||
        !json.IsObject()) {
        *problem = "the open packet is not a JSON object";
        return false;
    }
    const auto sid = json.FindMember("sid");
    const auto interval = json.FindMember("pingInterval");
    const auto timeout = json.FindMember("pingTimeout");
    if (sid == json.MemberEnd() || !sid->value.IsString()) {
        *problem = "the open packet has no sid";
        return false;
    }
    if (interval == json.MemberEnd() || !interval->value.IsNumber() || timeout == json.MemberEnd() ||
        !timeout->value.IsNumber()) {
        *problem = "the open packet has no pingInterval or pingTimeout";
        return false;
    }
    const double intervalMs = interval->value.GetDouble();
    const double timeoutMs = timeout->value.GetDouble();
    // Written as a negated range so that a NaN would fail too; it also keeps the casts to int
    // below in range. 25,500 ms becomes 25 s.
    if (!(intervalMs >= 0 && intervalMs <= kLongestInterval * 1000.0) ||
        !(timeoutMs >= 0 && timeoutMs <= kLongestInterval * 1000.0)) {
        *problem = "the open packet's intervals are out of range";
        return false;
    }
    // Copied by length, so a NUL inside the sid is kept and usableSid refuses it.
    handshake->sid.assign(sid->value.GetString(), sid->value.GetStringLength());
    handshake->heartbeat = static_cast<int>(intervalMs) / 1000;
    handshake->timeout = static_cast<int>(timeoutMs) / 1000;
    handshake->version = Version::V10x;
    return true;
}

bool parseLegacyReply(const std::string& reply, SocketIOHandshake* handshake, std::string* problem) {
    const size_t first = reply.find(':');
    if (first == std::string::npos) {
        *problem = "the reply has no fields";
        return false;
    }
    // For "abc:60:75:websocket" the sid is "abc", the heartbeat 60 and the timeout 75; a missing
    // or non-numeric field counts as 0. leadingNumber stops at 86,400,000, so min brings the
    // result down to one day in seconds.
    handshake->sid = reply.substr(0, first);
    const std::string afterSid = reply.substr(first + 1);
    handshake->heartbeat = static_cast<int>(std::min(leadingNumber(afterSid), kLongestInterval));
    const size_t second = afterSid.find(':');
    handshake->timeout =
        second == std::string::npos
            ? 0
            : static_cast<int>(std::min(leadingNumber(afterSid.substr(second + 1)), kLongestInterval));
    handshake->version = Version::V09x;
    return true;
}

// The end of the JSON string token that starts at `open` (a quotation
// mark): the index just past its closing mark, or npos.
size_t endOfString(const std::string& text, size_t open) {
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Skips the escaped character, so the mark in \" does not end the string: "a\"b"
            // starting at 0 gives 6.
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string::npos;
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An event's arguments, a JSON array whose first element is the name: the
// name, and the text of the elements after it as sent.
bool readEventArray(const std::string& text, std::string* name, std::string* arguments,
                    std::string* problem) {
    rapidjson::Document json;
    if (json.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size()).HasParseError() ||
        !json.IsArray() || json.Empty() || !json[0].IsString()) {
        *problem = "the event is not a JSON array starting with its name";
        return false;
    }
    name->assign(json[0].GetString(), json[0].GetStringLength());
    // The text is a valid array: '[', the name's string token, then either
    // ']' or ',' and the other elements up to the last ']'.
    size_t at = 0;
    while (isJsonSpace(text[at])) ++at;
    // The successful parse keeps these steps inside the text. The name's end is searched in the
    // raw text because an escaped name is longer there than its decoded form.
    ++at;  // '['
    while (isJsonSpace(text[at])) ++at;
    at = endOfString(text, at);
    while (at < text.size() && isJsonSpace(text[at])) ++at;
    arguments->clear();
    if (at < text.size() && text[at] == ',') {
        // After a valid array just white space may follow, so the last ']' is the outer one even
        // when an argument holds brackets: ["news", [1,2] ] gives the name news and the arguments
        // [1,2].
        size_t end = text.rfind(']');
        ++at;
        while (at < end && isJsonSpace(text[at])) ++at;
        while (end > at && isJsonSpace(text[end - 1])) --end;
        arguments->assign(text, at, end - at);
    }
    return true;
}

// A 0.9.x event's data: a JSON object with "name" and "args".
bool readLegacyEvent(const std::string& text, std::string* name, std::string* arguments,
                     std::string* problem) {
    rapidjson::Document json;
    if (json.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size()).HasParseError() ||
        !json.IsObject()) {
        *problem = "the event is not a JSON object";
        return false;
    }
    const auto nameMember = json.FindMember("name");
    if (nameMember == json.MemberEnd() || !nameMember->value.IsString()) {
        *problem = "the event has no name";
        return false;
    }
    name->assign(nameMember->value.GetString(), nameMember->value.GetStringLength());
    arguments->clear();
    // A key written with escapes is found by FindMember but not by this raw search; the event is
    // then refused below, because the walk compares raw text too.
    const size_t key = text.find("\"args\"");
    const auto argsMember = json.FindMember("args");
    if (argsMember == json.MemberEnd()) return true;
    if (!argsMember->value.IsArray() || key == std::string::npos) {
        *problem = "the event's args are not an array";
        return false;
    }
    // The args array's text between its brackets, as sent: walk the tokens
    // to the key "args" of the outer object (not a value that reads the
    // same).
    size_t at = 0;
    size_t depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        // Strings are passed over whole, so brackets inside them do not change depth. Depth 1 is
        // the outer object, and the colon tells a key from a value.
        if (c == '"') {
            const size_t end = endOfString(text, at);
            if (end == std::string::npos) break;
            size_t next = end;
            while (next < text.size() && isJsonSpace(text[next])) ++next;
            const bool isKey = next < text.size() && text[next] == ':';
            if (depth == 1 && isKey && text.compare(at, end - at, "\"args\"") == 0) {
                at = next + 1;
                while (at < text.size() && isJsonSpace(text[at])) ++at;
                // `at` is the array's '['; find its matching ']'.
                const size_t open = at;
                // Counts brackets from the array's own '[': in [1,[2]] the level goes 1, 2, 1, 0,
                // and the arguments are 1,[2].
                size_t level = 0;
                for (; at < text.size(); ++at) {
                    if (text[at] == '"') {
                        at = endOfString(text, at) - 1;
                    } else if (text[at] == '[' || text[at] == '{') {
                        ++level;
                    } else if (text[at] == ']' || text[at] == '}') {
                        if (--level == 0) break;
                    }
                }
                arguments->assign(text, open + 1, at - open - 1);
                return true;
            }
            at = end;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        ++at;
    }
    *problem = "the event's args cannot be read";
    return false;
}

SocketIOMessage parseLegacy(const std::string& text) {
    SocketIOMessage message;
    message.control = text[0] - '0';
    std::string rest = text.substr(1);
    // Drops the separator after the type, then the id field. "5:1+:/chat:{...}" leaves
    // "/chat:{...}", which gives the endpoint /chat and the object as data; "2::" leaves nothing,
    // so the endpoint becomes "/".
    for (int field = 0; field < 2; ++field) {
        const size_t colon = rest.find(':');
        if (colon != std::string::npos) rest.erase(0, colon + 1);
    }
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        message.endpoint = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    } else {
        message.endpoint = rest;
    }
    if (message.endpoint.empty()) message.endpoint = "/";
    message.data = rest;
    // On success data is replaced by the arguments. On failure valid stays false, but the endpoint
    // is already set, so the problem can be reported to that namespace's client.
    if (message.control == 5 && !readLegacyEvent(rest, &message.eventName, &message.data, &message.problem)) {
        return message;
    }
    message.valid = true;
    return message;
}

SocketIOMessage parseCurrent(const std::string& text) {
    SocketIOMessage message;
    message.control = text[0] - '0';
    std::string rest = text.substr(1);
    if (message.control != 4) {
        message.data = rest;
        message.valid = true;
        return message;
    }
    if (rest.empty() || rest[0] < '0' || rest[0] > '6') {
        message.problem = "the message has no Socket.IO packet type";
        return message;
    }
    // For "42/chat,7["news",1]" the packet type is '2', the endpoint /chat, the skipped id 7, the
    // event news and the data 1. Without a comma, as in "41/chat", the namespace runs to the end
    // and at equals the size, where substr still returns an empty string.
    message.packetType = rest[0];
    size_t at = 1;
    if (at < rest.size() && rest[at] == '/') {
        const size_t comma = rest.find(',', at);
        const size_t end = comma == std::string::npos ? rest.size() : comma;
        message.endpoint = rest.substr(at, end - at);
        at = comma == std::string::npos ? end : comma + 1;
    }
    if (message.packetType == '2') {
        while (at < rest.size() && isDigit(rest[at])) ++at;  // an acknowledgement id
        if (!readEventArray(rest.substr(at), &message.eventName, &message.data, &message.problem))
            return message;
    } else {
        message.data = rest.substr(at);
    }
    message.valid = true;
    return message;
}

}  // namespace

bool parseSocketIOHandshake(const std::string& reply, SocketIOHandshake* handshake, std::string* problem) {
    // Filled apart from the caller's struct, which stays untouched on failure.
    SocketIOHandshake parsed;
    std::string why;
    const bool read = !reply.empty() && reply.back() == '}' ? parseOpenPacket(reply, &parsed, &why)
                                                            : parseLegacyReply(reply, &parsed, &why);
    if (read && !usableSid(parsed.sid)) why = "the sid is empty or not URL-safe";
    if (!read || !why.empty()) {
        if (problem != nullptr) *problem = why;
        return false;
    }
    *handshake = parsed;
    return true;
}

SocketIOMessage parseSocketIOMessage(const std::string& text, SocketIOPacket::Version version) {
    // Both parsers rely on this: they read text[0] without a test and take its digit as the
    // control number, 0 to 9.
    if (text.empty() || !isDigit(text[0])) {
        SocketIOMessage message;
        message.problem = "the message does not start with a packet type";
        return message;
    }
    return version == SocketIOPacket::Version::V09x ? parseLegacy(text) : parseCurrent(text);
}

}  // namespace network
}  // namespace lark
