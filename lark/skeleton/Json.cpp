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
        return _arena != nullptr ? JsonArena_copyText(_arena, text, length) : nullptr;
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

Json* Json_parse(const char* text, size_t length, size_t* errorOffset) {
    if (errorOffset != nullptr) {
        *errorOffset = 0;
    }
    if (text == nullptr) {
        return nullptr;
    }
    JsonTreeBuilder builder;
    // Parsed in place in a copy the document's blocks hold, terminated by
    // its own zero: strings are decoded where they stand and numbers read
    // where they are, so nodes point into the copy instead of copying
    // again.
    char* copy = builder.copyDocument(text, length);
    if (copy == nullptr) {
        return nullptr;
    }
    rapidjson::InsituStringStream stream(copy);
    JsonStackAllocator allocator;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator> reader(&allocator);
    // The recursive parser: the builder refuses a level past kJsonMaxDepth
    // before the recursion can go deeper.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    if (!result) {
        if (errorOffset != nullptr) {
            *errorOffset = result.Offset() < length ? result.Offset() : length;
        }
        return nullptr;
    }
    return builder.takeRoot();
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
