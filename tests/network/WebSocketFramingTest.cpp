// The WebSocket client's plain rules: URL parts, how a message is cut into
// fragments, and which text counts as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "lark/network/WebSocketFraming.h"
#include "lark/network/WebSocketUrl.h"

namespace lark {
namespace network {
namespace {

// Checks the WebSocket client's plain functions with tables of cases and without a socket or a
// director. parseWebSocketUrl is given good URLs, whose parts are compared, and bad ones, where
// its false result is what counts. nextWsFragment is asked for single steps of a message being
// sent, and isValidUtf8 for a verdict on raw bytes. Each check prints its input on failure, so the
// broken row can be found.
TEST(WebSocketUrlTest, PartsOfGoodUrls) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
        bool secure;
    };
    // The port is looked for only before the first slash, so the colons in /a:9000/b and ?at=12:30
    // stay in the path. Without a port the result is 80, for wss too, and a missing path becomes
    // "/". The scheme may be left out.
    const Case cases[] = {
        {"ws://example.org:8080/chat", "example.org", 8080, "/chat", false},
        {"ws://example.org", "example.org", 80, "/", false},
        {"wss://example.org/x", "example.org", 80, "/x", true},
        {"ws://example.org/a:9000/b", "example.org", 80, "/a:9000/b", false},
        {"ws://example.org/?at=12:30", "example.org", 80, "/?at=12:30", false},
        {"127.0.0.1:3000/socket.io/1/websocket/abc", "127.0.0.1", 3000, "/socket.io/1/websocket/abc", false},
        {"ws://h:1", "h", 1, "/", false},
        {"ws://h:65535/", "h", 65535, "/", false},
    };
    for (const Case& c : cases) {
        WebSocketUrl parsed;
        ASSERT_TRUE(parseWebSocketUrl(c.url, &parsed)) << c.url;
        EXPECT_EQ(parsed.host, c.host) << c.url;
        EXPECT_EQ(parsed.port, c.port) << c.url;
        EXPECT_EQ(parsed.path, c.path) << c.url;
        EXPECT_EQ(parsed.secure, c.secure) << c.url;
    }
}

TEST(WebSocketUrlTest, UrlsWithoutAHostOrWithABadPortAreRefused) {
    // Valid ports run from 1 to 65535, so 0 and 65536 lie just outside. "8o" ends in a letter, and
    // a colon with nothing after it is refused instead of giving the default port.
    for (const char* url : {"", "ws://", "ws:///x", "ws://:80", "ws://h:0/", "ws://h:65536", "ws://h:-1/",
                            "ws://h:8o/", "ws://h:/", "ws://h:123456/"}) {
        WebSocketUrl parsed;
        EXPECT_FALSE(parseWebSocketUrl(url, &parsed)) << url;
    }
}

TEST(WebSocketUrlTest, UrlsHoldingAControlCharacterAreRefused) {
    // The strings with a NUL carry their length, or they would end at it: 8 + 1 + 5 = 14 for the
    // first and 6 + 1 + 6 = 13 for the second. 0x1f and 0x7f are the edges of the refused ranges.
    const std::string urls[] = {
        "ws://h/p\r\nX-Injected: 1",
        "ws://h/p\n",
        "ws://h\r/p",
        std::string("ws://h/p\0/../q", 14),
        std::string("ws://h\0.evil/", 13),
        "ws://h/\t",
        "ws://h/\x01",
        "ws://h/\x1f",
        "ws://h/\x7f",
    };
    for (const std::string& url : urls) {
        WebSocketUrl parsed;
        EXPECT_FALSE(parseWebSocketUrl(url, &parsed)) << url;
    }
    // Bytes above DEL are no control characters (UTF-8 in a path).
    WebSocketUrl parsed;
    // Where char is signed these bytes are negative, so a plain "less than 0x20" comparison would
    // refuse them by mistake.
    EXPECT_TRUE(parseWebSocketUrl("ws://h/caf\xc3\xa9", &parsed));
}

TEST(WebSocketFramingTest, FragmentsAndTheirFlags) {
    struct Case {
        bool binary;
        size_t total;
        size_t written;
        size_t size;
        int flags;
        bool last;
    };
    // In the flags 0x40 means that more follows, and the low bits give the kind: 0 text, 1 binary,
    // 2 continuation. 200000 bytes make three fragments of 65536, which is 196608, and a last one
    // of 3392. Its middle fragments are 0x40 + 2 = 0x42.
    const Case cases[] = {
        {false, 70000, 0, 65536, 0x40, false},  // text, more to come
        {false, 70000, 65536, 4464, 2, true},   // final continuation
        {true, 200000, 0, 65536, 0x41, false},  // binary, more to come
        {true, 200000, 65536, 65536, 0x42, false},
        {true, 200000, 196608, 3392, 2, true},
        {false, 65536, 0, 65536, 0, true},  // exactly one fragment
        {true, 65537, 0, 65536, 0x41, false},
        {true, 65537, 65536, 1, 2, true},
        {false, 0, 0, 0, 0, true},  // an empty message is one frame
        {true, 0, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        const WsFragment fragment = nextWsFragment(c.binary, c.total, c.written, 65536);
        EXPECT_EQ(fragment.size, c.size) << c.total << " at " << c.written;
        EXPECT_EQ(fragment.flags, c.flags) << c.total << " at " << c.written;
        EXPECT_EQ(fragment.last, c.last) << c.total << " at " << c.written;
    }
}

TEST(WebSocketFramingTest, Utf8Validity) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The rows sit at the borders of the rules: F4 8F BF BF is the last code point and F4 90 80 80
    // the first value beyond it. A NUL is valid text, so that row gives its length, and the check
    // is passed data and size.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9t\xC3\xA9", true},         // été
        {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
        {"\xF0\x9F\x98\x80", true},          // U+1F600
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {std::string("a\0b", 3), true},
        {"\xC3", false},              // cut off
        {"\xC3\x28", false},          // bad continuation
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"\x80", false},
        {"\xFF", false},
        {"ok\xE2\x82", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text.data(), c.text.size()), c.valid) << c.text;
}

}  // namespace
}  // namespace network
}  // namespace lark
