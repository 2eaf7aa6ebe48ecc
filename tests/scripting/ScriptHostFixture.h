// A started script host over a private resource folder, torn down after
// each test; the engine log is captured. Helpers evaluate script text and
// read globals back.
#pragma once

#include <gtest/gtest.h>
#include <js/GCAPI.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.ok());
        _savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
    }

    void TearDown() override {
        drainPool();
        ScriptingCore::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(_savedSearchPaths);
    }

    // Starts the host with the registrations given (after the default one).
    ScriptingCore* startHost(const std::vector<JSRegistrationFunction>& registrations = {}) {
        ScriptingCore* host = ScriptingCore::getInstance();
        for (JSRegistrationFunction registration : registrations) {
            host->addRegistrationCallback(registration);
        }
        host->start();
        return host;
    }

    // Started and installed as the engine's script engine, so dying natives
    // and node events reach it.
    ScriptingCore* startInstalledHost(const std::vector<JSRegistrationFunction>& registrations) {
        ScriptingCore* host = startHost(registrations);
        if (host->isLive()) {
            ScriptEngineManager::getInstance()->setScriptEngine(host);
        }
        return host;
    }

    // The frame's end: autoreleased natives go.
    void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A full, compacting collection: tenured objects move too.
    void compactingGC() {
        JS::PrepareForFullGC(cx());
        JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
    }

    JSContext* cx() { return ScriptingCore::getInstance()->getGlobalContext(); }
    JSObject* global() { return ScriptingCore::getInstance()->getGlobalObject(); }

    // Writes a file under the resource folder, making its directories.
    std::string writeFile(const std::string& relative, const std::string& bytes) {
        const std::string full = _dir / relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        FileUtils::getInstance()->purgeCachedEntries();
        return full;
    }

    bool eval(const std::string& source) { return ScriptingCore::getInstance()->evaluateString(source); }

    // Evaluates an expression; its result converted to text ("<failed>" when
    // evaluation failed).
    std::string evalToString(const std::string& expression) {
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        JSAutoRealm realm(context, globalObject);
        JS::RootedValue result(context);
        if (!ScriptingCore::getInstance()->evaluateScript("String(" + expression + ")", &result, context,
                                                          globalObject) ||
            !result.isString()) {
            return "<failed>";
        }
        JS::RootedString text(context, result.toString());
        JS::UniqueChars utf8 = JS_EncodeStringToUTF8(context, text);
        return utf8 ? utf8.get() : "<failed>";
    }

    // The message of the error a statement throws ("" when it throws none).
    std::string thrownBy(const std::string& statement) {
        return evalToString("(function () { try { " + statement +
                            "; return ''; } catch (e) { return String(e && e.message); } })()");
    }

    // The native Ref of class T the global variable stands for, or null.
    template <class T>
    T* nativeOf(const char* name) {
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        JSAutoRealm realm(context, globalObject);
        JS::RootedValue value(context);
        return JS_GetProperty(context, globalObject, name, &value) ? jsb_ref_argument<T>(value) : nullptr;
    }

    TempDir _dir{"lark-script"};
    LogCapture _log;

private:
    std::vector<std::string> _savedSearchPaths;
};

}  // namespace test
}  // namespace lark
