// The cookie jar (lark::network::HttpCookie) over a cookie file and a URL.
// Input: the URL up to the first line feed, then the file, whose lines are
// read as records and stored. Every stored record must format back into a
// line that reads as the same record; both lookups must agree on the URL;
// no tail-matching record on a public suffix is ever kept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/StringUtils.h"
#include "lark/network/HttpCookie.h"
#include "lark/network/HttpUrl.h"
#include "lark/network/PublicSuffix.h"

namespace lark {
namespace fuzz {

void fuzzCookieFile(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string url = input.takeUntil('\n');
    const Bytes file = input.rest();

    network::HttpCookie jar;
    jar.setNowForTesting(1700000000);
    size_t start = 0;
    while (start <= file.size()) {
        size_t end = start;
        while (end < file.size() && file[end] != '\n') ++end;
        const std::string line(file.begin() + static_cast<std::ptrdiff_t>(start),
                               file.begin() + static_cast<std::ptrdiff_t>(end));
        network::CookieRecord record;
        if (network::HttpCookie::parseLine(line, &record) && jar.storeCookie(record)) {
            network::CookieRecord again;
            fuzzCheck(network::HttpCookie::parseLine(network::HttpCookie::formatLine(record), &again),
                      "CookieFile", "a stored record formats into a line that reads back");
            fuzzCheck(network::HttpCookie::formatLine(again) == network::HttpCookie::formatLine(record),
                      "CookieFile", "a stored record reads back unchanged");
        }
        start = end + 1;
    }
    const network::CookieRecord* first = jar.findCookieForUrl(url);
    const auto all = jar.findCookiesForUrl(url);
    fuzzCheck((first != nullptr) == !all.empty(), "CookieFile", "both lookups agree");
    for (const auto& record : all) touch(record.value.data(), record.value.size());
    for (const auto& record : jar.getCookies()) {
        if (!record.tailMatch) continue;
        std::string domain = StringUtils::asciiLowerCase(record.domain);
        if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
        fuzzCheck(domain.empty() || network::isIpAddress(domain) || !network::isPublicSuffix(domain),
                  "CookieFile", "no record is kept for every site under a public suffix");
    }
}

}  // namespace fuzz
}  // namespace lark
