/*
 * Cuts the atlas text into trimmed lines and values without copying, then turns values into
 * integers or table indices. The reader moves forward only: each read uses up one line, even when
 * that line has no colon. The pieces point into the caller's text, which must outlive them.
 */
#include "lark/skeleton/AtlasLines.h"

#include <climits>
#include <cstring>

namespace skel {

namespace {

bool isAtlasSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

skAtlasText trimAtlasText(const char* begin, const char* end) {
    while (begin < end && isAtlasSpace(*begin)) {
        ++begin;
    }
    // Also drops the CR of a CR LF line, since lines are split at LF alone.
    while (end > begin && isAtlasSpace(end[-1])) {
        --end;
    }
    return {begin, end};
}

}  // namespace

bool skAtlasText::isPrefixOf(const char* name) const {
    // An empty value matches each name. The length test comes first so that memcmp stays inside
    // `name`.
    const size_t size = length();
    return size == 0 || (std::strlen(name) >= size && std::memcmp(name, begin, size) == 0);
}

bool skAtlasLineReader::readLine(skAtlasText* line) {
    if (atEnd()) {
        *line = {_end, _end};
        return false;
    }
    const char* lineEnd =
        static_cast<const char*>(std::memchr(_next, '\n', static_cast<size_t>(_end - _next)));
    if (lineEnd == nullptr) {
        lineEnd = _end;
    }
    *line = trimAtlasText(_next, lineEnd);
    // Steps over the LF. Text that ends in LF gives no extra empty line, while an empty line
    // inside the text reads as true with an empty piece.
    _next = lineEnd < _end ? lineEnd + 1 : _end;
    return true;
}

bool skAtlasLineReader::readValue(skAtlasText* value) {
    skAtlasText line;
    if (!readLine(&line)) {
        return false;
    }
    const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.length()));
    if (colon == nullptr) {
        return false;
    }
    *value = trimAtlasText(colon + 1, line.end);
    return true;
}

int skAtlasLineReader::readTuple(skAtlasText values[4]) {
    for (int i = 0; i < 4; ++i) {
        values[i] = skAtlasText();
    }
    skAtlasText line;
    if (!readLine(&line)) {
        return 0;
    }
    const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.length()));
    if (colon == nullptr) {
        return 0;
    }
    const char* start = colon + 1;
    int count = 0;
    // Splits at three commas at most: "1, 2" gives 2 values, and "1,2,3,4,5" gives 4, the last
    // being "4,5".
    while (count < 3) {
        const char* comma =
            static_cast<const char*>(std::memchr(start, ',', static_cast<size_t>(line.end - start)));
        if (comma == nullptr) {
            break;
        }
        values[count++] = trimAtlasText(start, comma);
        start = comma + 1;
    }
    values[count++] = trimAtlasText(start, line.end);
    return count;
}

int skAtlasText_toInt(const skAtlasText& value) {
    const char* p = value.begin;
    bool negative = false;
    if (p < value.end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    long long number = 0;
    for (; p < value.end && *p >= '0' && *p <= '9'; ++p) {
        // Held at the int range so that a long run of digits cannot overflow.
        if (number <= INT_MAX) {
            // From at most INT_MAX one more step still fits in long long. "99999999999" stops
            // growing at 9999999999 and is then cut to INT_MAX.
            number = number * 10 + (*p - '0');
        }
    }
    if (negative) {
        number = -number;
    }
    if (number > INT_MAX) {
        return INT_MAX;
    }
    if (number < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(number);
}

int skAtlasText_indexOf(const skAtlasText& value, const char* const* names, int count) {
    // Going down lets the later entry win: with names "", "Mip", "MipMap" the value "Mip" gives 2,
    // and an empty value gives the last index.
    for (int i = count - 1; i >= 0; --i) {
        if (value.isPrefixOf(names[i])) {
            return i;
        }
    }
    return 0;
}

}  // namespace skel
