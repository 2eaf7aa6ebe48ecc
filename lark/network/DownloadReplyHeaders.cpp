#include "lark/network/DownloadReplyHeaders.h"

#include <cstring>
#include <limits>
#include <string>

namespace lark {
namespace network {

namespace {

bool startsWithNoCase(const char* text, size_t length, const char* prefix) {
    const size_t prefixLength = std::strlen(prefix);
    if (length < prefixLength) return false;
    for (size_t i = 0; i < prefixLength; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

size_t skipSpaces(const char* text, size_t length, size_t at) {
    while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

// Reads decimal digits at `at`; -1 when there are none or the number does
// not fit.
int64_t readNumber(const char* text, size_t length, size_t* at) {
    int64_t value = 0;
    const size_t begin = *at;
    while (*at < length && text[*at] >= '0' && text[*at] <= '9') {
        const int digit = text[*at] - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return -1;
        value = value * 10 + digit;
        ++*at;
    }
    return *at == begin ? -1 : value;
}

// "bytes <first>-<last>/<total or *>"; -1 unless it reads whole and
// first <= last.
int64_t parseRangeStart(const char* text, size_t length) {
    size_t at = skipSpaces(text, length, 0);
    if (!startsWithNoCase(text + at, length - at, "bytes")) return -1;
    at = skipSpaces(text, length, at + 5);
    const int64_t first = readNumber(text, length, &at);
    if (first < 0 || at >= length || text[at] != '-') return -1;
    ++at;
    const int64_t last = readNumber(text, length, &at);
    if (last < first || at >= length || text[at] != '/') return -1;
    return first;
}

// The value after a field name of `nameLength` bytes, without the spaces
// and the line end around it; "" when it holds any other control byte (a
// value sent back in a request must not break that request's lines).
std::string fieldValue(const char* line, size_t length, size_t nameLength) {
    size_t begin = skipSpaces(line, length, nameLength);
    size_t end = length;
    while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' ' ||
                           line[end - 1] == '\t')) {
        --end;
    }
    for (size_t at = begin; at < end; ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return std::string();
    }
    return std::string(line + begin, end - begin);
}

}  // namespace

void DownloadReplyHeaders::addLine(const char* line, size_t length) {
    _bytesSeen += length;
    if (startsWithNoCase(line, length, "http/")) {
        _rangeStart = -1;
        _etag.clear();
        _lastModified.clear();
        return;
    }
    static const char kContentRange[] = "content-range:";
    static const char kETag[] = "etag:";
    static const char kLastModified[] = "last-modified:";
    if (startsWithNoCase(line, length, kContentRange)) {
        const size_t nameLength = sizeof kContentRange - 1;
        _rangeStart = parseRangeStart(line + nameLength, length - nameLength);
    } else if (startsWithNoCase(line, length, kETag)) {
        _etag = fieldValue(line, length, sizeof kETag - 1);
    } else if (startsWithNoCase(line, length, kLastModified)) {
        _lastModified = fieldValue(line, length, sizeof kLastModified - 1);
    }
}

}  // namespace network
}  // namespace lark
