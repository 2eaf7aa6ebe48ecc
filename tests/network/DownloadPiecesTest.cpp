/*
 * Checks the parts behind a resumed download without a network: the store of received bytes, the
 * parser of reply header lines and the validator that ties a partial file to one version. Header
 * lines go one by one into DownloadReplyHeaders, ofReply picks a tag or date from them, toLine and
 * fromLine carry it through its file, and contradictedBy holds it against a later reply. The order
 * of the lines matters, since a new status line makes the parser drop what the previous reply
 * said.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/network/DownloadReplyHeaders.h"
#include "lark/network/DownloadTransfer.h"
#include "lark/network/DownloadValidator.h"

namespace lark {
namespace test {
namespace {

// Pieces of 3, 4 and 5 bytes are taken from the front while the next one fits whole. A length of 8
// takes 3 + 4 = 7 bytes, because 5 more would make 12, and leaves one piece and a count of 12 - 7
// = 5. A length of 2 takes nothing, as no piece is split.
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
        // The pieces were added directly, so their byte count, 3 + 4 + 5, is set by hand.
        progress.bytesReceived = 12;
        // One byte more than the length gives data() real storage even when the length is 0.
        std::vector<char> buffer(static_cast<size_t>(c.length) + 1, '\0');
        EXPECT_EQ(c.copied, progress.transferDataToBuffer(buffer.data(), c.length));
        EXPECT_EQ(c.out, std::string(buffer.data(), static_cast<size_t>(c.copied)));
        EXPECT_EQ(c.piecesLeft, progress.pieces.size());
        EXPECT_EQ(12 - c.copied, progress.bytesReceived);
    }
}

// A start of -1 means no usable range. The field name and the unit match in either case and the
// total may be "*", but an end before the start, a missing total, a negative start or twenty
// nines, which overflow 64 bits, spoil the whole line.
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
        // The byte count covers the redirect's lines as well, although its range is forgotten.
        EXPECT_EQ(bytes, headers.bytesSeen());
    }
}

TEST(DownloadReplyHeadersTest, ValidatorsOfTheLastReplyChooseHowAPartialFileIsContinued) {
    struct Case {
        std::vector<std::string> lines;
        const char* field;  // of the validator kept; "" for none
        const char* value;
    };
    // The field comes back as "ETag" even from "etag:", and the value loses the blanks around it
    // but keeps its quotes. The NUL case passes its length, 13, because a string made from the
    // bare literal would end at the NUL.
    const Case cases[] = {
        {{"HTTP/1.1 200 OK\r\n", "ETag: \"abc\"\r\n", "Last-Modified: Wed, 01 Jan 2020 00:00:00 GMT\r\n"},
         "ETag",
         "\"abc\""},
        {{"etag:   \"spaced\"  \t\r\n"}, "ETag", "\"spaced\""},
        {{"Last-Modified: Wed, 01 Jan 2020 00:00:00 GMT\n"},
         "Last-Modified",
         "Wed, 01 Jan 2020 00:00:00 GMT"},
        // A weak tag cannot go into If-Range, nor a date beside any tag.
        {{"ETag: W/\"abc\"\r\n", "Last-Modified: Wed, 01 Jan 2020 00:00:00 GMT\r\n"}, "", ""},
        // A value that would break the request line it goes back in.
        {{"ETag: \"a\rInjected: 1\"\r\n"}, "", ""},
        {{std::string("ETag: \"a\0b\"\r\n", 13)}, "", ""},
        {{"ETag:\r\n"}, "", ""},
        // A redirect's validators belong to the redirect.
        {{"HTTP/1.1 302 Found\r\n", "ETag: \"old\"\r\n", "HTTP/1.1 200 OK\r\n"}, "", ""},
        {{"ETagx: \"abc\"\r\n"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        network::DownloadReplyHeaders headers;
        for (const auto& line : c.lines) headers.addLine(line.data(), line.size());
        const auto validator = network::DownloadValidator::ofReply(headers);
        EXPECT_EQ(c.field, validator.field);
        EXPECT_EQ(c.value, validator.value);
        // Kept in its file and read back unchanged.
        const auto again = network::DownloadValidator::fromLine(validator.toLine());
        EXPECT_EQ(validator.field, again.field);
        EXPECT_EQ(validator.value, again.value);
    }
}

TEST(DownloadReplyHeadersTest, AContinuationFromAnotherVersionContradictsTheValidator) {
    const auto reply = [](const std::vector<std::string>& lines) {
        network::DownloadReplyHeaders headers;
        for (const auto& line : lines) headers.addLine(line.data(), line.size());
        return headers;
    };
    // A contradiction needs the same field with another value. A reply without that field does not
    // contradict, nor does a tag contradict a kept date, but the weak form of "v1" counts as a
    // different tag.
    const auto kept = network::DownloadValidator::fromLine("ETag: \"v1\"\n");
    ASSERT_FALSE(kept.empty());
    EXPECT_FALSE(kept.contradictedBy(reply({"ETag: \"v1\"\r\n"})));
    EXPECT_FALSE(kept.contradictedBy(reply({"Content-Range: bytes 5-9/10\r\n"})));
    EXPECT_TRUE(kept.contradictedBy(reply({"ETag: \"v2\"\r\n"})));
    EXPECT_TRUE(kept.contradictedBy(reply({"ETag: W/\"v1\"\r\n"})));
    const auto dated = network::DownloadValidator::fromLine("Last-Modified: Wed, 01 Jan 2020 00:00:00 GMT\n");
    EXPECT_FALSE(dated.contradictedBy(reply({"ETag: \"v9\"\r\n"})));
    EXPECT_TRUE(dated.contradictedBy(reply({"Last-Modified: Thu, 02 Jan 2020 00:00:00 GMT\r\n"})));

    // What is not a line this writes holds no validator.
    for (const char* line : {"", "ETag: \"v1\"", "Etag: \"v1\"\n", "ETag: \n", "ETag: \"a\"\nETag: \"b\"\n",
                             "Content-Range: bytes 1-2/3\n"}) {
        SCOPED_TRACE(line);
        // Reading back is stricter than parsing headers: exact field spelling, a value, one line
        // and its newline. A file that lost its end therefore yields no validator instead of a
        // shortened one.
        EXPECT_TRUE(network::DownloadValidator::fromLine(line).empty());
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
