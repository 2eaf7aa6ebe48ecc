// A component whose behaviour is a script class loaded from a file.
//
// The file runs once, when the component is made; its last expression is
// the class (made with `lk.Class.extend`). The component's script object is
// a new object with that class's prototype (the class's constructor is not
// called), bound to the component and kept alive by it. The engine's
// `update`, `onEnter` and `onExit` reach the object's methods of the same
// names; `onAdd` and `onRemove` reach it through the base component.
//
// When the component dies its record goes with it: a script that kept the
// object still has a plain script object, never one that leads to a dead
// native. A file that does not load leaves a component that does nothing.
// Main thread only.
#pragma once

#include <jsapi.h>

#include <string>

#include "lark/scene/Component.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"

namespace lark {

class ComponentJS : public Component {
public:
    // Autoreleased; null only when it cannot be allocated.
    static ComponentJS* create(const std::string& scriptFileName);

    explicit ComponentJS(const std::string& scriptFileName);
    ~ComponentJS() override;

    void update(float delta) override;
    void onEnter() override;
    void onExit() override;

    // The script object, or null when the file did not load (or the script
    // engine went away).
    JSObject* getScriptObject() const;
    const std::string& getScriptFileName() const { return _scriptFileName; }
    bool isLoaded() const { return _loaded; }

    ComponentJS(const ComponentJS&) = delete;
    ComponentJS& operator=(const ComponentJS&) = delete;

private:
    void makeScriptObject(JSContext* cx, JS::HandleValue classValue);
    void callScript(const char* method, const JS::Value& argument);

    std::string _scriptFileName;
    JSBPersistentValue _scriptObject;
    bool _loaded = false;
};

}  // namespace lark
