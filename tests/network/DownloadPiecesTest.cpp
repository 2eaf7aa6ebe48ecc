#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/network/DownloadReplyHeaders.h"
#include "lark/network/DownloadTransfer.h"

namespace lark {
namespace test {
namespace {

TEST(DownloadProgressTest, TransferCopiesWholePiecesWhileTheyFit) {
    struct Case {
        int64_t length;
        int64_t copied;
        std::string out;
        size_t piecesLeft;
    };
    const Case cases[] = {
        {0, 0, "", 3},
        {2, 0, "", 3},
        {3, 3, "abc", 2},
        {8, 7, "abcdefg", 1},
        {12, 12, "abcdefghijkl", 0},
        {100, 12, "abcdefghijkl", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        network::DownloadProgress progress;
        for (const char* piece : {"abc", "defg", "hijkl"}) {
            progress.pieces.emplace_back(piece, piece + std::string(piece).size());
        }
        progress.bytesReceived = 12;
        std::vector<char> buffer(static_cast<size_t>(c.length) + 1, '\0');
        EXPECT_EQ(c.copied, progress.transferDataToBuffer(buffer.data(), c.length));
        EXPECT_EQ(c.out, std::string(buffer.data(), static_cast<size_t>(c.copied)));
        EXPECT_EQ(c.piecesLeft, progress.pieces.size());
        EXPECT_EQ(12 - c.copied, progress.bytesReceived);
    }
}

TEST(DownloadReplyHeadersTest, RangeStartOfTheLastReply) {
    struct Case {
        std::vector<std::string> lines;
        int64_t start;
    };
    const Case cases[] = {
        {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/200\r\n"}, 100},
        {{"content-range:bytes 0-0/*"}, 0},
        {{"Content-Range: BYTES  7-9/10\n"}, 7},
        // A redirect's range belongs to the redirect.
        {{"HTTP/1.1 302 Found\r\n", "Content-Range: bytes 5-9/10\r\n", "HTTP/1.1 200 OK\r\n"}, -1},
        {{"Content-Range: bytes */200\r\n"}, -1},
        {{"Content-Range: bytes 9-5/10\r\n"}, -1},
        {{"Content-Range: bytes 5-9\r\n"}, -1},
        {{"Content-Range: bytes -5-9/10\r\n"}, -1},
        {{"Content-Range: bytes 99999999999999999999-1/2\r\n"}, -1},
        {{"Content-Rangex: bytes 1-2/3\r\n"}, -1},
        {{"Content-Range"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        network::DownloadReplyHeaders headers;
        size_t bytes = 0;
        for (const auto& line : c.lines) {
            headers.addLine(line.data(), line.size());
            bytes += line.size();
        }
        EXPECT_EQ(c.start, headers.rangeStart());
        EXPECT_EQ(bytes, headers.bytesSeen());
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
