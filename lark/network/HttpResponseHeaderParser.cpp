/*
 * Sorts each line into status line, empty line, folded continuation or field, and builds the field
 * list beside an index from lower-case name to position. State carries from call to call, so the
 * lines of a response must come in arrival order. Content-Length is judged only at the empty line,
 * because repeated fields grow the stored value until then.
 */
#include "lark/network/HttpResponseHeaderParser.h"

#include <cstring>

#include "lark/base/StringUtils.h"

namespace lark {
namespace network {

namespace {

std::string trimmed(const char* data, size_t length) {
    size_t start = 0;
    while (start < length && (data[start] == ' ' || data[start] == '\t')) ++start;
    while (length > start && (data[length - 1] == ' ' || data[length - 1] == '\t')) --length;
    return std::string(data + start, length - start);
}

}  // namespace

// Elements are compared as text with the first non-empty one: "3, 3" agrees, "3, 10" does not, and
// neither does "3, 03".
bool HttpResponseHeaderParser::contentLengthsAgree() const {
    const auto field = _indexByName.find("content-length");
    if (field == _indexByName.end()) return true;
    const std::string& value = _fields[field->second].second;
    std::string first;
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        const std::string element = trimmed(value.data() + start, comma - start);
        if (!element.empty()) {
            if (first.empty()) {
                first = element;
            } else if (element != first) {
                return false;
            }
        }
        // After the last element comma equals the value's size, so start passes it and the loop
        // ends.
        start = comma + 1;
    }
    return true;
}

void HttpResponseHeaderParser::clear() {
    _refusal = Refusal::NONE;
    _headBytes = 0;
    _inBody = false;
    _startedResponse = false;
    _fields.clear();
    _indexByName.clear();
}

bool HttpResponseHeaderParser::addLine(const char* data, size_t length) {
    const bool statusLine = length >= 5 && std::memcmp(data, "HTTP/", 5) == 0;
    if (statusLine) clear();
    _startedResponse = statusLine;
    // The count grows only after this test and so stays within the cap, which keeps the
    // subtraction from wrapping. With a cap of 100 and 90 bytes counted, a line of 10 passes and
    // one of 11 is refused.
    if (length > _maxHeadBytes - _headBytes) {
        _refusal = Refusal::HEAD_TOO_LONG;
        return false;
    }
    _headBytes += length;

    size_t end = length;
    while (end > 0 && (data[end - 1] == '\r' || data[end - 1] == '\n')) --end;
    if (end == 0) {
        // Checked once the head is whole: repeated fields are joined by then.
        if (!_inBody && !contentLengthsAgree()) {
            _refusal = Refusal::CONFLICTING_CONTENT_LENGTH;
            return false;
        }
        _inBody = true;
        return true;
    }
    // Trailer lines stop here, but their bytes have already counted towards the cap.
    if (_startedResponse || _inBody) return true;
    if ((data[0] == ' ' || data[0] == '\t') && !_fields.empty()) {
        _fields.back().second += " " + trimmed(data, end);
        return true;
    }
    const void* colon = std::memchr(data, ':', end);
    if (colon == nullptr) return true;
    const size_t nameLength = static_cast<size_t>(static_cast<const char*>(colon) - data);
    std::string name = trimmed(data, nameLength);
    if (name.empty()) return true;
    std::string value = trimmed(data + nameLength + 1, end - nameLength - 1);
    const auto known = _indexByName.find(StringUtils::asciiLowerCase(name));
    if (known != _indexByName.end()) {
        _fields[known->second].second += ", " + value;
        return true;
    }
    // Fields are only appended until clear() empties both containers, so a stored position stays
    // right even when the vector reallocates.
    _indexByName.emplace(StringUtils::asciiLowerCase(name), _fields.size());
    _fields.emplace_back(std::move(name), std::move(value));
    return true;
}

}  // namespace network
}  // namespace lark
