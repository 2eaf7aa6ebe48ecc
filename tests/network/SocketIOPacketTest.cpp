// Socket.IO packet texts of both generations, byte for byte, and what the
// reading rules make of the texts servers send.
#include <gtest/gtest.h>

#include <string>

#include "lark/network/SocketIOMessage.h"
#include "lark/network/SocketIOPacket.h"

namespace lark {
namespace network {
namespace {

using Version = SocketIOPacket::Version;

// Endpoint and event name are set even when left out, so an empty text must encode like an absent
// one. Arguments keep the order of the list.
std::string encoded(const std::string& type, Version version, const std::string& endpoint = "",
                    const std::string& name = "", const std::vector<std::string>& args = {}) {
    auto packet = SocketIOPacket::makePacket(type, version);
    packet->setEndpoint(endpoint);
    packet->setEvent(name);
    for (const auto& arg : args) packet->addArgument(arg);
    return packet->encode();
}

// The older form is type:id:endpoint:data, and empty fields keep their colons, so a bare heartbeat
// is "2:::". The newer form has the type digits, then the namespace with a comma unless it is the
// default, then an array starting with the event name: 42/chat,["news","hi"].
TEST(SocketIOPacketTest, TextsOfBothGenerations) {
    EXPECT_EQ(encoded("heartbeat", Version::V09x), "2:::");
    EXPECT_EQ(encoded("heartbeat", Version::V10x), "2");
    EXPECT_EQ(encoded("connect", Version::V09x, "/chat"), "1::/chat:");
    EXPECT_EQ(encoded("connect", Version::V10x, "/chat"), "40/chat,");
    EXPECT_EQ(encoded("event", Version::V09x, "", "news", {"hi"}),
              "5:::{\"name\":\"news\",\"args\":[\"hi\"]}");
    EXPECT_EQ(encoded("event", Version::V10x, "", "news", {"hi"}), "42[\"news\",\"hi\"]");
    EXPECT_EQ(encoded("event", Version::V09x, "/chat", "news", {"hi"}),
              "5::/chat:{\"name\":\"news\",\"args\":[\"hi\"]}");
    EXPECT_EQ(encoded("event", Version::V10x, "/chat", "news", {"hi"}), "42/chat,[\"news\",\"hi\"]");
    // A legacy message carries its argument as plain text, without the quotes an event argument
    // gets.
    EXPECT_EQ(encoded("message", Version::V09x, "", "", {"hello"}), "3:::hello");
    EXPECT_EQ(encoded("message", Version::V09x, "/chat", "", {"hello"}), "3::/chat:hello");
    // The default namespace by name and by the empty text.
    EXPECT_EQ(encoded("connect", Version::V10x, "/"), "40");
    EXPECT_EQ(encoded("event", Version::V10x, "/", "a", {"b"}), "42[\"a\",\"b\"]");
    // Disconnect and heartbeat packets carry no endpoint.
    EXPECT_EQ(encoded("disconnect", Version::V09x, "/chat"), "0:::");
    EXPECT_EQ(encoded("heartbeat", Version::V10x, "/chat"), "2");
}

TEST(SocketIOPacketTest, ArgumentsAreJsonStringsEscapedByTheWriter) {
    EXPECT_EQ(encoded("event", Version::V10x, "", "say", {"a \"quoted\" \\ word"}),
              "42[\"say\",\"a \\\"quoted\\\" \\\\ word\"]");
    // An argument that looks like JSON is still sent as a string, so its quotes are escaped and
    // the receiver gets text, not an object.
    EXPECT_EQ(encoded("event", Version::V10x, "", "obj", {"{\"k\":1}"}), "42[\"obj\",\"{\\\"k\\\":1}\"]");
    EXPECT_EQ(encoded("event", Version::V10x, "", "ctl", {"a\nb\x01"}), "42[\"ctl\",\"a\\nb\\u0001\"]");
    // UTF-8 bytes pass through unescaped. The "t" is no hex digit, so it ends the \xA9 before it.
    EXPECT_EQ(encoded("event", Version::V10x, "", "u", {"\xC3\xA9t\xC3\xA9"}),
              "42[\"u\",\"\xC3\xA9t\xC3\xA9\"]");
    // Numeric-looking arguments stay quoted strings.
    EXPECT_EQ(encoded("event", Version::V09x, "", "two", {"1", "2"}),
              "5:::{\"name\":\"two\",\"args\":[\"1\",\"2\"]}");
}

TEST(SocketIOPacketTest, TypeNumbers) {
    struct Case {
        const char* type;
        Version version;
        int number;
    };
    // Numbers depend on the generation: "connect" is 1 in the older and 40 in the newer, where 4
    // is the Engine.IO message type and 0 the Socket.IO packet type. An unknown name gives 0 in
    // the older, the same as "disconnect", but 16 in the newer.
    const Case cases[] = {
        {"disconnect", Version::V09x, 0}, {"connect", Version::V09x, 1},
        {"heartbeat", Version::V09x, 2},  {"message", Version::V09x, 3},
        {"json", Version::V09x, 4},       {"event", Version::V09x, 5},
        {"ack", Version::V09x, 6},        {"error", Version::V09x, 7},
        {"noop", Version::V09x, 8},       {"unknown", Version::V09x, 0},
        {"connect", Version::V10x, 40},   {"disconnect", Version::V10x, 41},
        {"event", Version::V10x, 42},     {"ack", Version::V10x, 43},
        {"error", Version::V10x, 44},     {"binarevent", Version::V10x, 45},
        {"binaryack", Version::V10x, 46}, {"heartbeat", Version::V10x, 2},
        {"message", Version::V10x, 3},    {"pong", Version::V10x, 12},
        {"upgrade", Version::V10x, 14},   {"noop", Version::V10x, 8},
        {"unknown", Version::V10x, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SocketIOPacket::makePacket(c.type, c.version)->typeNumber(), c.number) << c.type;
    }
}

// An event carries its id in the second field, as "7+". An acknowledgement leaves that field empty
// and puts "7+" before the data instead; its endpoint is left out although it was set.
TEST(SocketIOPacketTest, AcknowledgementFields) {
    auto packet = SocketIOPacket::makePacket("event", Version::V09x);
    packet->setId("7");
    packet->setAck("data");
    packet->setEvent("e");
    packet->addArgument("x");
    EXPECT_EQ(packet->encode(), "5:7+::{\"name\":\"e\",\"args\":[\"x\"]}");
    auto ack = SocketIOPacket::makePacket("ack", Version::V09x);
    ack->setId("7");
    ack->setEndpoint("/chat");
    ack->addArgument("x");
    EXPECT_EQ(ack->encode(), "6:::7+{\"name\":\"\",\"args\":[\"x\"]}");
}

TEST(SocketIOHandshakeTest, RepliesOfBothGenerations) {
    struct Case {
        const char* reply;
        const char* sid;
        // In seconds: the JSON reply gives milliseconds, so its 25000 is expected as 25.
        int heartbeat;
        int timeout;
        Version version;
    };
    // The older reply is sid:heartbeat:timeout:transports, with empty numbers read as 0. The JSON
    // reply follows a prefix and contains colons as well, so colons alone cannot tell the
    // generations apart.
    const Case cases[] = {
        {"abc123:25:60:websocket,xhr-polling", "abc123", 25, 60, Version::V09x},
        {"abc123:::websocket", "abc123", 0, 0, Version::V09x},
        {"97:0{\"sid\":\"Xy-z_1\",\"upgrades\":[\"websocket\"],\"pingInterval\":25000,\"pingTimeout\":60000}",
         "Xy-z_1", 25, 60, Version::V10x},
    };
    for (const Case& c : cases) {
        SocketIOHandshake handshake;
        std::string problem;
        ASSERT_TRUE(parseSocketIOHandshake(c.reply, &handshake, &problem)) << c.reply << ": " << problem;
        EXPECT_EQ(handshake.sid, c.sid) << c.reply;
        EXPECT_EQ(handshake.heartbeat, c.heartbeat) << c.reply;
        EXPECT_EQ(handshake.timeout, c.timeout) << c.reply;
        EXPECT_EQ(handshake.version, c.version) << c.reply;
    }
}

TEST(SocketIOHandshakeTest, UnusableRepliesAreRefused) {
    // The older form fails on a missing, spaced or slashed sid. The JSON form fails on a sid that
    // is empty or not a string, on missing or negative times, and on brackets that do not pair.
    for (const char* reply :
         {"", "nocolons", ":25:60:websocket", "a b:25:60:x", "a/b:25:60:x", "{}", "0{\"sid\":1}",
          "0{\"sid\":\"s\"}", "0{\"sid\":\"s\",\"pingInterval\":-1,\"pingTimeout\":1}",
          "0{\"sid\":\"\",\"pingInterval\":1,\"pingTimeout\":1}", "[1}", "x}"}) {
        SocketIOHandshake handshake;
        std::string problem;
        EXPECT_FALSE(parseSocketIOHandshake(reply, &handshake, &problem)) << reply;
        EXPECT_FALSE(problem.empty()) << reply;
    }
}

TEST(SocketIOMessageTest, LegacyMessages) {
    struct Case {
        const char* text;
        int control;
        const char* endpoint;
        const char* name;
        // For events this is the inside of the args array without its brackets: [{"a":[1]},"b"]
        // gives {"a":[1]},"b".
        const char* data;
    };
    // Data starts after the third colon, so "hello:world" keeps its own. With no third colon, as
    // in "1::/chat", the endpoint's text is expected as data too. Events may list "args" before
    // "name", leave it out, or even be called "args".
    const Case cases[] = {
        {"1::", 1, "/", "", ""},
        {"1::/chat", 1, "/chat", "", "/chat"},
        {"2::", 2, "/", "", ""},
        {"3:::hello:world", 3, "/", "", "hello:world"},
        {"3::/chat:hi", 3, "/chat", "", "hi"},
        {"4:::{\"a\":1}", 4, "/", "", "{\"a\":1}"},
        {"5:::{\"name\":\"news\",\"args\":[\"hi\"]}", 5, "/", "news", "\"hi\""},
        {"5:1+::{\"name\":\"news\",\"args\":[{\"a\":[1]},\"b\"]}", 5, "/", "news", "{\"a\":[1]},\"b\""},
        {"5::/chat:{\"args\":[\"x\"],\"name\":\"later\"}", 5, "/chat", "later", "\"x\""},
        {"5:::{\"name\":\"bare\"}", 5, "/", "bare", ""},
        {"5:::{\"name\":\"args\",\"args\":[\"x\"]}", 5, "/", "args", "\"x\""},
        {"7:::oops", 7, "/", "", "oops"},
        {"0::/chat", 0, "/chat", "", "/chat"},
    };
    for (const Case& c : cases) {
        const SocketIOMessage message = parseSocketIOMessage(c.text, Version::V09x);
        // Ends the test on a refused text, since the fields compared below are meaningful for a
        // valid message.
        ASSERT_TRUE(message.valid) << c.text << ": " << message.problem;
        EXPECT_EQ(message.control, c.control) << c.text;
        EXPECT_EQ(message.endpoint, c.endpoint) << c.text;
        EXPECT_EQ(message.eventName, c.name) << c.text;
        EXPECT_EQ(message.data, c.data) << c.text;
    }
}

TEST(SocketIOMessageTest, CurrentMessages) {
    struct Case {
        const char* text;
        int control;
        // The character after a leading '4', such as '2' for an event. Other messages have none
        // and give the value 0, not the digit '0'.
        char packetType;
        const char* endpoint;
        const char* name;
        const char* data;
    };
    // "4213[...]" reads as 4, 2, id 13, then the array; "42/chat,7[...]" takes the endpoint up to
    // the comma, then id 7. The comma after a namespace may be missing at the end of the text. A
    // comma inside a string does not split the data, and a slash inside the data does not start an
    // endpoint.
    const Case cases[] = {
        {"42[\"news\",\"hi\"]", 4, '2', "/", "news", "\"hi\""},
        {"42[\"news\",{\"hello\":\"world\"}]", 4, '2', "/", "news", "{\"hello\":\"world\"}"},
        {"42[\"news\"]", 4, '2', "/", "news", ""},
        {"42[\"two\",1,[2,3]]", 4, '2', "/", "two", "1,[2,3]"},
        {"42/chat,[\"news\",\"hi\"]", 4, '2', "/chat", "news", "\"hi\""},
        {"4213[\"question\",\"why?\"]", 4, '2', "/", "question", "\"why?\""},
        {"42/chat,7[\"q\",\"a,b\"]", 4, '2', "/chat", "q", "\"a,b\""},
        {"42[\"n\\\"x\",\"v\"]", 4, '2', "/", "n\"x", "\"v\""},
        {"40", 4, '0', "/", "", ""},
        {"40/chat,", 4, '0', "/chat", "", ""},
        {"40/chat", 4, '0', "/chat", "", ""},
        {"41", 4, '1', "/", "", ""},
        {"41/chat,", 4, '1', "/chat", "", ""},
        {"44{\"message\":\"a/b\"}", 4, '4', "/", "", "{\"message\":\"a/b\"}"},
        {"2probe", 2, 0, "/", "", "probe"},
        {"3", 3, 0, "/", "", ""},
        {"6", 6, 0, "/", "", ""},
    };
    for (const Case& c : cases) {
        const SocketIOMessage message = parseSocketIOMessage(c.text, Version::V10x);
        ASSERT_TRUE(message.valid) << c.text << ": " << message.problem;
        EXPECT_EQ(message.control, c.control) << c.text;
        EXPECT_EQ(message.packetType, c.packetType) << c.text;
        EXPECT_EQ(message.endpoint, c.endpoint) << c.text;
        EXPECT_EQ(message.eventName, c.name) << c.text;
        EXPECT_EQ(message.data, c.data) << c.text;
    }
}

TEST(SocketIOMessageTest, ShortAndMalformedTextsAreRefused) {
    // Nesting this deep must be refused with a problem text; a reader that recursed once per
    // bracket without a limit could run out of stack.
    const std::string deep(100000, '[');
    // The last text is built with its length, 18 bytes, because a plain literal would end at the
    // embedded zero byte and test a shorter text.
    const std::vector<std::string> legacy = {"",
                                             "x",
                                             ":",
                                             "5:::",
                                             "5:::{",
                                             "5:::[]",
                                             "5:::{\"name\":7}",
                                             "5:::{\"name\":\"n\",\"args\":{}}",
                                             "5:::" + deep,
                                             std::string("5:::{\"name\":\"a\0b\"}", 18)};
    for (const std::string& text : legacy) {
        const SocketIOMessage message = parseSocketIOMessage(text, Version::V09x);
        // Shortened so that a failure on the deep text does not print all its brackets.
        EXPECT_FALSE(message.valid) << text.substr(0, 40);
        EXPECT_FALSE(message.problem.empty());
    }
    // These stop at successive steps of the reading: no packet type ("4"), one out of range
    // ("49"), no array ("42"), an array without a name ("42[]"), a name that is not a string
    // ("42[1]"), and an array left open.
    const std::vector<std::string> current = {"",    "x",         "4",        "4x",          "42",
                                              "42[", "42[]",      "42[1]",    "42{\"a\":1}", "42/chat,[",
                                              "49",  "42" + deep, "42[\"n\"", "4/"};
    for (const std::string& text : current) {
        const SocketIOMessage message = parseSocketIOMessage(text, Version::V10x);
        EXPECT_FALSE(message.valid) << text.substr(0, 40);
        EXPECT_FALSE(message.problem.empty());
    }
}

}  // namespace
}  // namespace network
}  // namespace lark
