// The class methods scripts may call through JavaScriptObjCBridge.
//
// On iOS the bridge finds classes and selectors by name in the platform's
// object runtime, so a script could call any class method of any class.
// Here the client (and tests) enter each callable method in this table
// instead: class name, selector (the platform spelling, one ':' per
// parameter, e.g. "jsCall:"), the kind of each parameter, the return type
// encoding and the function that runs it. Nothing outside the table can
// be reached.
//
// Values cross the bridge boxed as the platform's objects would be:
// strings, numbers carrying their type encoding (a script number arrives as
// a float number, a script boolean as a number made from a BOOL, type "c"),
// dictionaries and other objects (known by their description). Main thread
// only: the client fills the table before scripts run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class JSBBridgeObject {
public:
    enum class Kind { kNil, kString, kNumber, kDictionary, kOther };

    static JSBBridgeObject nil() { return JSBBridgeObject(); }
    static JSBBridgeObject string(std::string&& text) {
        return JSBBridgeObject(Kind::kString, std::move(text));
    }
    // `type` is the number's type encoding: 'B' bool, 'c' char (a BOOL),
    // 'i' int, 'f' float, 'd' double, 'q' long long ...
    static JSBBridgeObject number(char type, double value);
    // What numberWithBool: makes: a number of type 'c'.
    static JSBBridgeObject boolean(bool value) { return number('c', value ? 1 : 0); }
    static JSBBridgeObject dictionary() { return JSBBridgeObject(Kind::kDictionary, "{}"); }
    // Any other object (an array, a date ...), known by its description.
    static JSBBridgeObject other(std::string description) {
        return JSBBridgeObject(Kind::kOther, std::move(description));
    }

    JSBBridgeObject() = default;

    // Makes this object the string of those bytes, reusing its storage
    // (a kept argument box refilled call after call, mostly with the text
    // it already holds: that is not copied again).
    void assignString(const char* bytes, std::size_t length) {
        _kind = Kind::kString;
        if (_text.size() != length || std::memcmp(_text.data(), bytes, length) != 0) {
            _text.assign(bytes, length);
        }
        _numberType = 0;
        _number = 0;
    }

    Kind kind() const { return _kind; }
    bool isNil() const { return _kind == Kind::kNil; }
    // A string's text, or another object's description.
    const std::string& text() const { return _text; }
    char numberType() const { return _numberType; }
    // Numbers as the platform reads them; 0 for anything else.
    bool boolValue() const { return _number != 0; }
    int intValue() const;
    float floatValue() const { return static_cast<float>(_number); }
    double doubleValue() const { return _number; }

private:
    JSBBridgeObject(Kind kind, std::string&& text) : _kind(kind), _text(std::move(text)) {}

    Kind _kind = Kind::kNil;
    std::string _text;
    char _numberType = 0;
    double _number = 0;
};

// How a parameter is passed: an object (a string or a number) or a BOOL.
enum class JSBBridgeParameter { kObject, kBool };

struct JSBBridgeMethod {
    std::vector<JSBBridgeParameter> parameters;
    // "v" (nothing), "@" (an object), "c" or "B" (BOOL), "i" (int), "f"
    // (float); other encodings ("d", "q", "^v" ...) can be entered and are
    // refused by the bridge before the method runs.
    std::string returnType;
    // Receives one value per parameter: a BOOL parameter a boolean number,
    // an object parameter a string, a number or nil. Returns the result
    // boxed: the object itself for "@", a number holding the value for the
    // others, anything for "v".
    std::function<JSBBridgeObject(const std::vector<JSBBridgeObject>& arguments)> call;
};

class JSBBridgeRegistry {
public:
    // The process-wide table (it stands for the platform's runtime).
    static JSBBridgeRegistry& getInstance();

    // Enters (or replaces) a class method. Refused, with a log line, when
    // the selector's ':' count differs from the parameter count, when a
    // name is empty or holds a NUL, or when the method has no function.
    bool addClassMethod(const std::string& className, const std::string& selector, JSBBridgeMethod method);
    // Removes every method of the class.
    void removeClass(const std::string& className);

    bool hasClass(const std::string& className) const;
    // The method, or null when the class has none of that selector (then
    // *classFound, when given, says whether the class is known at all).
    const JSBBridgeMethod* findClassMethod(const std::string& className, const std::string& selector,
                                           bool* classFound = nullptr) const;

    // The number of parameters a selector names: its ':' count.
    static size_t parameterCountOf(const std::string& selector);

    // Changes whenever a method is entered or a class removed: a method
    // found earlier may be used again while it is unchanged.
    uint64_t generation() const { return _generation; }

private:
    JSBBridgeRegistry() = default;

    std::map<std::string, std::map<std::string, JSBBridgeMethod>> _classes;
    uint64_t _generation = 0;
};
