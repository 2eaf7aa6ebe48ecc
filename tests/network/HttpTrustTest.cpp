/*
 * Checks which server certificates the HTTPS client accepts, by sending requests to local peers
 * and reading each outcome. The suite makes three self-signed certificates once and starts two TLS
 * peers, one showing "good" and one "wrong"; "other" serves as a client setting alone. A test
 * names a certificate file on the shared HttpClient, then fetches /echo through its own pump. That
 * name outlives a test, so TearDown clears it for the next one.
 */
#include <gtest/gtest.h>

#include <string>

#include "lark/network/HttpClient.h"
#include "tests/network/HttpTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace network {
namespace {

using test::Outcome;

// Self-signed certificates made by openssl for this run: "good" names
// localhost and 127.0.0.1, "other" too (a different key), "wrong" names
// another host.
class HttpTrustTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir("http-trust");
        made = test::makeCertificate(*dir, "good", "DNS:localhost,IP:127.0.0.1") &&
               test::makeCertificate(*dir, "other", "DNS:localhost,IP:127.0.0.1") &&
               test::makeCertificate(*dir, "wrong", "DNS:wrong.invalid");
        // Leaves both peers null, so SetUp must assert `made` before it dereferences them.
        if (!made) return;
        good = new test::HttpPeer({"--tls", *dir / "good.pem", *dir / "good.key"});
        // This changes just the scheme url() writes; the arguments above make the peer itself
        // speak TLS.
        good->setTls(true);
        wrong = new test::HttpPeer({"--tls", *dir / "wrong.pem", *dir / "wrong.key"});
        wrong->setTls(true);
    }
    static void TearDownTestSuite() {
        delete good;
        delete wrong;
        delete dir;
        good = wrong = nullptr;
        dir = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(made) << "openssl could not make the certificates";
        ASSERT_TRUE(good->running() && wrong->running()) << "the HTTPS peers did not start";
    }
    void TearDown() override { HttpClient::getInstance()->setCertificateFileName(""); }

    static test::TempDir* dir;
    static bool made;
    static test::HttpPeer* good;
    static test::HttpPeer* wrong;
    test::MainThreadPump pump;
};

test::TempDir* HttpTrustTest::dir = nullptr;
bool HttpTrustTest::made = false;
test::HttpPeer* HttpTrustTest::good = nullptr;
test::HttpPeer* HttpTrustTest::wrong = nullptr;

TEST_F(HttpTrustTest, ASelfSignedServerIsRefusedByDefault) {
    test::LogCapture logs;
    const Outcome outcome = test::fetch(pump, good->url("/echo"));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(-1, outcome.code);
    EXPECT_TRUE(outcome.body.empty());
    EXPECT_NE(std::string::npos, outcome.error.find("certificate")) << outcome.error;
    EXPECT_TRUE(logs.contains("failed"));
}

TEST_F(HttpTrustTest, TheConfiguredCertificateIsTrustedForItsHostNames) {
    // The resource is the name up to its last '.', with ".der".
    HttpClient::getInstance()->setCertificateFileName(*dir / "good.cer");
    // The getter gives the name back as set, although the file made for this stem is good.der and
    // no good.cer exists.
    EXPECT_EQ(*dir / "good.cer", HttpClient::getInstance()->getCertificateFileName());
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const Outcome outcome = test::fetch(pump, good->url("/echo", host));
        EXPECT_TRUE(outcome.succeeded) << outcome.error;
        EXPECT_EQ(200, outcome.code);
    }
    // The last argument sends through sendOnOwnThread, so the setting is checked on that path too.
    const Outcome own =
        test::sendAndWait(pump, test::makeRequest(HttpRequest::Type::POST, good->url("/echo")), true);
    EXPECT_TRUE(own.succeeded) << own.error;
}

TEST_F(HttpTrustTest, AConnectionTrustedUnderACertificateIsNotReusedWithoutIt) {
    HttpClient::getInstance()->setCertificateFileName(*dir / "good.der");
    EXPECT_TRUE(test::fetch(pump, good->url("/echo")).succeeded);
    // If the first fetch's connection were kept and used again, no new handshake would take place
    // and the second fetch would succeed.
    HttpClient::getInstance()->setCertificateFileName("");
    const Outcome outcome = test::fetch(pump, good->url("/echo"));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(outcome.body.empty());
}

TEST_F(HttpTrustTest, TheCertificateIsTheOnlyAnchorAndHostNamesAreStillVerified) {
    struct Case {
        const char* certificate;
        test::HttpPeer* peer;
        const char* why;
    };
    const Case cases[] = {
        {"other.der", good, "a different certificate"},
        {"wrong.der", wrong, "the trusted certificate names another host"},
        {"good.der", wrong, "the server shows an untrusted certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HttpClient::getInstance()->setCertificateFileName(*dir / c.certificate);
        const Outcome outcome = test::fetch(pump, c.peer->url("/echo"));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(-1, outcome.code);
        EXPECT_TRUE(outcome.body.empty());
    }
}

TEST_F(HttpTrustTest, AMissingCertificateFailsEveryRequestRatherThanTrustingOthers) {
    test::LogCapture logs;
    // Setting the name logs the problem at once, and the request then fails by itself instead of
    // falling back on the default trust.
    HttpClient::getInstance()->setCertificateFileName(*dir / "absent.der");
    EXPECT_TRUE(logs.contains("HttpClient::setCertificateFileName: no certificate"));
    const Outcome outcome = test::fetch(pump, good->url("/echo"));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(std::string::npos, outcome.error.find("cannot be read")) << outcome.error;
}

}  // namespace
}  // namespace network
}  // namespace lark
