/*
 * Cuts a response's header block into lines and files each one as a header field or as the status
 * text. Parsing only adds to what is stored, so clear has to run before the object takes the block
 * of another response. Names are lower-cased both on storing and in find, which is what makes a
 * lookup ignore case.
 */
#include "lark/scripting/js-bindings/manual/network/XhrResponseHeaders.h"

#include <vector>

#include "lark/base/StringUtils.h"

void XhrResponseHeaders::clear() {
    _statusText.clear();
    _fields.clear();
}

void XhrResponseHeaders::parse(const char* data, size_t size) {
    if (data == nullptr) {
        return;
    }
    size_t start = 0;
    // start may equal size: the inner loop then reads nothing. For "a:1\nb" (size 5) the lines are
    // bytes 0 to 2 and byte 4, and start becomes 6, which ends the loop.
    while (start <= size) {
        size_t end = start;
        while (end < size && data[end] != '\n') {
            ++end;
        }
        if (end > start) {
            parseLine(std::string(data + start, end - start));
        }
        start = end + 1;
    }
}

void XhrResponseHeaders::parseLine(const std::string& line) {
    // The first colon alone splits the line, so "Host: a:80" stores "a:80" under "host".
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        parseStatusLine(line);
        return;
    }
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') {
        value.erase(0, 1);
    }
    _fields[lark::StringUtils::asciiLowerCase(line.substr(0, colon))] = std::move(value);
}

void XhrResponseHeaders::parseStatusLine(const std::string& line) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < line.size()) {
        const size_t space = line.find(' ', start);
        const size_t end = space == std::string::npos ? line.size() : space;
        if (end > start) {
            tokens.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].find("HTTP") == std::string::npos) {
            continue;
        }
        // At most the two tokens that follow, and only those there are.
        std::string text;
        for (size_t next = i + 1; next < tokens.size() && next <= i + 2; ++next) {
            text += (text.empty() ? "" : " ") + tokens[next];
        }
        _statusText = text;
    }
}

const std::string* XhrResponseHeaders::find(const std::string& name) const {
    auto found = _fields.find(lark::StringUtils::asciiLowerCase(name));
    return found == _fields.end() ? nullptr : &found->second;
}
