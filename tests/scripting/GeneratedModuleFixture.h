// A started host with the generated engine module and the core
// registration, and the class helper the boot scripts give every class for
// subclassing, for tests that drive engine classes from script.
#pragma once

#include <string>

#include "lark/core/Ref.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {

// What the boot scripts give every class for subclassing: a constructor
// that runs `ctor` with the arguments, the class's prototype as parent.
inline const char* const kGeneratedModulePrepare =
    "var lk = this.lk || {}; this.lk = lk;"
    "lk.Class = function () {};"
    "lk.Class.extend = function (props) {"
    "  var Base = this;"
    "  var Sub = function () { if (this.ctor) { this.ctor.apply(this, arguments); } };"
    "  Sub.prototype = Object.create(Base.prototype);"
    "  for (var key in props) { Sub.prototype[key] = props[key]; }"
    "  Sub.extend = lk.Class.extend;"
    "  return Sub;"
    "};";

class GeneratedModuleTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        prepareEngine();
        writeFile("script/jsb_prepare.js", kGeneratedModulePrepare);
        _host = startInstalledHost({register_all_lark, register_lark_js_core});
        ASSERT_TRUE(_host->isLive());
    }

    // What the engine needs before the host starts (nothing here).
    virtual void prepareEngine() {}

    // The message of the error a statement throws ("" when it throws none).
    std::string thrownBy(const std::string& statement) {
        return evalToString("(function () { try { " + statement +
                            "; return ''; } catch (e) { return e.message; } })()");
    }

    // The native behind a global script variable.
    template <class T>
    T* nativeOf(const char* variable) {
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        JSAutoRealm realm(context, globalObject);
        JS::RootedValue value(context);
        if (!JS_GetProperty(context, globalObject, variable, &value) || !value.isObject()) {
            return nullptr;
        }
        return dynamic_cast<T*>(static_cast<Ref*>(jsb_native_of(&value.toObject())));
    }

    ScriptingCore* _host = nullptr;
};

}  // namespace test
}  // namespace lark
