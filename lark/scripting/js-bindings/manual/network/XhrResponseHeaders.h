// The header block of an HTTP response as XMLHttpRequest reads it: the
// lines, split at "\n", are either header fields ("name: value", the name
// lower-cased byte by byte, one space after the colon dropped, a later
// field of the same name replacing an earlier one) or, without a colon,
// the status line, whose status text is the two tokens after the token
// holding "HTTP" ("HTTP/1.1 404 Not Found" gives "404 Not"; fewer tokens
// give what there is).
//
// The block comes from the network (through HttpClient): every byte may be
// anything, NUL included; nothing is read outside the block.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

class XhrResponseHeaders {
public:
    using Fields = std::unordered_map<std::string, std::string>;

    XhrResponseHeaders() { _fields.max_load_factor(1.0f); }

    // Adds the fields and the status text of a block (after clear(), those
    // of one response).
    void parse(const char* data, size_t size);
    void clear();

    const std::string& statusText() const { return _statusText; }
    const Fields& fields() const { return _fields; }
    // The value of a field by its name in any case, or null.
    const std::string* find(const std::string& name) const;

private:
    void parseLine(const std::string& line);
    void parseStatusLine(const std::string& line);

    std::string _statusText;
    Fields _fields;
};
