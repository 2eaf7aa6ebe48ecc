// How the atlas reader sees its text: trimmed lines read in place, value
// lines and tuple lines (the text after the first colon), integers at the
// start of a value and names looked up by prefix. Nothing is copied.
#pragma once

#include <cstddef>

namespace skel {

// A piece of the atlas text; not terminated.
struct skAtlasText {
    const char* begin = nullptr;
    const char* end = nullptr;

    size_t length() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
    // Byte equality with the first `length()` bytes of `name` ("the value
    // matches the beginning of name"); a value longer than the name fails.
    bool isPrefixOf(const char* name) const;
};

class skAtlasLineReader {
public:
    skAtlasLineReader(const char* text, size_t length) : _next(text), _end(text + length) {}

    bool atEnd() const { return _next >= _end; }
    // The next line, trimmed at both ends; false (and an empty line) past
    // the end of the text.
    bool readLine(skAtlasText* line);
    // The trimmed text after the next line's first colon; false without a
    // colon or past the end.
    bool readValue(skAtlasText* value);
    // Up to four comma-separated values after the next line's first colon
    // (the fourth runs to the end of the line); the number of values, 0
    // without a colon or past the end. Values past the count are empty.
    int readTuple(skAtlasText values[4]);

private:
    const char* _next;
    const char* _end;
};

// The decimal integer at the start of the value (optional sign, digits;
// stops at any other character, held within the int range); 0 without
// digits.
int skAtlasText_toInt(const skAtlasText& value);
// The first entry from `count - 1` down to 0 whose name begins with the
// value; 0 when none does.
int skAtlasText_indexOf(const skAtlasText& value, const char* const* names, int count);

}  // namespace skel
