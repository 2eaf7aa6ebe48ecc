#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/network/HttpResponseHeaderParser.h"

namespace lark {
namespace network {
namespace {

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
    EXPECT_FALSE(feed(parser, {"C: 0123456789012345678901234567890\r\n"}));
    // Each response has a cap of its own.
    EXPECT_TRUE(feed(parser, {"HTTP/1.1 200 OK\r\n", "C: 0123456789\r\n"}));
    EXPECT_EQ(1u, parser.fields().size());
}

}  // namespace
}  // namespace network
}  // namespace lark
