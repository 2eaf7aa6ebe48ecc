// The engine's document model: one tagged variant holding nothing, a scalar,
// a string or a nested collection of further values.
//
// Property lists, engine settings, editor readers and the script value
// conversions all exchange data as trees of these. Kinds convert freely into
// each other (a setting stored as text reads as a number), and those rules are
// part of the contract: see the as*() operations.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lark {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int32_t, Value>;

class Value {
public:
    // The numbering is shared with the property-list writer and the script
    // conversions; do not reorder.
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        UNSIGNED = 3,
        FLOAT = 4,
        DOUBLE = 5,
        BOOLEAN = 6,
        STRING = 7,
        VECTOR = 8,
        MAP = 9,
        INT_KEY_MAP = 10,
    };

    // Returned by reference from look-ups that find nothing.
    static const Value Null;

    // Constant-initialised, so Null is usable from other static initialisers.
    constexpr Value() noexcept : _field{0}, _type(Type::NONE) {}
    explicit Value(unsigned char v);
    explicit Value(int32_t v);
    explicit Value(uint32_t v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char* v);  // null gives the empty string
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int32_t v);
    Value& operator=(uint32_t v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);  // null stores the empty string
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    unsigned char asByte() const;
    int32_t asInt() const;
    uint32_t asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The collection accessors expect the matching tag; callers check
    // getType() first. On a mismatch they log, and the read-only forms return
    // the shared empty collection while the mutable forms return an emptied
    // per-thread scratch collection, so a caller's bug never touches memory
    // that is not a collection.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    // Multi-line rendering of the whole tree, one tab per nesting level.
    std::string getDescription() const;

private:
    union Field {
        uint64_t word;  // the whole payload, for zeroing and moves
        unsigned char byteVal;
        int32_t intVal;
        uint32_t unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    void clear();
    void reset(Type type);
    // Replaces this value's payload and tag after the new payload is fully
    // built, so that a value assigned from something it owns stays valid.
    void adopt(Type type, Field field);

    Field _field;
    Type _type;
};

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

}  // namespace lark
