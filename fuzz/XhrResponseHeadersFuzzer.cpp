// The header block XMLHttpRequest reads from a response
// (XhrResponseHeaders::parse): the whole input is the block, lines split
// at line feeds, any byte allowed. Field names come out lower-cased and
// hold no colon or line feed, values no line feed; the status text is at
// most two tokens of one status line; reading the block again after
// clear() gives the same fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/scripting/js-bindings/manual/network/XhrResponseHeaders.h"

namespace lark {
namespace fuzz {

void fuzzXhrResponseHeaders(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const Bytes block = input.rest();
    XhrResponseHeaders headers;
    headers.parse(reinterpret_cast<const char*>(block.data()), block.size());
    for (const auto& field : headers.fields()) {
        for (char c : field.first) {
            fuzzCheck(c < 'A' || c > 'Z', "XhrResponseHeaders", "field names are lower case");
            fuzzCheck(c != ':' && c != '\n', "XhrResponseHeaders", "a name ends at its colon and its line");
        }
        fuzzCheck(field.second.find('\n') == std::string::npos, "XhrResponseHeaders",
                  "a value ends at its line");
        fuzzCheck(headers.find(field.first) == &field.second, "XhrResponseHeaders", "every field is found");
        touch(field.first.data(), field.first.size());
        touch(field.second.data(), field.second.size());
    }
    const std::string& status = headers.statusText();
    size_t spaces = 0;
    for (char c : status) {
        spaces += c == ' ' ? 1 : 0;
        fuzzCheck(c != '\n' && c != ':', "XhrResponseHeaders", "the status text comes from one status line");
    }
    fuzzCheck(spaces <= 1, "XhrResponseHeaders", "the status text is at most two tokens");
    const size_t count = headers.fields().size();
    headers.clear();
    headers.parse(reinterpret_cast<const char*>(block.data()), block.size());
    fuzzCheck(headers.fields().size() == count && headers.statusText() == status, "XhrResponseHeaders",
              "a second reading gives the same fields");
}

}  // namespace fuzz
}  // namespace lark
