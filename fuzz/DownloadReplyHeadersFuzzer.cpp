// DownloadReplyHeaders over the header lines of replies as a server might
// send them. Input: the lines, split after each '\n' (the last may have
// none), fed in order.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/FuzzChecks.h"
#include "lark/network/DownloadReplyHeaders.h"

namespace lark {
namespace fuzz {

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
}

}  // namespace fuzz
}  // namespace lark
