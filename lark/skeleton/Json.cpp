#include "lark/skeleton/Json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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
    JsonTreeBuilder() = default;
    ~JsonTreeBuilder() {
        skMemory_free(_pendingName);
        Json_dispose(_root);
    }
    JsonTreeBuilder(const JsonTreeBuilder&) = delete;
    JsonTreeBuilder& operator=(const JsonTreeBuilder&) = delete;

    Json* takeRoot() {
        Json* root = _root;
        _root = nullptr;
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
    bool String(const char* text, rapidjson::SizeType length, bool) {
        Json* node = add(Json_String);
        if (node == nullptr) {
            return false;
        }
        node->valueString = skCopyTextRange(text, length);
        return node->valueString != nullptr;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        skMemory_free(_pendingName);
        _pendingName = skCopyTextRange(text, length);
        return _pendingName != nullptr;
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
        auto* node = skNew<Json>();
        if (node == nullptr) {
            return nullptr;
        }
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

    Level _levels[kJsonMaxDepth] = {};
    int _depth = 0;
    Json* _root = nullptr;
    char* _pendingName = nullptr;
};

bool namesEqualIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = *a;
        char cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = char(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

}  // namespace

Json* Json_parse(const char* text, size_t length, size_t* errorOffset) {
    if (text == nullptr) {
        if (errorOffset != nullptr) *errorOffset = 0;
        return nullptr;
    }
    rapidjson::MemoryStream stream(text, length);
    JsonTreeBuilder builder;
    JsonStackAllocator allocator;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator> reader(&allocator);
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag |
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
    // Without recursion: a node's children are spliced in after it, so the
    // walk along `next` meets every node once.
    while (node != nullptr) {
        if (Json* child = node->child) {
            Json* last = child;
            while (last->next != nullptr) last = last->next;
            last->next = node->next;
            node->next = child;
            node->child = nullptr;
        }
        Json* next = node->next;
        skMemory_free(node->valueString);
        skMemory_free(node->name);
        skMemory_free(node);
        node = next;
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
