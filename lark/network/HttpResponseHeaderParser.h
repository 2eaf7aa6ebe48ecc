// Reads the header lines of HTTP responses as they arrive, one line per
// call (status line, fields, the empty line ending the head), and keeps the
// fields of the latest response: a status line starts a new one (an interim
// answer or a redirect came before it). Fields keep their arrival order;
// a repeated name (compared without case) is joined to the first with
// ", "; a folded line continues the previous value; trailer fields after
// the head are ignored.
//
// The bytes of one response head are capped: a line that would pass the
// cap is refused, and the caller gives up on the response. So is a head
// whose Content-Length values differ (two fields, or one list, "3, 10"):
// no length read from it can be trusted. Equal repeated values pass.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lark {
namespace network {

using HttpHeaderFields = std::vector<std::pair<std::string, std::string>>;

class HttpResponseHeaderParser {
public:
    explicit HttpResponseHeaderParser(size_t maxHeadBytes) : _maxHeadBytes(maxHeadBytes) {}

    enum class Refusal { NONE, HEAD_TOO_LONG, CONFLICTING_CONTENT_LENGTH };

    // The line as received, with or without its line break. False when the
    // head passes the cap, or when the line ending the head ends one with
    // conflicting Content-Length values; refusal() says which.
    bool addLine(const char* data, size_t length);
    Refusal refusal() const { return _refusal; }

    // True when the line just added began a new response.
    bool startedResponse() const { return _startedResponse; }
    const HttpHeaderFields& fields() const { return _fields; }
    void clear();

private:
    bool contentLengthsAgree() const;

    size_t _maxHeadBytes;
    Refusal _refusal = Refusal::NONE;
    size_t _headBytes = 0;
    bool _inBody = false;
    bool _startedResponse = false;
    HttpHeaderFields _fields;
    std::unordered_map<std::string, size_t> _indexByName;
};

}  // namespace network
}  // namespace lark
