// DownloadReplyHeaders over the header lines of replies as a server might
// send them. Input: the lines, split after each '\n' (the last may have
// none), fed in order. The reply's validator must fit a request line and
// read back from the line it is kept in; the whole input, read as a kept
// validator's file, must give one that fits a request line or none.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "lark/network/DownloadReplyHeaders.h"
#include "lark/network/DownloadValidator.h"

namespace lark {
namespace fuzz {

namespace {

// None, or a known field with a value that cannot break the header line
// it goes back in.
bool fitsARequestLine(const network::DownloadValidator& validator) {
    if (validator.empty()) return validator.value.empty();
    return (validator.field == "ETag" || validator.field == "Last-Modified") && !validator.value.empty() &&
           validator.value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

void fuzzDownloadReplyHeaders(const uint8_t* data, size_t size) {
    network::DownloadReplyHeaders headers;
    const char* text = reinterpret_cast<const char*>(data);
    size_t begin = 0;
    while (begin < size) {
        const void* end = std::memchr(text + begin, '\n', size - begin);
        const size_t length =
            end != nullptr ? size_t(static_cast<const char*>(end) - (text + begin)) + 1 : size - begin;
        headers.addLine(text + begin, length);
        begin += length;
    }
    fuzzCheck(headers.bytesSeen() == size, "DownloadReplyHeaders", "every header byte is counted");
    const int64_t start = headers.rangeStart();
    fuzzCheck(start >= -1, "DownloadReplyHeaders", "a range start is a byte offset or -1");
    if (start >= 0) {
        // The start found reads back the same from a well-formed line.
        char line[96];
        const int written = std::snprintf(line, sizeof line,
                                          "Content-Range: bytes %" PRId64 "-%" PRId64 "/*\r\n", start, start);
        network::DownloadReplyHeaders again;
        again.addLine(line, size_t(written));
        fuzzCheck(again.rangeStart() == start, "DownloadReplyHeaders", "the range start reads back");
    }

    const network::DownloadValidator validator = network::DownloadValidator::ofReply(headers);
    fuzzCheck(fitsARequestLine(validator), "DownloadReplyHeaders", "the validator fits a request line");
    const network::DownloadValidator kept = network::DownloadValidator::fromLine(validator.toLine());
    fuzzCheck(kept.field == validator.field && kept.value == validator.value, "DownloadReplyHeaders",
              "the validator reads back from its line");
    const network::DownloadValidator read = network::DownloadValidator::fromLine(std::string(text, size));
    fuzzCheck(fitsARequestLine(read), "DownloadReplyHeaders",
              "a validator read from a file fits a request line");
}

}  // namespace fuzz
}  // namespace lark
