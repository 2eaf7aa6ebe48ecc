// What a downloader needs from the header lines of a reply: where a partial
// reply's byte range starts, and how many header bytes the server has sent
// (a server may send headers without end). Lines come as the transfer
// library hands them, with or without their line end; a status line starts
// a new reply (after a redirect or an interim reply), forgetting the range.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lark {
namespace network {

class DownloadReplyHeaders {
public:
    void addLine(const char* line, size_t length);

    // The first byte of "Content-Range: bytes <first>-<last>/<total>", -1
    // when the reply has none or it does not read as a range.
    int64_t rangeStart() const { return _rangeStart; }
    // Header bytes of every reply so far.
    size_t bytesSeen() const { return _bytesSeen; }

private:
    int64_t _rangeStart = -1;
    size_t _bytesSeen = 0;
};

}  // namespace network
}  // namespace lark
