/*
 * Checks a parser that takes response header lines one at a time, line ends included, and keeps
 * the fields of the latest response. A status line starts a new head and a blank line ends it.
 * Lines go in through one helper, and the tests then compare the collected fields or the reason
 * for a refusal. Some refusals come with the line that breaks a rule, others only with the blank
 * line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/network/HttpResponseHeaderParser.h"

namespace lark {
namespace network {
namespace {

// Stops at the first line the parser refuses, so later ones never reach it. True means that every
// line was accepted.
bool feed(HttpResponseHeaderParser& parser, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!parser.addLine(line.data(), line.size())) return false;
    }
    return true;
}

TEST(HttpResponseHeaderParserTest, KeepsTheFieldsOfTheLatestResponse) {
    HttpResponseHeaderParser parser(1024);
    ASSERT_TRUE(feed(parser, {"HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                              "Content-Type:  text/plain \r\n", "set-cookie: a=1\r\n", "Set-Cookie: b=2\r\n",
                              "X-Folded: one\r\n", "\t two\r\n", "no colon here\r\n", ": nameless\r\n",
                              "\r\n", "X-Trailer: late\r\n"}));
    // "Location" went with the 302 when the second status line came. Repeated names join with ", "
    // under the first spelling, and a folded line continues its field after a single space. The
    // two malformed lines and the one after the blank line are dropped without a refusal.
    const HttpHeaderFields expected = {
        {"Content-Type", "text/plain"},
        {"set-cookie", "a=1, b=2"},
        {"X-Folded", "one two"},
    };
    EXPECT_EQ(expected, parser.fields());
}

TEST(HttpResponseHeaderParserTest, RefusesAHeadPastItsCap) {
    HttpResponseHeaderParser parser(64);
    EXPECT_TRUE(feed(parser, {"HTTP/1.1 200 OK\r\n", "A: 0123456789\r\n", "B: 0123456789\r\n"}));
    // The cap covers the head as a whole: 17 + 15 + 15 = 47 bytes are in, and these 36 make 83,
    // over 64, though the line alone would fit.
    EXPECT_FALSE(feed(parser, {"C: 0123456789012345678901234567890\r\n"}));
    EXPECT_EQ(HttpResponseHeaderParser::Refusal::HEAD_TOO_LONG, parser.refusal());
    // Each response has a cap of its own.
    EXPECT_TRUE(feed(parser, {"HTTP/1.1 200 OK\r\n", "C: 0123456789\r\n"}));
    // The new status line also dropped A and B, leaving C alone.
    EXPECT_EQ(1u, parser.fields().size());
}

TEST(HttpResponseHeaderParserTest, RefusesAHeadWhoseContentLengthsDiffer) {
    struct Case {
        std::vector<std::string> fields;
        bool refused;
    };
    // Names match in any case, and a list in one line counts like repeated lines. Values are
    // compared without surrounding spaces, so "10, 10" agrees with "10 ". "X-Content-Length" is a
    // different field, and its 3 does not count.
    const Case cases[] = {
        {{"Content-Length: 3\r\n", "Content-Length: 10\r\n"}, true},
        {{"Content-Length: 3, 10\r\n"}, true},
        {{"content-length: 10\r\n", "X-Between: 1\r\n", "CONTENT-LENGTH: 3\r\n"}, true},
        {{"Content-Length: 10\r\n", "Content-Length: 10\r\n"}, false},
        {{"Content-Length: 10, 10\r\n", "Content-Length:10 \r\n"}, false},
        {{"Content-Length: 10\r\n"}, false},
        {{"X-Content-Length: 3\r\n", "Content-Length: 10\r\n"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.front() + (c.fields.size() > 1 ? c.fields[1] : std::string()));
        HttpResponseHeaderParser parser(1024);
        ASSERT_TRUE(feed(parser, {"HTTP/1.1 200 OK\r\n"}));
        // The fields alone are taken; the head's end decides.
        ASSERT_TRUE(feed(parser, c.fields));
        // The blank line goes in by itself, so a false here can only come from the check at the
        // end of the head.
        EXPECT_EQ(!c.refused, feed(parser, {"\r\n"}));
        EXPECT_EQ(c.refused ? HttpResponseHeaderParser::Refusal::CONFLICTING_CONTENT_LENGTH
                            : HttpResponseHeaderParser::Refusal::NONE,
                  parser.refusal());
    }
}

TEST(HttpResponseHeaderParserTest, EachResponseIsCheckedOnItsOwn) {
    // An interim answer's length does not conflict with the final one's.
    HttpResponseHeaderParser parser(1024);
    // Were lengths carried over from one head to the next, 3 and 10 would clash at the second
    // blank line.
    EXPECT_TRUE(feed(parser, {"HTTP/1.1 302 Found\r\n", "Content-Length: 3\r\n", "\r\n",
                              "HTTP/1.1 200 OK\r\n", "Content-Length: 10\r\n", "\r\n"}));
    EXPECT_EQ(HttpResponseHeaderParser::Refusal::NONE, parser.refusal());
}

}  // namespace
}  // namespace network
}  // namespace lark
