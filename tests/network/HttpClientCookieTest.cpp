#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lark/network/HttpClient.h"
#include "tests/network/HttpTestSupport.h"
#include "tests/support/FileHelpers.h"

namespace lark {
namespace network {
namespace {

using test::Outcome;

class HttpClientCookieTest : public test::HttpPeerTest {
protected:
    void TearDown() override { HttpClient::getInstance()->setCookieFileName(""); }

    // The Cookie field the peer received, or "" without one.
    std::string cookieSent(const std::string& url) {
        const Outcome outcome = test::fetch(pump, url);
        EXPECT_TRUE(outcome.succeeded) << outcome.error;
        const std::string key = "[\"Cookie\", \"";
        const size_t at = outcome.body.find(key);
        if (at == std::string::npos) return "";
        const size_t start = at + key.size();
        return outcome.body.substr(start, outcome.body.find('"', start) - start);
    }
};

TEST_F(HttpClientCookieTest, CookiesSetByAResponseGoWithLaterRequestsThatMatchTheirPathAndHost) {
    ASSERT_TRUE(test::fetch(pump, peer->url("/set-cookie?shared=1%3B%20Path=/shop")).succeeded);
    EXPECT_EQ("shared=1", cookieSent(peer->url("/shop")));
    EXPECT_EQ("shared=1", cookieSent(peer->url("/shop/cart?x=1")));
    EXPECT_EQ("", cookieSent(peer->url("/shopping")));
    EXPECT_EQ("", cookieSent(peer->url("/")));
    // A cookie of the host 127.0.0.1 is not one of localhost.
    EXPECT_EQ("", cookieSent(peer->url("/shop", "localhost")));
}

TEST_F(HttpClientCookieTest, TheJarIsReadFromItsFileAndWrittenBackWhenAResponseSetsACookie) {
    test::TempDir dir;
    const std::string file = dir.write("cookies.txt",
                                       "# Netscape HTTP Cookie File\n\n"
                                       "127.0.0.1\tFALSE\t/jar-in\tFALSE\t0\tfromfile\tkept\n"
                                       "other.example\tTRUE\t/\tFALSE\t0\telsewhere\tno\n");
    HttpClient* client = HttpClient::getInstance();
    client->setCookieFileName(file);
    EXPECT_EQ(file, client->getCookieFileName());

    EXPECT_EQ("fromfile=kept", cookieSent(peer->url("/jar-in/page")));
    EXPECT_EQ("", cookieSent(peer->url("/jar-other")));

    ASSERT_TRUE(
        test::fetch(pump, peer->url("/set-cookie?jarout=5%3B%20Path=/jar-out%3B%20Max-Age=3600")).succeeded);
    const std::string text = test::readText(file);
    EXPECT_EQ(0u, text.find("# Netscape HTTP Cookie File\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\n127.0.0.1\tFALSE\t/jar-in\tFALSE\t0\tfromfile\tkept\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\nother.example\tTRUE\t/\tFALSE\t0\telsewhere\tno\n")) << text;
    const size_t line = text.find("\n127.0.0.1\tFALSE\t/jar-out\tFALSE\t");
    ASSERT_NE(std::string::npos, line) << text;
    EXPECT_NE(std::string::npos, text.find("\tjarout\t5\n", line)) << text;
}

}  // namespace
}  // namespace network
}  // namespace lark
