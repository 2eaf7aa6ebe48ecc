// The header lines of HTTP responses (lark::network::HttpResponseHeaderParser).
// Input: a byte choosing the cap on a response head (times 64 bytes), then
// the lines, each ended by a line feed. The fields kept never hold more
// bytes than the cap allows (values joined by ", " at most double them), and
// a head refused for its Content-Length holds more than one value there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/StringUtils.h"
#include "lark/network/HttpResponseHeaderParser.h"

namespace lark {
namespace fuzz {

void fuzzHttpResponseHeader(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t cap = (size_t(input.byte()) + 1) * 64;
    network::HttpResponseHeaderParser parser(cap);
    bool refused = false;
    while (input.remaining() > 0) {
        std::string line = input.takeUntil('\n');
        line.push_back('\n');
        if (!parser.addLine(line.data(), line.size())) {
            refused = true;
            break;
        }
    }
    fuzzCheck(refused || parser.refusal() == network::HttpResponseHeaderParser::Refusal::NONE,
              "HttpResponseHeader", "a refusal is reported only by a refused line");
    bool lengthList = false;
    size_t bytes = 0;
    for (const auto& field : parser.fields()) {
        fuzzCheck(!field.first.empty(), "HttpResponseHeader", "every field has a name");
        touch(field.first.data(), field.first.size());
        touch(field.second.data(), field.second.size());
        bytes += field.first.size() + field.second.size();
        if (StringUtils::asciiLowerCase(field.first) == "content-length")
            lengthList = field.second.find(',') != std::string::npos;
    }
    if (parser.refusal() == network::HttpResponseHeaderParser::Refusal::CONFLICTING_CONTENT_LENGTH)
        fuzzCheck(lengthList, "HttpResponseHeader", "conflicting lengths are two values or more");
    fuzzCheck(bytes <= 3 * cap, "HttpResponseHeader", "the fields stay within the cap");
}

}  // namespace fuzz
}  // namespace lark
