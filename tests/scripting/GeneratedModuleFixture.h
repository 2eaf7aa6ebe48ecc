// A started host with the generated engine module and the core
// registration, and the class helper the boot scripts give every class for
// subclassing, for tests that drive engine classes from script.
#pragma once

#include <string>
#include <vector>

#include "lark/base/Ref.h"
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
        std::vector<JSRegistrationFunction> registrations{register_all_lark, register_lark_js_core};
        for (JSRegistrationFunction more : moreRegistrations()) {
            registrations.push_back(more);
        }
        _host = startInstalledHost(registrations);
        ASSERT_TRUE(_host->isLive());
    }

    // What the engine needs before the host starts (nothing here).
    virtual void prepareEngine() {}
    // Registrations after the generated module and the core set (none here).
    virtual std::vector<JSRegistrationFunction> moreRegistrations() { return {}; }

    ScriptingCore* _host = nullptr;
};

}  // namespace test
}  // namespace lark
