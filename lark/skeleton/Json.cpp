#include "lark/skeleton/Json.h"

#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

#include "lark/skeleton/JsonArena.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"

namespace skel {
namespace {

// Where the last Json_create of this thread stopped (Json_getError).
thread_local const char* t_jsonError = nullptr;

// RapidJSON's working stack, allocated through the runtime's memory
// functions like everything else the reader holds.
class JsonStackAllocator {
public:
    void* Malloc(size_t size) { return size != 0 ? skMemory_malloc(size, __FILE__, __LINE__) : nullptr; }
    void* Realloc(void* original, size_t originalSize, size_t newSize) {
        if (newSize == 0) {
            skMemory_free(original);
            return nullptr;
        }
        void* grown = skMemory_malloc(newSize, __FILE__, __LINE__);
        if (grown != nullptr && original != nullptr) {
            std::memcpy(grown, original, originalSize < newSize ? originalSize : newSize);
        }
        skMemory_free(original);
        return grown;
    }
    static void Free(void* pointer) { skMemory_free(pointer); }
};

// The number text as the nearest float, locale-free. Beyond float's range
// the result is infinite or zero, as the C library's conversion gives.
float numberFromText(const char* text, size_t length) {
    float value = 0;
    const std::from_chars_result result = std::from_chars(text, text + length, value);
    if (result.ec != std::errc::result_out_of_range) {
        return value;
    }
    double wide = 0;
    if (std::from_chars(text, text + length, wide).ec == std::errc()) {
        return static_cast<float>(wide);
    }
    const bool negative = length > 0 && text[0] == '-';
    const char* exponent = static_cast<const char*>(std::memchr(text, 'e', length));
    if (exponent == nullptr) {
        exponent = static_cast<const char*>(std::memchr(text, 'E', length));
    }
    const bool tiny = exponent != nullptr && exponent + 1 < text + length && exponent[1] == '-';
    const float magnitude = tiny ? 0.0f : HUGE_VALF;
    return negative ? -magnitude : magnitude;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the JSON number at `at` (sign, integer, fraction, exponent);
// 0 when no well-formed number starts there.
size_t jsonNumberLength(const char* at, const char* end) {
    const char* p = at;
    if (p < end && *p == '-') ++p;
    if (p == end || !isDigit(*p)) return 0;
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && isDigit(*p)) ++p;
    }
    if (p < end && *p == '.') {
        if (p + 1 == end || !isDigit(p[1])) return 0;
        for (p += 2; p < end && isDigit(*p);) ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* digits = p + 1;
        if (digits < end && (*digits == '+' || *digits == '-')) ++digits;
        if (digits == end || !isDigit(*digits)) return 0;
        for (p = digits; p < end && isDigit(*p);) ++p;
    }
    return static_cast<size_t>(p - at);
}

// Every well-formed number outside strings becomes "0" padded with spaces
// to its length, so that RapidJSON takes every number while each keeps its
// place in the text.
void blankNumbers(char* text, size_t length) {
    for (size_t i = 0; i < length;) {
        if (text[i] == '"') {
            for (++i; i < length && text[i] != '"';) i += text[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        const size_t number =
            text[i] == '-' || isDigit(text[i]) ? jsonNumberLength(text + i, text + length) : 0;
        if (number == 0) {
            ++i;
            continue;
        }
        text[i] = '0';
        std::memset(text + i + 1, ' ', number - 1);
        i += number;
    }
}

// Builds the node tree from RapidJSON's events.
class JsonTreeBuilder {
public:
    JsonTreeBuilder() : _arena(JsonArena_create()) {}
    ~JsonTreeBuilder() {
        if (_arena != nullptr) {
            JsonArena_dispose(_arena);
        }
    }
    JsonTreeBuilder(const JsonTreeBuilder&) = delete;
    JsonTreeBuilder& operator=(const JsonTreeBuilder&) = delete;

    // A terminated copy of the document in its blocks; null when memory
    // runs out.
    char* copyDocument(const char* text, size_t length) {
        _copy = _arena != nullptr ? JsonArena_copyText(_arena, text, length) : nullptr;
        return _copy;
    }

    // Numbers are read from the document itself, at the place each has in
    // the copy (whose numbers are blanked, blankNumbers).
    void readNumbersFrom(const char* text, size_t length) {
        _source = text;
        _sourceLength = length;
    }

    // The document's root, holding the blocks of the whole tree.
    Json* takeRoot() {
        Json* root = _root;
        if (root != nullptr) {
            root->arena = _arena;
            _arena = nullptr;
        }
        return root;
    }

    bool Null() { return add(Json_NULL) != nullptr; }
    bool Bool(bool value) {
        Json* node = add(value ? Json_True : Json_False);
        if (node != nullptr) {
            node->valueInt = value ? 1 : 0;
        }
        return node != nullptr;
    }
    // Numbers arrive as text (kParseNumbersAsStringsFlag); the typed
    // events never come.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        Json* node = add(Json_Number);
        if (node == nullptr) {
            return false;
        }
        if (_source != nullptr) {
            const size_t at = static_cast<size_t>(text - _copy);
            const size_t original =
                at < _sourceLength ? jsonNumberLength(_source + at, _source + _sourceLength) : 0;
            if (original != 0) {
                text = _source + at;
                length = static_cast<rapidjson::SizeType>(original);
            }
        }
        node->valueFloat = numberFromText(text, length);
        node->valueInt = skFloatToInt(node->valueFloat);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType, bool) {
        Json* node = add(Json_String);
        if (node == nullptr) {
            return false;
        }
        // In place in the document's copy, already terminated.
        node->valueString = const_cast<char*>(text);
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType, bool) {
        _pendingName = const_cast<char*>(text);
        return true;
    }
    bool StartObject() { return open(Json_Object); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Json_Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Level {
        Json* node;
        Json* last;
    };

    Json* add(JsonType type) {
        void* block = _arena != nullptr ? JsonArena_allocate(_arena, sizeof(Json)) : nullptr;
        if (block == nullptr) {
            return nullptr;
        }
        Json* node = new (block) Json{};
        node->type = type;
        node->name = _pendingName;
        _pendingName = nullptr;
        if (_depth == 0) {
            _root = node;
            return node;
        }
        Level& parent = _levels[_depth - 1];
        if (parent.last != nullptr) {
            parent.last->next = node;
        } else {
            parent.node->child = node;
        }
        parent.last = node;
        ++parent.node->size;
        return node;
    }

    bool open(JsonType type) {
        if (_depth == kJsonMaxDepth) {
            return false;
        }
        Json* node = add(type);
        if (node == nullptr) {
            return false;
        }
        _levels[_depth++] = Level{node, nullptr};
        return true;
    }

    bool close() {
        --_depth;
        return true;
    }

    JsonArena* _arena;
    char* _copy = nullptr;
    const char* _source = nullptr;
    size_t _sourceLength = 0;
    Level _levels[kJsonMaxDepth] = {};
    int _depth = 0;
    Json* _root = nullptr;
    char* _pendingName = nullptr;
};

// ASCII letters folded to lower case; every other byte as it is.
struct LowerCaseTable {
    unsigned char bytes[256];
    constexpr LowerCaseTable() : bytes() {
        for (int i = 0; i < 256; ++i) {
            bytes[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
        }
    }
};
constexpr LowerCaseTable kLowerCase;

bool namesEqualIgnoringCase(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        if (kLowerCase.bytes[*x] != kLowerCase.bytes[*y]) return false;
        if (*x == 0) return true;
    }
}

}  // namespace

namespace {

// One pass of RapidJSON over a copy of the text; with blanked numbers, the
// numbers are read from the text itself.
Json* parseOnce(const char* text, size_t length, bool blanked, rapidjson::ParseResult* result) {
    JsonTreeBuilder builder;
    // Parsed in place in a copy the document's blocks hold, terminated by
    // its own zero: strings are decoded where they stand and numbers read
    // where they are, so nodes point into the copy instead of copying
    // again.
    char* copy = builder.copyDocument(text, length);
    if (copy == nullptr) {
        *result = rapidjson::ParseResult(rapidjson::kParseErrorTermination, 0);
        return nullptr;
    }
    if (blanked) {
        blankNumbers(copy, length);
        builder.readNumbersFrom(text, length);
    }
    rapidjson::InsituStringStream stream(copy);
    JsonStackAllocator allocator;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator> reader(&allocator);
    // The recursive parser: the builder refuses a level past kJsonMaxDepth
    // before the recursion can go deeper.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    *result = reader.Parse<kFlags>(stream, builder);
    return *result ? builder.takeRoot() : nullptr;
}

}  // namespace

Json* Json_parse(const char* text, size_t length, size_t* errorOffset) {
    if (errorOffset != nullptr) {
        *errorOffset = 0;
    }
    if (text == nullptr) {
        return nullptr;
    }
    rapidjson::ParseResult result;
    Json* root = parseOnce(text, length, false, &result);
    // RapidJSON refuses numbers past double's range (and very long digit
    // runs) that the C conversion reads as infinity or as a value: once one
    // comes, every number is read by the conversion alone.
    if (root == nullptr && result.Code() == rapidjson::kParseErrorNumberTooBig) {
        root = parseOnce(text, length, true, &result);
    }
    if (root == nullptr && errorOffset != nullptr) {
        *errorOffset = result.Offset() < length ? result.Offset() : length;
    }
    return root;
}

Json* Json_createWithLength(const char* text, size_t length) {
    t_jsonError = nullptr;
    size_t errorOffset = 0;
    Json* root = Json_parse(text, length, &errorOffset);
    if (root == nullptr && text != nullptr) {
        t_jsonError = text + errorOffset;
    }
    return root;
}

Json* Json_create(const char* text) {
    return Json_createWithLength(text, text != nullptr ? std::strlen(text) : 0);
}

const char* Json_getError() {
    return t_jsonError;
}

void Json_dispose(Json* node) {
    if (node != nullptr && node->arena != nullptr) {
        JsonArena_dispose(node->arena);
    }
}

Json* Json_getItem(const Json* object, const char* name) {
    if (object == nullptr || name == nullptr) {
        return nullptr;
    }
    for (Json* member = object->child; member != nullptr; member = member->next) {
        if (member->name != nullptr && namesEqualIgnoringCase(member->name, name)) {
            return member;
        }
    }
    return nullptr;
}

const char* Json_getString(const Json* object, const char* name, const char* defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item != nullptr ? item->valueString : defaultValue;
}

float Json_getFloat(const Json* object, const char* name, float defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item != nullptr ? item->valueFloat : defaultValue;
}

int Json_getInt(const Json* object, const char* name, int defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item != nullptr ? item->valueInt : defaultValue;
}

}  // namespace skel
