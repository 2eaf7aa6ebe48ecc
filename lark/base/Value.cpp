/*
 * Holds one value of changing type as a tag plus a union, with scalars inline and strings and
 * collections behind a pointer the value owns. The tag tells which union member is live and what
 * has to be deleted, so the two must change together; clear, reset and adopt do that for the
 * assignments. Copies are deep, while moves hand the pointer over and leave the source as NONE.
 * Scalars and strings convert into each other on reading. Collection accessors convert nothing: on
 * a wrong type they log and return an empty collection.
 */
#include "lark/base/Value.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <new>
#include <sstream>
#include <type_traits>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/Utils.h"

namespace lark {

// The tag shares these 16 bytes with the union, so a union member wider than eight bytes stops the
// build here.
static_assert(sizeof(Value) == 16, "a value keeps every scalar inline in 16 bytes");

const Value Value::Null;
// The const collection accessors return references to these three on a type mismatch, so they have
// to be long-lived objects and not locals.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

// Owned objects come from a non-throwing allocation; running out of memory for
// a document node leaves nothing sensible to return, so it is fatal.
template <typename T, typename... Args>
T* allocate(Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    // Ends the program here, so callers store the result without a null test.
    if (!object) {
        log("Value: out of memory allocating a value");
        std::abort();
    }
    return object;
}

// Floating values outside the integer range have no defined conversion:
// they saturate, and NaN reads as 0.
int32_t floatingToInt(double v) {
    if (std::isnan(v)) return 0;
    // Both limits are exact as doubles, so what passes the two tests fits the cast, which drops
    // the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Negative values become 0 here and do not wrap, unlike a negative INTEGER read through
// asUnsignedInt.
uint32_t floatingToUnsigned(double v) {
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= static_cast<double>(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// atoi, without its undefined behaviour on overflow: out-of-range text
// saturates (and says so).
int32_t textToInt(const std::string& text) {
    // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // look like an overflow of this text.
    errno = 0;
    long parsed = std::strtol(text.c_str(), nullptr, 10);
    bool overflow = errno == ERANGE;
    // Needed where long has 64 bits: "3000000000" parses without ERANGE and is cut to 2147483647
    // here. Where long has 32 bits, strtol itself saturates and ERANGE alone reports it. Text that
    // does not start with a number gives 0, and "12abc" gives 12.
    if (parsed < INT32_MIN) {
        parsed = INT32_MIN;
        overflow = true;
    } else if (parsed > INT32_MAX) {
        parsed = INT32_MAX;
        overflow = true;
    }
    if (overflow)
        log("Value::asInt: \"%.64s\" is out of the integer range, clamped to %ld", text.c_str(), parsed);
    return static_cast<int32_t>(parsed);
}

uint32_t textToUnsigned(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

std::string formatFixed(double v, int digits) {
    std::ostringstream out;
    // A new stream takes the global locale, which could write a decimal comma or group the digits;
    // the classic locale keeps the point that utils::atof searches for.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << v;
    return out.str();
}

void appendTabs(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth), '\t');
}

// Declared ahead because describeMap and describe call each other, once per level of nesting.
void describe(const Value& value, int depth, std::string& out);

template <typename Map>
void describeMap(const Map& map, int depth, std::string& out) {
    // A nested map follows its "key: " on the same line, so it first breaks the line to put the
    // brace at its own indent. At depth 0 there is no key before it.
    if (depth > 0) out += '\n';
    appendTabs(out, depth);
    out += "{\n";
    for (const auto& entry : map) {
        appendTabs(out, depth + 1);
        // Decided at compile time: std::to_string takes no std::string, so an ordinary if would
        // not compile for maps with string keys.
        if constexpr (std::is_same_v<typename Map::key_type, std::string>) {
            out += entry.first;
        } else {
            out += std::to_string(entry.first);
        }
        out += ": ";
        describe(entry.second, depth + 1, out);
    }
    appendTabs(out, depth);
    out += "}\n";
}

// Collections recurse with depth + 1, anything else prints its asString text on the rest of the
// line. A vector of 5 and 6 at depth 0 gives "[", then "0: 5" and "1: 6" behind one tab each, then
// "]". `value` is const, so the const accessors are chosen, and the tag tested here keeps them
// from logging.
void describe(const Value& value, int depth, std::string& out) {
    switch (value.getType()) {
        case Value::Type::VECTOR: {
            if (depth > 0) out += '\n';
            appendTabs(out, depth);
            out += "[\n";
            size_t index = 0;
            for (const Value& element : value.asValueVector()) {
                appendTabs(out, depth + 1);
                out += std::to_string(index++);
                out += ": ";
                describe(element, depth + 1, out);
            }
            appendTabs(out, depth);
            out += "]\n";
            break;
        }
        case Value::Type::MAP:
            describeMap(value.asValueMap(), depth, out);
            break;
        case Value::Type::INT_KEY_MAP:
            describeMap(value.asIntKeyMap(), depth, out);
            break;
        default:
            out += value.asString();
            out += '\n';
            break;
    }
}

const char* typeName(Value::Type type) {
    switch (type) {
        case Value::Type::NONE:
            return "NONE";
        case Value::Type::BYTE:
            return "BYTE";
        case Value::Type::INTEGER:
            return "INTEGER";
        case Value::Type::UNSIGNED:
            return "UNSIGNED";
        case Value::Type::FLOAT:
            return "FLOAT";
        case Value::Type::DOUBLE:
            return "DOUBLE";
        case Value::Type::BOOLEAN:
            return "BOOLEAN";
        case Value::Type::STRING:
            return "STRING";
        case Value::Type::VECTOR:
            return "VECTOR";
        case Value::Type::MAP:
            return "MAP";
        case Value::Type::INT_KEY_MAP:
            return "INT_KEY_MAP";
    }
    // Reached only by a tag outside the enumeration. The switch has no default, so a compiler that
    // checks enum switches can point at a type added without a name.
    return "?";
}

// Target of the mutable collection accessors when the tag does not match:
// emptied on every such call so nothing leaks from one mistake into the next.
template <typename Collection>
Collection& scratch() {
    // One object per collection type and thread. Two mismatched calls on the same thread return
    // the same object, so the second empties what the first caller may still hold, and what is
    // written to it does not reach the Value.
    thread_local Collection collection;
    collection.clear();
    return collection;
}

}  // namespace

// ---- construction ----------------------------------------------------------

Value::Value(unsigned char v) : _type(Type::BYTE) {
    // Clears the bytes that the smaller member leaves untouched, since copies and moves of scalars
    // take the union as a whole.
    _field.word = 0;
    _field.byteVal = v;
}

Value::Value(int32_t v) : _type(Type::INTEGER) {
    _field.word = 0;
    _field.intVal = v;
}

Value::Value(uint32_t v) : _type(Type::UNSIGNED) {
    _field.word = 0;
    _field.unsignedVal = v;
}

Value::Value(float v) : _type(Type::FLOAT) {
    _field.word = 0;
    _field.floatVal = v;
}

Value::Value(double v) : _type(Type::DOUBLE) {
    _field.doubleVal = v;
}

Value::Value(bool v) : _type(Type::BOOLEAN) {
    _field.word = 0;
    _field.boolVal = v;
}

Value::Value(const char* v) : _type(Type::STRING) {
    // std::string may not be built from a null pointer, so null is replaced by a literal; the type
    // is STRING in both cases.
    _field.strVal = allocate<std::string>(v ? v : "");
}

Value::Value(const std::string& v) : _type(Type::STRING) {
    _field.strVal = allocate<std::string>(v);
}

Value::Value(const ValueVector& v) : _type(Type::VECTOR) {
    _field.vectorVal = allocate<ValueVector>(v);
}

// Takes over the caller's elements; only the vector object that holds them is allocated anew. The
// other rvalue overloads for collections do the same.
Value::Value(ValueVector&& v) : _type(Type::VECTOR) {
    _field.vectorVal = allocate<ValueVector>(std::move(v));
}

Value::Value(const ValueMap& v) : _type(Type::MAP) {
    _field.mapVal = allocate<ValueMap>(v);
}

Value::Value(ValueMap&& v) : _type(Type::MAP) {
    _field.mapVal = allocate<ValueMap>(std::move(v));
}

Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = allocate<ValueMapIntKey>(v);
}

Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = allocate<ValueMapIntKey>(std::move(v));
}

// Starts as a valid NONE because the assignment reads the current tag and may release what it
// names; with an unset tag it could delete a garbage pointer.
Value::Value(const Value& other) : _type(Type::NONE) {
    _field.word = 0;
    *this = other;
}

// The source gives up its pointer, so its destructor has nothing to delete. Being noexcept also
// lets a growing std::vector move its values instead of deep-copying them.
Value::Value(Value&& other) noexcept : _field(other._field), _type(other._type) {
    other._field.word = 0;
    other._type = Type::NONE;
}

Value::~Value() {
    clear();
}

// ---- assignment ------------------------------------------------------------

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    // With equal tags both sides own an object of the same kind, so assigning its content avoids a
    // new holder, and the tag stays as it is.
    if (_type == other._type) {
        // Same kind: reuse what this value already owns.
        switch (_type) {
            case Type::STRING:
                *_field.strVal = *other._field.strVal;
                break;
            case Type::VECTOR:
                *_field.vectorVal = *other._field.vectorVal;
                break;
            case Type::MAP:
                *_field.mapVal = *other._field.mapVal;
                break;
            case Type::INT_KEY_MAP:
                *_field.intKeyMapVal = *other._field.intKeyMapVal;
                break;
            default:
                _field = other._field;
                break;
        }
        return *this;
    }
    // The copy is finished before adopt releases the old content. `other` may therefore live
    // inside this value, as when a map is replaced by a string that it contains.
    Field copy;
    copy.word = 0;
    switch (other._type) {
        case Type::STRING:
            copy.strVal = allocate<std::string>(*other._field.strVal);
            break;
        case Type::VECTOR:
            copy.vectorVal = allocate<ValueVector>(*other._field.vectorVal);
            break;
        case Type::MAP:
            copy.mapVal = allocate<ValueMap>(*other._field.mapVal);
            break;
        case Type::INT_KEY_MAP:
            copy.intKeyMapVal = allocate<ValueMapIntKey>(*other._field.intKeyMapVal);
            break;
        default:
            copy = other._field;
            break;
    }
    adopt(other._type, copy);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach the source first: it may live inside what this value owns.
    Field taken = other._field;
    Type type = other._type;
    other._field.word = 0;
    other._type = Type::NONE;
    // For `v = std::move(v.asValueVector()[0])` this deletes the vector along with the source
    // element. That element is NONE by now, so the content just taken is not deleted with it.
    adopt(type, taken);
    return *this;
}

Value& Value::operator=(unsigned char v) {
    // reset comes before the store: it releases a string or collection and sets the new tag. If
    // the type already matches it does nothing, and the store simply overwrites the old number.
    // The other scalar assignments follow the same order.
    reset(Type::BYTE);
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int32_t v) {
    reset(Type::INTEGER);
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(uint32_t v) {
    reset(Type::UNSIGNED);
    _field.unsignedVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    reset(Type::FLOAT);
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v) {
    reset(Type::DOUBLE);
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    reset(Type::BOOLEAN);
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v) {
    // The std::string selects the string overload; assigning the bare pointer would call this
    // operator again without end.
    return *this = std::string(v ? v : "");
}

Value& Value::operator=(const std::string& v) {
    // An existing string object is reused. The tag must be tested first, because for other types
    // the same union bytes hold a number or a pointer to something else.
    if (_type == Type::STRING) {
        *_field.strVal = v;
    } else {
        Field field;
        // Allocated before adopt clears this value, so `v` may refer to text inside the collection
        // being replaced.
        field.strVal = allocate<std::string>(v);
        adopt(Type::STRING, field);
    }
    return *this;
}

Value& Value::operator=(const ValueVector& v) {
    if (_type == Type::VECTOR) {
        *_field.vectorVal = v;
    } else {
        Field field;
        field.vectorVal = allocate<ValueVector>(v);
        adopt(Type::VECTOR, field);
    }
    return *this;
}

Value& Value::operator=(ValueVector&& v) {
    if (_type == Type::VECTOR) {
        *_field.vectorVal = std::move(v);
    } else {
        Field field;
        // The elements are moved out before adopt deletes the old content, so `v` may be a vector
        // nested in the map that this value owns.
        field.vectorVal = allocate<ValueVector>(std::move(v));
        adopt(Type::VECTOR, field);
    }
    return *this;
}

Value& Value::operator=(const ValueMap& v) {
    if (_type == Type::MAP) {
        *_field.mapVal = v;
    } else {
        Field field;
        field.mapVal = allocate<ValueMap>(v);
        adopt(Type::MAP, field);
    }
    return *this;
}

Value& Value::operator=(ValueMap&& v) {
    if (_type == Type::MAP) {
        *_field.mapVal = std::move(v);
    } else {
        Field field;
        // Same order as for vectors: move first, release the old content afterwards.
        field.mapVal = allocate<ValueMap>(std::move(v));
        adopt(Type::MAP, field);
    }
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) {
    if (_type == Type::INT_KEY_MAP) {
        *_field.intKeyMapVal = v;
    } else {
        Field field;
        field.intKeyMapVal = allocate<ValueMapIntKey>(v);
        adopt(Type::INT_KEY_MAP, field);
    }
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v) {
    if (_type == Type::INT_KEY_MAP) {
        *_field.intKeyMapVal = std::move(v);
    } else {
        Field field;
        field.intKeyMapVal = allocate<ValueMapIntKey>(std::move(v));
        adopt(Type::INT_KEY_MAP, field);
    }
    return *this;
}

// ---- conversions -----------------------------------------------------------

unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            // Keeps the low eight bits and does not saturate: 300 gives 44 and -1 gives 255.
            return static_cast<unsigned char>(_field.intVal);
        case Type::UNSIGNED:
            return static_cast<unsigned char>(_field.unsignedVal);
        case Type::FLOAT:
            // Goes through the integer range first, so the result is defined for any input: 300.7
            // becomes 300 and then 44, while 1e10 saturates to 2147483647 and then gives 255.
            return static_cast<unsigned char>(floatingToInt(_field.floatVal));
        case Type::DOUBLE:
            return static_cast<unsigned char>(floatingToInt(_field.doubleVal));
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return static_cast<unsigned char>(textToInt(*_field.strVal));
        default:
            return 0;
    }
}

int32_t Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::UNSIGNED:
            // Reinterprets the bits, so 4294967295 reads as -1, whereas the same number held as a
            // DOUBLE saturates to 2147483647.
            return static_cast<int32_t>(_field.unsignedVal);
        case Type::FLOAT:
            return floatingToInt(_field.floatVal);
        case Type::DOUBLE:
            return floatingToInt(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return textToInt(*_field.strVal);
        default:
            return 0;
    }
}

uint32_t Value::asUnsignedInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            // Wraps modulo 2^32, so -1 reads as 4294967295; a FLOAT or DOUBLE of -1 gives 0 below.
            return static_cast<uint32_t>(_field.intVal);
        case Type::UNSIGNED:
            return _field.unsignedVal;
        case Type::FLOAT:
            return floatingToUnsigned(_field.floatVal);
        case Type::DOUBLE:
            return floatingToUnsigned(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1u : 0u;
        case Type::STRING:
            return textToUnsigned(*_field.strVal);
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::BYTE:
            return static_cast<float>(_field.byteVal);
        case Type::INTEGER:
            // A float has 24 significant bits, so larger integers may be rounded: 16777217 gives
            // 16777216.
            return static_cast<float>(_field.intVal);
        case Type::UNSIGNED:
            return static_cast<float>(_field.unsignedVal);
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return static_cast<float>(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0f : 0.0f;
        case Type::STRING:
            // utils::atof cuts the text after seven decimals and does not round: "0.123456789" is
            // read as 0.1234567.
            return static_cast<float>(utils::atof(_field.strVal->c_str()));
        default:
            return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return static_cast<double>(_field.byteVal);
        case Type::INTEGER:
            return static_cast<double>(_field.intVal);
        case Type::UNSIGNED:
            return static_cast<double>(_field.unsignedVal);
        case Type::FLOAT:
            return static_cast<double>(_field.floatVal);
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            // The seven-decimal cut applies here too, so a DOUBLE turned into text by asString and
            // read back keeps its first seven decimals at most.
            return utils::atof(_field.strVal->c_str());
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::UNSIGNED:
            return _field.unsignedVal != 0;
        case Type::FLOAT:
            // Compares with zero exactly, so tiny values and NaN count as true.
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // Only these two exact spellings are false. "False", "no" and "0.0" are all true.
            return !(*_field.strVal == "0" || *_field.strVal == "false");
        default:
            return false;
    }
}

// Collections and NONE have no text of their own and give an empty string; getDescription is the
// call that prints the content of a collection.
std::string Value::asString() const {
    switch (_type) {
        case Type::STRING:
            return *_field.strVal;
        case Type::BYTE:
            // A byte becomes the character with that code, not its decimal digits: 65 gives "A",
            // and 0 gives a string of length one that holds a NUL.
            return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::UNSIGNED:
            return std::to_string(_field.unsignedVal);
        case Type::FLOAT:
            // Fixed notation with seven decimals, trailing zeros included: 0.5 gives "0.5000000".
            return formatFixed(static_cast<double>(_field.floatVal), 7);
        case Type::DOUBLE:
            return formatFixed(_field.doubleVal, 16);
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        default:
            return std::string();
    }
}

// ---- collections -----------------------------------------------------------

ValueVector& Value::asValueVector() {
    // Returns the owned vector itself, so changes go straight into this value. The reference dies
    // when the value is destroyed or takes another type.
    if (_type == Type::VECTOR) return *_field.vectorVal;
    log("Value::asValueVector: the value is %s, not VECTOR", typeName(_type));
    return scratch<ValueVector>();
}

// Callers that only read share one constant empty vector on a mismatch, so unlike the mutable
// overload no later call can change what they were given.
const ValueVector& Value::asValueVector() const {
    if (_type == Type::VECTOR) return *_field.vectorVal;
    log("Value::asValueVector: the value is %s, not VECTOR", typeName(_type));
    return ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    // A map with integer keys does not pass this test: MAP and INT_KEY_MAP are separate types, and
    // neither is converted to the other.
    if (_type == Type::MAP) return *_field.mapVal;
    log("Value::asValueMap: the value is %s, not MAP", typeName(_type));
    return scratch<ValueMap>();
}

const ValueMap& Value::asValueMap() const {
    if (_type == Type::MAP) return *_field.mapVal;
    log("Value::asValueMap: the value is %s, not MAP", typeName(_type));
    return ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    log("Value::asIntKeyMap: the value is %s, not INT_KEY_MAP", typeName(_type));
    return scratch<ValueMapIntKey>();
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    log("Value::asIntKeyMap: the value is %s, not INT_KEY_MAP", typeName(_type));
    return ValueMapIntKeyNull;
}

std::string Value::getDescription() const {
    // The leading newline puts the first bracket or scalar on a line of its own when the text
    // follows a log prefix.
    std::string out("\n");
    describe(*this, 0, out);
    return out;
}

// ---- internals -------------------------------------------------------------

void Value::clear() {
    // Deleting a collection runs the destructor of each value in it, which comes back here, so a
    // whole tree is released from its root.
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    // Leaves a valid NONE, so a second clear, or the destructor after it, deletes nothing.
    _field.word = 0;
    _type = Type::NONE;
}

void Value::reset(Type type) {
    // An equal type keeps its content: reset to STRING does not empty a value that is already a
    // string.
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING:
            _field.strVal = allocate<std::string>();
            break;
        case Type::VECTOR:
            _field.vectorVal = allocate<ValueVector>();
            break;
        case Type::MAP:
            _field.mapVal = allocate<ValueMap>();
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = allocate<ValueMapIntKey>();
            break;
        default:
            // Scalars start from the zeroed word that clear left behind.
            break;
    }
    // Set last, once the union holds a matching object. If an allocation above throws, the value
    // remains the NONE that clear made it.
    _type = type;
}

// Takes ownership of the pointer in `field`, which must match `type` and must not be the one this
// value already holds, since clear deletes that first.
void Value::adopt(Type type, Field field) {
    clear();
    _field = field;
    _type = type;
}

}  // namespace lark
