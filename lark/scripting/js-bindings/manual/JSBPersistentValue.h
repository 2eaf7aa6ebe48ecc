// A script value that a native holder (a callback wrapper, a std::function)
// keeps alive. The host traces it while it holds something, so a collection
// that moves the value updates it; when the engine is released the host
// empties it first, so a holder that outlives the engine reads undefined
// and never touches a dead context. Main thread only.
#pragma once

#include <jsapi.h>

class ProxyRegistry;

class JSBPersistentValue {
public:
    JSBPersistentValue() = default;
    explicit JSBPersistentValue(const JS::Value& value) { set(value); }
    ~JSBPersistentValue() { clear(); }
    JSBPersistentValue(const JSBPersistentValue&) = delete;
    JSBPersistentValue& operator=(const JSBPersistentValue&) = delete;

    // Holds the value; without a live host it holds undefined.
    void set(const JS::Value& value);
    void clear();
    // Undefined when empty or when the engine went away.
    JS::Value get() const { return _value.get(); }
    bool isNullOrUndefined() const { return _value.get().isNullOrUndefined(); }

private:
    friend class ProxyRegistry;
    void detach();

    JS::Heap<JS::Value> _value;
    ProxyRegistry* _registry = nullptr;
};
