#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeCall.h"

#include "lark/base/Log.h"

namespace {

bool isBooleanNumber(const JSBBridgeObject& object) {
    return object.kind() == JSBBridgeObject::Kind::kNumber &&
           (object.numberType() == 'c' || object.numberType() == 'B');
}

// The one-character encodings the bridge reads a result of; 0 for any
// other.
char supportedReturnType(const std::string& type) {
    if (type.size() != 1) {
        return 0;
    }
    switch (type[0]) {
        case 'v':
        case '@':
        case 'c':
        case 'B':
        case 'i':
        case 'f':
            return type[0];
        default:
            return 0;
    }
}

}  // namespace

bool JSBBridgeCall::argumentsFit(const JSBBridgeMethod& method,
                                 const std::vector<JSBBridgeObject>& arguments) const {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const JSBBridgeObject& argument = arguments[i];
        if (argument.isNil()) {
            continue;
        }
        // The platform passes a boolean number as a one-byte BOOL and any
        // other value as an object pointer: a BOOL where an object is
        // expected (or the reverse) would hand the method garbage.
        const bool wantsBool = method.parameters[i] == JSBBridgeParameter::kBool;
        if (wantsBool != isBooleanNumber(argument)) {
            return false;
        }
    }
    return true;
}

bool JSBBridgeCall::invoke(std::vector<JSBBridgeObject>& arguments) {
    if (_errorCode != 0) {
        return false;
    }
    bool classFound = false;
    const JSBBridgeMethod* method =
        JSBBridgeRegistry::getInstance().findClassMethod(_className, _methodName, &classFound);
    if (method == nullptr) {
        _errorCode = classFound ? kNoSuchMethod : kNoSuchClass;
        return false;
    }
    _method = method;
    return invokeMethod(*method, arguments);
}

bool JSBBridgeCall::invokeMethod(const JSBBridgeMethod& found, std::vector<JSBBridgeObject>& arguments) {
    if (_errorCode != 0) {
        return false;
    }
    const JSBBridgeMethod* method = &found;
    if (arguments.size() != method->parameters.size()) {
        _errorCode = kWrongArgumentCount;
        return false;
    }
    if (!argumentsFit(*method, arguments)) {
        _errorCode = kUnsupportedType;
        return false;
    }
    const char type = supportedReturnType(method->returnType);
    if (type == 0) {
        lark::log("not support return type = %s", method->returnType.c_str());
        _errorCode = kUnsupportedType;
        return false;
    }
    // A null or undefined argument stays nil in its place; a BOOL
    // parameter reads it as NO.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].isNil() && method->parameters[i] == JSBBridgeParameter::kBool) {
            arguments[i] = JSBBridgeObject::boolean(false);
        }
    }
    _result = method->call(arguments);
    switch (type) {
        case '@':
            _resultKind = objectKind(_result);
            break;
        case 'c':
        case 'B':
            _resultKind = ResultKind::kBoolean;
            break;
        case 'i':
            _resultKind = ResultKind::kInteger;
            break;
        case 'f':
            _resultKind = ResultKind::kFloat;
            break;
        default:
            break;
    }
    return true;
}
