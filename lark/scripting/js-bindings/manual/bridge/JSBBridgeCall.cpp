#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeCall.h"

#include "lark/base/Log.h"

namespace {

bool holdsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

bool isBooleanNumber(const JSBBridgeObject& object) {
    return object.kind() == JSBBridgeObject::Kind::kNumber &&
           (object.numberType() == 'c' || object.numberType() == 'B');
}

bool isSupportedReturnType(const std::string& type) {
    return type == "v" || type == "@" || type == "c" || type == "B" || type == "i" || type == "f";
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

bool JSBBridgeCall::invoke(std::vector<JSBBridgeObject> arguments) {
    if (_errorCode != 0) {
        return false;
    }
    if (holdsNul(_className) || holdsNul(_methodName)) {
        _errorCode = kNamesMissing;
        return false;
    }
    const JSBBridgeRegistry& registry = JSBBridgeRegistry::getInstance();
    if (!registry.hasClass(_className)) {
        _errorCode = kNoSuchClass;
        return false;
    }
    const JSBBridgeMethod* method = registry.findClassMethod(_className, _methodName);
    if (method == nullptr) {
        _errorCode = kNoSuchMethod;
        return false;
    }
    if (arguments.size() != method->parameters.size()) {
        _errorCode = kWrongArgumentCount;
        return false;
    }
    if (!argumentsFit(*method, arguments)) {
        _errorCode = kUnsupportedType;
        return false;
    }
    if (!isSupportedReturnType(method->returnType)) {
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
    JSBBridgeObject result = method->call(arguments);
    const std::string& type = method->returnType;
    if (type == "@") {
        storeObject(std::move(result));
    } else if (type == "c" || type == "B") {
        _resultKind = ResultKind::kBoolean;
        _bool = result.boolValue();
    } else if (type == "i") {
        _resultKind = ResultKind::kInteger;
        _int = result.intValue();
    } else if (type == "f") {
        _resultKind = ResultKind::kFloat;
        _float = result.floatValue();
    }
    return true;
}

void JSBBridgeCall::storeObject(JSBBridgeObject object) {
    switch (object.kind()) {
        case JSBBridgeObject::Kind::kNil:
        case JSBBridgeObject::Kind::kDictionary:
            _resultKind = ResultKind::kNone;
            break;
        case JSBBridgeObject::Kind::kNumber:
            if (object.numberType() == 'B') {
                _resultKind = ResultKind::kBoolean;
                _bool = object.boolValue();
            } else if (object.numberType() == 'i') {
                _resultKind = ResultKind::kInteger;
                _int = object.intValue();
            } else {
                _resultKind = ResultKind::kFloat;
                _float = object.floatValue();
            }
            break;
        case JSBBridgeObject::Kind::kString:
        case JSBBridgeObject::Kind::kOther:
            _resultKind = ResultKind::kString;
            _string = object.takeText();
            break;
    }
}
