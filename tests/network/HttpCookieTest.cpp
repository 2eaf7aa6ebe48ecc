/*
 * Pins down how a cookie jar decides which records it keeps, which URLs they go to, and how they
 * travel through a tab-separated text file. The tests build records with one helper, store them in
 * a fresh jar, then look at the jar, at lookups by URL, or at a second jar that reads back what
 * the first one wrote. Refusals are checked twice: by the returned false and by the captured log,
 * so the capture has to exist before the call that logs. File tests work inside a temporary
 * directory and list it afterwards to show that nothing else was left there.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lark/network/HttpCookie.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace network {
namespace {

// While it lives, no file of the process may grow past `bytes`: a write
// beyond that fails (EFBIG) instead of raising the signal that would end
// the process.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, so there is no moment in which an oversized
    // write could end the process. The handler that was in place is kept for the destructor.
    explicit FileSizeLimit(size_t bytes) : _previousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &_previous);
        rlimit limited = _previous;
        // Only the soft limit is lowered. The hard limit stays as it was, which is what lets an
        // unprivileged process raise the soft one again in the destructor.
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_previous);
        // Comes last, in the reverse order of the constructor: the signal stays ignored until the
        // old limit is back.
        std::signal(SIGXFSZ, _previousHandler);
    }
    // A copy would restore the limit and the handler a second time, possibly while another
    // instance still relies on them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _previous{};
    void (*_previousHandler)(int);
};

// Builds a record from the parts a test cares about. The defaults describe a cookie that may go
// over plain http and, with "0" as its expiry, does not run out: the matching test finds such
// records with the clock at 2000.
CookieRecord record(const std::string& domain, bool tailMatch, const std::string& path,
                    const std::string& name, const std::string& value = "v", bool secure = false,
                    const std::string& expires = "0") {
    CookieRecord cookie;
    cookie.domain = domain;
    cookie.tailMatch = tailMatch;
    cookie.path = path;
    cookie.secure = secure;
    cookie.name = name;
    cookie.value = value;
    cookie.expires = expires;
    return cookie;
}

TEST(HttpCookieTest, DomainsAndPathsMatchByTheCookieRulesNotBySubstring) {
    struct Case {
        CookieRecord cookie;
        const char* url;
        bool matches;
    };
    const Case cases[] = {
        // Domain: equal, or a subdomain of a tail-matching record.
        {record("example.com", true, "/", "a"), "http://example.com/", true},
        {record("example.com", true, "/", "a"), "http://www.Example.COM/x", true},
        {record(".example.com", true, "/", "a"), "http://a.b.example.com/", true},
        {record("example.com", false, "/", "a"), "http://www.example.com/", false},
        {record("example.com", true, "/", "a"), "http://badexample.com/", false},
        {record("example.com", true, "/", "a"), "http://example.com.evil.net/", false},
        {record("example.com", true, "/", "a"), "http://evil.net/example.com/", false},
        {record("example.com", true, "/", "a"), "http://evil.net/?example.com", false},
        {record("0.0.1", true, "/", "a"), "http://127.0.0.1/", false},
        {record("127.0.0.1", true, "/", "a"), "http://127.0.0.1:8080/", true},
        // Path: equal, or continued after a '/'.
        {record("example.com", true, "/app", "a"), "http://example.com/app", true},
        {record("example.com", true, "/app", "a"), "http://example.com/app/page?x=1", true},
        {record("example.com", true, "/app/", "a"), "http://example.com/app/page", true},
        {record("example.com", true, "/app", "a"), "http://example.com/application", false},
        {record("example.com", true, "/app", "a"), "http://example.com/", false},
        {record("example.com", true, "/app", "a"), "http://example.com/x/app", false},
        {record("example.com", true, "", "a"), "http://example.com/any", true},
        // Secure records go to https only; expired ones nowhere.
        {record("example.com", true, "/", "a", "v", true), "http://example.com/", false},
        {record("example.com", true, "/", "a", "v", true), "https://example.com/", true},
        {record("example.com", true, "/", "a", "v", false, "1000"), "http://example.com/", false},
        {record("example.com", true, "/", "a", "v", false, "4000000000"), "http://example.com/", true},
        // Not a URL.
        {record("example.com", true, "/", "a"), "example.com/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " for " + c.cookie.domain + c.cookie.path);
        HttpCookie jar;
        // Fixes the clock so the expiry cases do not depend on the day of the run: 1000 is past,
        // 4000000000 is still to come and also exceeds a signed 32-bit integer.
        jar.setNowForTesting(2000);
        // Has to hold first, since a record refused here would make the cases that expect no match
        // pass for the wrong reason.
        ASSERT_TRUE(jar.storeCookie(c.cookie));
        EXPECT_EQ(c.matches, jar.findCookieForUrl(c.url) != nullptr);
        // The single lookup and the list lookup must agree on every case.
        EXPECT_EQ(c.matches ? 1u : 0u, jar.findCookiesForUrl(c.url).size());
    }
}

TEST(HttpCookieTest, ACookieIsItsNameDomainAndPath) {
    HttpCookie jar;
    jar.storeCookie(record("example.com", true, "/", "a", "1"));
    jar.storeCookie(record("example.com", true, "/", "b", "2"));
    jar.storeCookie(record("example.com", true, "/app", "a", "3"));
    jar.storeCookie(record(".Example.com", true, "/", "a", "4"));
    // Four stores leave three cookies. The last has the name and path of the first, and its domain
    // differs only in the leading dot and in case, so it counts as the same cookie.
    ASSERT_EQ(3u, jar.getCookies().size());
    // The replacement takes over slot 0 instead of moving to the end, and brings its own value and
    // spelling of the domain. Jar order therefore stays that of the first store.
    EXPECT_EQ("4", jar.getCookies()[0].value);
    EXPECT_EQ(".Example.com", jar.getCookies()[0].domain);
    EXPECT_EQ("2", jar.getCookies()[1].value);
    EXPECT_EQ("3", jar.getCookies()[2].value);
    // The first match in jar order; every match on request.
    EXPECT_EQ("4", jar.findCookieForUrl("http://example.com/app/x")->value);
    EXPECT_EQ(3u, jar.findCookiesForUrl("http://example.com/app/x").size());
}

// A tab separates fields and a newline separates records, so either one inside a field would
// change how the line reads back. An empty name or domain is turned down as well, and a refusal
// leaves the jar untouched.
TEST(HttpCookieTest, RecordsTheFileCannotHoldAreRefused) {
    HttpCookie jar;
    test::LogCapture logs;
    EXPECT_FALSE(jar.storeCookie(record("example.com", true, "/", "a", "tab\there")));
    EXPECT_FALSE(jar.storeCookie(record("example.com", true, "/", "a", "line\nbreak")));
    EXPECT_FALSE(jar.storeCookie(record("exa\tmple.com", true, "/", "a")));
    EXPECT_FALSE(jar.storeCookie(record("example.com", true, "/", "")));
    EXPECT_FALSE(jar.storeCookie(record("", true, "/", "a")));
    // It would read back as a comment line.
    EXPECT_FALSE(jar.storeCookie(record("#example.com", true, "/", "a")));
    EXPECT_TRUE(jar.getCookies().empty());
    EXPECT_TRUE(logs.contains("HttpCookie::storeCookie"));
}

TEST(HttpCookieTest, RefusedCookiesAreNamedEscaped) {
    struct Case {
        CookieRecord cookie;
        const char* printed;
    };
    // The expected texts are raw strings, so `\x1b` and `\n` in them are a backslash and letters,
    // not control characters. The two cases reach different refusals, the public suffix one and
    // the one for records the file cannot hold, and both must escape what they quote. Printed raw,
    // the newline in the second domain would start a log line of its own.
    const Case cases[] = {
        {record("co.uk", true, "/", "a\x1b[2J"), R"(cookie "a\x1b[2J" for "co.uk" would go)"},
        {record("example.com\npelu: 3 frames drawn", true, "/", "a"),
         R"(cookie "a" for "example.com\npelu: 3 frames drawn" cannot be kept)"},
    };
    for (const Case& c : cases) {
        HttpCookie jar;
        test::LogCapture logs;
        EXPECT_FALSE(jar.storeCookie(c.cookie));
        EXPECT_TRUE(logs.contains(c.printed)) << logs.last();
        EXPECT_FALSE(logs.holdsRawControlCharacter()) << logs.last();
    }
}

TEST(HttpCookieTest, TailMatchesOnAPublicSuffixAreRefusedWhereverTheyComeFrom) {
    struct Case {
        CookieRecord cookie;
        bool kept;
    };
    // A tail match on a public suffix would send the cookie to unrelated sites under it. The
    // leading dot and the case make no difference, and one label more, as in "example.co.uk", is
    // enough to be kept.
    const Case cases[] = {
        {record(".co.uk", true, "/", "a"), false},
        {record("co.uk", true, "/", "a"), false},
        {record("CO.UK", true, "/", "a"), false},
        {record("com", true, "/", "a"), false},
        // A suffix of the list's private part.
        {record("github.io", true, "/", "a"), false},
        {record("example.co.uk", true, "/", "a"), true},
        {record(".user.github.io", true, "/", "a"), true},
        // Without a tail match the cookie goes to that one host alone.
        {record("co.uk", false, "/", "a"), true},
        {record("127.0.0.1", true, "/", "a"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cookie.domain + (c.cookie.tailMatch ? " tail" : " host"));
        HttpCookie jar;
        test::LogCapture logs;
        EXPECT_EQ(c.kept, jar.storeCookie(c.cookie));
        EXPECT_EQ(c.kept ? 1u : 0u, jar.getCookies().size());
        // The message appears exactly when the record is refused, so a kept cookie must not log
        // it.
        EXPECT_EQ(!c.kept, logs.contains("public suffix")) << logs.last();
    }

    // A file's lines are checked alike.
    test::TempDir dir;
    HttpCookie jar;
    jar.setCookieFileName(dir.write("cookies.txt",
                                    ".co.uk\tTRUE\t/\tFALSE\t0\tsuffix\tleaked\n"
                                    "example.co.uk\tTRUE\t/\tFALSE\t0\tsite\tmine\n"));
    test::LogCapture logs;
    // A refused line does not fail the read: it is logged and skipped, and the lines after it are
    // still taken.
    ASSERT_TRUE(jar.readFile());
    EXPECT_TRUE(logs.contains("\"suffix\" for \".co.uk\"")) << logs.last();
    const auto sent = jar.findCookiesForUrl("http://www.example.co.uk/");
    // Had the ".co.uk" line been kept, it would match this host too and the count would be 2.
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("site", sent[0].name);
    EXPECT_TRUE(jar.findCookiesForUrl("http://other.co.uk/").empty());
}

TEST(HttpCookieTest, AWriteCutShortLeavesThePreviousFileWhole) {
    test::TempDir dir;
    HttpCookie jar;
    jar.setCookieFileName(dir / "cookies.txt");
    jar.storeCookie(record("example.com", true, "/", "old", "1"));
    ASSERT_TRUE(jar.writeCookieFile());
    // The file as first written, with one cookie. It serves both as the size limit below and as
    // the content that must survive.
    const std::string before = test::readText(dir / "cookies.txt");
    jar.storeCookie(record("example.com", true, "/", "old", "2"));
    // The 200 values alone come to 200 * 40 = 8000 bytes, far more than the one-cookie file, so
    // the limited write is bound to hit the limit.
    for (int i = 0; i < 200; ++i) {
        jar.storeCookie(record("example.com", true, "/", "new" + std::to_string(i), std::string(40, 'v')));
    }
    {
        // Files of this process may not grow past the old jar's size: the
        // write stops part-way, as a crash or a full disc would stop it.
        FileSizeLimit limit(before.size());
        test::LogCapture logs;
        EXPECT_FALSE(jar.writeCookieFile());
        EXPECT_TRUE(logs.contains("HttpCookie::writeCookieFile")) << logs.last();
    }
    EXPECT_EQ(before, test::readText(dir / "cookies.txt"));
    // No partly written file may stay beside the old one after the failure.
    EXPECT_EQ(std::vector<std::string>{"cookies.txt"}, test::listDirectory(dir.path()));

    // Once it can be written, the whole new jar replaces the old one.
    ASSERT_TRUE(jar.writeCookieFile());
    HttpCookie reread;
    reread.setCookieFileName(dir / "cookies.txt");
    ASSERT_TRUE(reread.readFile());
    // 200 new cookies plus "old", whose second store replaced the first: 201, not 202.
    EXPECT_EQ(201u, reread.getCookies().size());
    EXPECT_EQ(std::vector<std::string>{"cookies.txt"}, test::listDirectory(dir.path()));
}

TEST(HttpCookieTest, AFileNameHoldingANulIsRefused) {
    test::TempDir dir;
    const std::string kept = dir.write("cookies.txt", "kept");
    HttpCookie jar;
    // The NUL is added as a one-character std::string because a "\0" literal would convert to an
    // empty one. Cut at the NUL, as a C string is, the name would be that of the existing file.
    jar.setCookieFileName(kept + std::string(1, '\0') + ".other");
    jar.storeCookie(record("example.com", true, "/", "a"));
    test::LogCapture logs;
    EXPECT_FALSE(jar.readFile());
    EXPECT_FALSE(jar.writeCookieFile());
    EXPECT_TRUE(logs.contains("NUL")) << logs.last();
    // Shows that the write did not fall through to the shortened name and replace that file.
    EXPECT_EQ("kept", test::readText(kept));
    EXPECT_EQ(std::vector<std::string>{"cookies.txt"}, test::listDirectory(dir.path()));
}

TEST(HttpCookieTest, AnEmptyJarWritesTheHeaderAlone) {
    test::TempDir dir;
    HttpCookie jar;
    jar.setCookieFileName(dir / "cookies.txt");
    ASSERT_TRUE(jar.writeCookieFile());
    // Compares the whole file, blank last line included, so any change to the header text has to
    // be made here as well.
    EXPECT_EQ(
        "# Netscape HTTP Cookie File\n"
        "# https://curl.se/docs/http-cookies.html\n"
        "# This file was generated by lark! Edit at your own risk.\n"
        "# Test lark cookie write.\n"
        "\n",
        test::readText(dir / "cookies.txt"));
}

// The second column carries the tail match and the fourth the secure flag. An empty value still
// leaves its tab at the end of the line, and the bytes of a non-ASCII value come back as they
// were.
TEST(HttpCookieTest, TheFileRoundTripsInTheTabSeparatedLayout) {
    test::TempDir dir;
    HttpCookie jar;
    jar.setCookieFileName(dir / "cookies.txt");
    jar.storeCookie(record(".example.com", true, "/", "session", "abc=def", false, "0"));
    jar.storeCookie(record("api.example.com", false, "/v1", "token", "", true, "1893456000"));
    jar.storeCookie(record("example.org", true, "/", "name", "caf\xc3\xa9"));
    ASSERT_TRUE(jar.writeCookieFile());
    const std::string text = test::readText(dir / "cookies.txt");
    // The leading newline ties the match to the start of a line. It works for the first record
    // too, because the header ends in a blank line.
    EXPECT_NE(std::string::npos, text.find("\n.example.com\tTRUE\t/\tFALSE\t0\tsession\tabc=def\n"));
    EXPECT_NE(std::string::npos, text.find("\napi.example.com\tFALSE\t/v1\tTRUE\t1893456000\ttoken\t\n"));

    HttpCookie reread;
    reread.setCookieFileName(dir / "cookies.txt");
    ASSERT_TRUE(reread.readFile());
    ASSERT_EQ(3u, reread.getCookies().size());
    for (size_t i = 0; i < 3; ++i) {
        // Comparing the formatted lines covers every column the file holds, and the order of the
        // jar with it.
        EXPECT_EQ(HttpCookie::formatLine(jar.getCookies()[i]),
                  HttpCookie::formatLine(reread.getCookies()[i]));
    }
}

TEST(HttpCookieTest, ReadingSkipsWhatIsNoRecordAndKeepsHttpOnlyCookies) {
    test::TempDir dir;
    const std::string path = dir.write("cookies.txt",
                                       "# Netscape HTTP Cookie File\r\n"
                                       "\r\n"
                                       "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\thidden\tyes\r\n"
                                       "example.com\tTRUE\t/\tFALSE\t0\ttoo\tfew\textra\n"
                                       "example.com\tMAYBE\t/\tFALSE\t0\tbad\tflag\n"
                                       "example.com\tfalse\t/\tFALSE\t0\tkept\t\n"
                                       "example.com\tTRUE\t/\tFALSE\t0\tnovalue\n"
                                       "garbage without tabs\n"
                                       "#HttpOnly_#comment\tTRUE\t/\tFALSE\t0\tname\tvalue\n");
    HttpCookie jar;
    jar.setCookieFileName(path);
    test::LogCapture logs;
    ASSERT_TRUE(jar.readFile());
    ASSERT_EQ(3u, jar.getCookies().size());
    EXPECT_EQ(".example.com", jar.getCookies()[0].domain);
    EXPECT_EQ("hidden", jar.getCookies()[0].name);
    // The line ended in CRLF, so this also shows that the carriage return does not end up in the
    // value.
    EXPECT_EQ("yes", jar.getCookies()[0].value);
    EXPECT_EQ("kept", jar.getCookies()[1].name);
    // The flag was written as lower-case "false", so flags are read without regard to case.
    EXPECT_FALSE(jar.getCookies()[1].tailMatch);
    EXPECT_EQ("novalue", jar.getCookies()[2].name);
    EXPECT_EQ("", jar.getCookies()[2].value);
    EXPECT_TRUE(logs.contains("line 4 of"));
    EXPECT_TRUE(logs.contains("line 5 of"));
    EXPECT_TRUE(logs.contains("line 8 of"));
    EXPECT_TRUE(logs.contains("line 9 of"));
}

// Reading a file that does not exist succeeds with no cookies, as on a first run. Writing does not
// create a missing directory: it returns false and logs.
TEST(HttpCookieTest, AMissingFileIsAnEmptyJarAndAnUnwritableOneIsReported) {
    test::TempDir dir;
    HttpCookie jar;
    jar.setCookieFileName(dir / "none.txt");
    EXPECT_TRUE(jar.readFile());
    EXPECT_TRUE(jar.getCookies().empty());
    jar.setCookieFileName(dir / "no-such-dir/cookies.txt");
    test::LogCapture logs;
    EXPECT_FALSE(jar.writeCookieFile());
    EXPECT_TRUE(logs.contains("HttpCookie::writeCookieFile"));
}

}  // namespace
}  // namespace network
}  // namespace lark
