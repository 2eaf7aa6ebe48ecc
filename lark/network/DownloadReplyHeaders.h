// What a downloader needs from the header lines of a reply: where a partial
// reply's byte range starts, the reply's validators (what tells one version
// of the file from another), and how many header bytes the server has sent
// (a server may send headers without end). Lines come as the transfer
// library hands them, with or without their line end; a status line starts
// a new reply (after a redirect or an interim reply), forgetting the range
// and the validators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lark {
namespace network {

class DownloadReplyHeaders {
public:
    void addLine(const char* line, size_t length);

    // The first byte of "Content-Range: bytes <first>-<last>/<total>", -1
    // when the reply has none or it does not read as a range.
    int64_t rangeStart() const { return _rangeStart; }
    // The values of "ETag" and "Last-Modified" without the spaces around
    // them; "" when the reply has none, or one holding a control byte.
    const std::string& etag() const { return _etag; }
    const std::string& lastModified() const { return _lastModified; }
    // Header bytes of every reply so far.
    size_t bytesSeen() const { return _bytesSeen; }

private:
    int64_t _rangeStart = -1;
    std::string _etag;
    std::string _lastModified;
    size_t _bytesSeen = 0;
};

}  // namespace network
}  // namespace lark
