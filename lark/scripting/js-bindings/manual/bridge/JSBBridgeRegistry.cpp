/*
 * Keeps the table of callable class methods, nested maps from class name to selector to method,
 * and the checked reading of boxed numbers as int. Entries are checked before they are stored, and
 * a lookup hands out a pointer into the table itself, not a copy. Both ways of changing the table
 * raise one generation counter, by which a holder of such a pointer learns to look the method up
 * again.
 */
#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"

#include <algorithm>
#include <limits>

#include "lark/base/Log.h"

JSBBridgeObject JSBBridgeObject::number(char type, double value) {
    JSBBridgeObject object(Kind::kNumber, std::string());
    object._numberType = type;
    object._number = value;
    return object;
}

int JSBBridgeObject::intValue() const {
    // Out of range or NaN would be undefined behaviour in a plain cast.
    if (!(_number > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
          _number < static_cast<double>(std::numeric_limits<int>::max()) + 1.0)) {
        return 0;
    }
    return static_cast<int>(_number);
}

JSBBridgeRegistry& JSBBridgeRegistry::getInstance() {
    static JSBBridgeRegistry s_registry;
    return s_registry;
}

size_t JSBBridgeRegistry::parameterCountOf(const std::string& selector) {
    return static_cast<size_t>(std::count(selector.begin(), selector.end(), ':'));
}

bool JSBBridgeRegistry::addClassMethod(const std::string& className, const std::string& selector,
                                       JSBBridgeMethod method) {
    const auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (className.empty() || selector.empty() || holdsNul(className) || holdsNul(selector)) {
        lark::log("JSBBridgeRegistry::addClassMethod: a class or selector name is empty or holds a NUL");
        return false;
    }
    if (parameterCountOf(selector) != method.parameters.size()) {
        lark::log("JSBBridgeRegistry::addClassMethod: %s %s names %zu parameters, the method has %zu",
                  className.c_str(), selector.c_str(), parameterCountOf(selector), method.parameters.size());
        return false;
    }
    if (!method.call) {
        lark::log("JSBBridgeRegistry::addClassMethod: %s %s has no function", className.c_str(),
                  selector.c_str());
        return false;
    }
    // Entering the same names again overwrites the method in place: a pointer found earlier then
    // reads the new one.
    _classes[className][selector] = std::move(method);
    ++_generation;
    return true;
}

void JSBBridgeRegistry::removeClass(const std::string& className) {
    // Pointers found earlier to this class's methods dangle from here on. The generation rises
    // even when the class was unknown.
    _classes.erase(className);
    ++_generation;
}

bool JSBBridgeRegistry::hasClass(const std::string& className) const {
    return _classes.find(className) != _classes.end();
}

const JSBBridgeMethod* JSBBridgeRegistry::findClassMethod(const std::string& className,
                                                          const std::string& selector,
                                                          bool* classFound) const {
    auto owner = _classes.find(className);
    if (classFound != nullptr) {
        *classFound = owner != _classes.end();
    }
    if (owner == _classes.end()) {
        return nullptr;
    }
    auto method = owner->second.find(selector);
    // Map nodes do not move, so the pointer survives the entering of other methods.
    return method == owner->second.end() ? nullptr : &method->second;
}
