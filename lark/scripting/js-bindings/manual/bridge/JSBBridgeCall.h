// One call through the bridge: the class and method named by the script,
// the outcome code and the result, built for one callStaticMethod and gone
// at its end.
//
// invoke() finds the method in JSBBridgeRegistry and runs it. Everything
// that can refuse the call is judged before the method runs, so a refused
// call has no side effect: the names (the caller marks a name that cannot
// be a platform name), the class, the method, the number of arguments
// against the selector's parameters, the kind of each argument against its
// parameter, and the return type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"

class JSBBridgeCall {
public:
    // Outcome codes; 0 is success.
    static constexpr int32_t kUnsupportedType = -1;
    static constexpr int32_t kNamesMissing = -2;
    static constexpr int32_t kNoSuchMethod = -3;
    // The number of arguments differs from the selector's parameters.
    static constexpr int32_t kWrongArgumentCount = -4;
    static constexpr int32_t kNoSuchClass = -5;

    enum class ResultKind { kNone, kInteger, kFloat, kBoolean, kString };

    JSBBridgeCall() = default;
    JSBBridgeCall(std::string className, std::string methodName)
        : _className(std::move(className)), _methodName(std::move(methodName)) {}

    // Marks the call failed before invoke (an argument the bridge cannot
    // pass: kUnsupportedType; a name holding NUL: kNamesMissing); the first
    // failure stays, and invoke then does nothing.
    void fail(int32_t code) {
        if (_errorCode == 0) {
            _errorCode = code;
        }
    }
    // Runs the method with one value per script argument (nil for null and
    // undefined; a nil for a BOOL parameter becomes NO in the list).
    // Returns false with errorCode() set when it was refused.
    bool invoke(std::vector<JSBBridgeObject>& arguments);
    // The same with the method already found (by an earlier call of the
    // same names while the registry is unchanged).
    bool invokeMethod(const JSBBridgeMethod& method, std::vector<JSBBridgeObject>& arguments);
    // The method invoke found, or null.
    const JSBBridgeMethod* foundMethod() const { return _method; }
    const std::string& className() const { return _className; }
    const std::string& methodName() const { return _methodName; }

    int32_t errorCode() const { return _errorCode; }
    // How the result reaches the script; its value is read from result()
    // by that kind (boolValue, intValue, floatValue or text).
    ResultKind resultKind() const { return _resultKind; }
    const JSBBridgeObject& result() const { return _result; }

    // The kind of a method's object ("@") result: a number by its type, a
    // string or another object as text, nil and dictionaries as nothing.
    static ResultKind objectKind(const JSBBridgeObject& object) {
        switch (object.kind()) {
            case JSBBridgeObject::Kind::kNumber:
                if (object.numberType() == 'B') {
                    return ResultKind::kBoolean;
                }
                return object.numberType() == 'i' ? ResultKind::kInteger : ResultKind::kFloat;
            case JSBBridgeObject::Kind::kString:
            case JSBBridgeObject::Kind::kOther:
                return ResultKind::kString;
            case JSBBridgeObject::Kind::kNil:
            case JSBBridgeObject::Kind::kDictionary:
                break;
        }
        return ResultKind::kNone;
    }

private:
    bool argumentsFit(const JSBBridgeMethod& method, const std::vector<JSBBridgeObject>& arguments) const;

    int32_t _errorCode = 0;
    const JSBBridgeMethod* _method = nullptr;
    std::string _className;
    std::string _methodName;
    ResultKind _resultKind = ResultKind::kNone;
    // What the method returned: the result is read from it in place.
    JSBBridgeObject _result;
};
