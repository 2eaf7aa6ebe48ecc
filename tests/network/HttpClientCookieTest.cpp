/*
 * Runs the process-wide HttpClient against a local peer and checks which cookies go out with a
 * request, and how the jar file is read and rewritten. The peer echoes the header fields it
 * received, so cookieSent makes one request and cuts the Cookie value out of the reply. A jar is a
 * tab-separated text file set through setCookieFileName before the requests that depend on it. The
 * client outlives a single test, so its cookie file is reset at the end of each one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lark/network/HttpClient.h"
#include "tests/network/HttpTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace network {
namespace {

using test::Outcome;

class HttpClientCookieTest : public test::HttpPeerTest {
protected:
    // The client is shared by the whole process, so a jar set in one test would otherwise still
    // apply in the next.
    void TearDown() override { HttpClient::getInstance()->setCookieFileName(""); }

    // The Cookie field the peer received, or "" without one.
    std::string cookieSent(const std::string& url) {
        const Outcome outcome = test::fetch(pump, url);
        EXPECT_TRUE(outcome.succeeded) << outcome.error;
        // The key is 12 characters long: found at 100, it puts the value at 112, and shared=1 then
        // ends before the quote at 120. A value holding a quote would be cut short there.
        const std::string key = "[\"Cookie\", \"";
        const size_t at = outcome.body.find(key);
        if (at == std::string::npos) return "";
        const size_t start = at + key.size();
        return outcome.body.substr(start, outcome.body.find('"', start) - start);
    }
};

TEST_F(HttpClientCookieTest, CookiesSetByAResponseGoWithLaterRequestsThatMatchTheirPathAndHost) {
    // %3B%20 is an encoded semicolon and space, so the query carries the whole cookie: shared=1;
    // Path=/shop.
    ASSERT_TRUE(test::fetch(pump, peer->url("/set-cookie?shared=1%3B%20Path=/shop")).succeeded);
    EXPECT_EQ("shared=1", cookieSent(peer->url("/shop")));
    EXPECT_EQ("shared=1", cookieSent(peer->url("/shop/cart?x=1")));
    // A bare prefix is not a path match: after /shop the next character must be a slash, and here
    // it is a p.
    EXPECT_EQ("", cookieSent(peer->url("/shopping")));
    EXPECT_EQ("", cookieSent(peer->url("/")));
    // A cookie of the host 127.0.0.1 is not one of localhost.
    EXPECT_EQ("", cookieSent(peer->url("/shop", "localhost")));
}

TEST_F(HttpClientCookieTest, TheJarIsReadFromItsFileAndWrittenBackWhenAResponseSetsACookie) {
    test::TempDir dir;
    // The columns are domain, subdomain flag, path, secure flag, expiry, name and value; expiry 0
    // marks a session cookie. The second record belongs to a host that is not contacted, to show
    // that it survives the rewrite.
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
    // The leading line break in the pattern demands that the record start its line, with nothing
    // put before the domain.
    EXPECT_NE(std::string::npos, text.find("\n127.0.0.1\tFALSE\t/jar-in\tFALSE\t0\tfromfile\tkept\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\nother.example\tTRUE\t/\tFALSE\t0\telsewhere\tno\n")) << text;
    // Max-Age makes the expiry depend on the clock, so the record is matched up to that column,
    // and the name and value are then looked for from there on.
    const size_t line = text.find("\n127.0.0.1\tFALSE\t/jar-out\tFALSE\t");
    ASSERT_NE(std::string::npos, line) << text;
    EXPECT_NE(std::string::npos, text.find("\tjarout\t5\n", line)) << text;
}

// Sends the process's plain-HTTP requests through the peer, which answers
// them as a proxy would (its routes read the path of an absolute URL): any
// host name reaches it without a name server.
class PeerAsProxy {
public:
    // Both spellings of the exemption list are cleared too, as an inherited entry could send a
    // request past the peer.
    explicit PeerAsProxy(int port) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The flag keeps a variable that was unset apart from one set to nothing, and the
            // value is copied before unsetenv can invalidate the pointer.
            _saved.emplace_back(value != nullptr, value != nullptr ? value : "");
            ::unsetenv(name);
        }
        ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    }
    ~PeerAsProxy() {
        for (size_t i = 0; i < _saved.size(); ++i) {
            if (_saved[i].first) {
                ::setenv(kNames[i], _saved[i].second.c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    // A copy would put the environment back a second time.
    PeerAsProxy(const PeerAsProxy&) = delete;
    PeerAsProxy& operator=(const PeerAsProxy&) = delete;

private:
    // _saved is filled in this order and restored by the same index. libcurl reads the proxy for
    // plain HTTP from the lower-case name alone.
    static constexpr const char* kNames[] = {"http_proxy", "no_proxy", "NO_PROXY"};
    std::vector<std::pair<bool, std::string>> _saved;
};

TEST_F(HttpClientCookieTest, AFileCookieForAPublicSuffixReachesNoSiteUnderIt) {
    test::TempDir dir;
    const std::string file = dir.write("cookies.txt",
                                       "# Netscape HTTP Cookie File\n\n"
                                       ".co.uk\tTRUE\t/\tFALSE\t0\tsuffix\tleaked\n"
                                       "example.co.uk\tTRUE\t/\tFALSE\t0\tsite\tmine\n");
    test::LogCapture logs;
    HttpClient::getInstance()->setCookieFileName(file);
    // No request has been made yet, so the log line must come from setting the file name.
    EXPECT_TRUE(logs.contains("public suffix")) << logs.last();

    PeerAsProxy proxy(peer->port());
    EXPECT_EQ("site=mine", cookieSent("http://www.example.co.uk/jar"));
    EXPECT_EQ("", cookieSent("http://other.co.uk/jar"));
}

TEST_F(HttpClientCookieTest, AFileCookieWhoseValueHoldsASemicolonStaysOneCookie) {
    test::TempDir dir;
    // Read like a Set-Cookie header, this value would end at the semicolon and leave a with b=c as
    // an attribute.
    const std::string file = dir.write("cookies.txt", "127.0.0.1\tFALSE\t/semi\tFALSE\t0\tpair\ta;b=c\n");
    HttpClient::getInstance()->setCookieFileName(file);
    EXPECT_EQ("pair=a;b=c", cookieSent(peer->url("/semi/page")));

    // The jar written back after a response that sets a cookie holds it as
    // the one record it was, beside the new one.
    ASSERT_TRUE(test::fetch(pump, peer->url("/set-cookie?other=1%3B%20Path=/semi")).succeeded);
    HttpCookie reread;
    reread.setCookieFileName(file);
    ASSERT_TRUE(reread.readFile());
    // Counting catches a record written twice as well as one lost; a cookie named b would mean the
    // value was split.
    int pairs = 0;
    for (const CookieRecord& record : reread.getCookies()) {
        EXPECT_NE("b", record.name);
        if (record.name != "pair") continue;
        ++pairs;
        EXPECT_EQ("a;b=c", record.value);
    }
    EXPECT_EQ(1, pairs);
    EXPECT_NE(std::string::npos, test::readText(file).find("\tother\t1\n"));
}

}  // namespace
}  // namespace network
}  // namespace lark
