// The HTTP client's cookie jar: cookie records kept in insertion order,
// read from and written to a cookie file in the tab-separated layout
// (domain, tail match, path, secure, expiry, name, value per line).
//
// A record is one cookie, identified by its name, domain and path: storing
// a cookie replaces the record with the same three and keeps every other.
// Matching a URL follows the cookie rules of RFC 6265: the host equals the
// domain or, for a tail-matching record, ends with "." and the domain (never
// for an address literal); the path equals the record's path or continues
// it after a '/'; secure records go to https only; expired ones to nobody.
// A tail-matching record on a public suffix ("co.uk") is refused however it
// comes, from a server or from the file, as libcurl refuses a server's
// Domain attribute naming one.
//
// The file is replaced whole: the jar is written to a new file beside it,
// which then takes the old one's name, so a write cut short (a crash, a full
// disc) leaves the previous jar as it was.
//
// Not thread-safe: its owner serialises the calls.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace lark {
namespace network {

struct CookieRecord {
    std::string domain;
    bool tailMatch = false;
    std::string path;
    bool secure = false;
    std::string name;
    std::string value;
    // Expiry as decimal seconds since 1970; "0" (or empty) for a cookie of
    // the session that never expires in the jar.
    std::string expires;
};

class HttpCookie {
public:
    void setCookieFileName(const std::string& fileName) { _cookieFileName = fileName; }
    const std::string& getCookieFileName() const { return _cookieFileName; }

    // Replaces the records with those of the cookie file. A missing file is
    // an empty jar; lines that are not records are logged and skipped.
    // False when the file exists but cannot be read.
    bool readFile();

    // The first record matching the URL, or null.
    const CookieRecord* findCookieForUrl(const std::string& url) const;
    // Every record matching the URL, in jar order.
    std::vector<CookieRecord> findCookiesForUrl(const std::string& url) const;

    // False (with a log line) for a record the file layout cannot hold (an
    // empty name or domain, a domain starting with '#', or a tab, line
    // break or NUL in any field) and for a tail match on a public suffix.
    // A value may hold ';': it stays the value of one cookie.
    bool storeCookie(const CookieRecord& record);

    // Writes the whole jar in place of the file; false (the file as it was)
    // when it cannot be written.
    bool writeCookieFile() const;

    const std::vector<CookieRecord>& getCookies() const { return _cookies; }

    // One cookie-file line (without line feed) as a record; false when the
    // line holds no record. "#HttpOnly_" before the domain is dropped.
    static bool parseLine(const std::string& line, CookieRecord* record);
    static std::string formatLine(const CookieRecord& record);

    // The time used to drop expired records; the clock by default.
    void setNowForTesting(std::time_t now) { _fixedNow = now; }

private:
    bool matches(const CookieRecord& record, const std::string& scheme, const std::string& host,
                 const std::string& path, std::time_t now) const;
    std::time_t now() const;

    std::string _cookieFileName;
    std::vector<CookieRecord> _cookies;
    std::time_t _fixedNow = 0;
};

}  // namespace network
}  // namespace lark
