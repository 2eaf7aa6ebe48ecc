// Checks of a script the watchdog stops: run in a fresh turn, it ends early
// (a few limits at most) with one report. And a native that calls script as
// the engine does and goes on whatever happened there.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark {
namespace test {

// How many limits a stopped script may take, however loaded the machine.
constexpr int kStopWithinLimits = 8;

// The next turn, as the client's run loop begins it.
inline void beginTurn(ScriptingCore* host) {
    host->beginScriptTurn();
    ScriptWatchdog::getInstance().beat();
}

inline void expectStoppedOnce(ScriptingCore* host, const std::string& file, std::chrono::milliseconds limit) {
    beginTurn(host);
    const std::size_t errorsBefore = host->errorLog().errorCount();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host->runScriptFile(file)) << file << " ran to its end";
    EXPECT_LT(std::chrono::steady_clock::now() - start, limit * kStopWithinLimits) << file;
    EXPECT_EQ(host->errorLog().errorCount(), errorsBefore + 1) << file;
    EXPECT_TRUE(host->isScriptTurnStopped()) << file;
}

// callEachAndGoOn(f, g, ...): calls each function through a callback
// wrapper, as the engine calls script, and returns normally whatever they
// did: a native that swallows a stop.
inline bool callEachAndGoOn(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    for (unsigned i = 0; i < argc; ++i) {
        JSFunctionWrapper wrapper(cx, nullptr, args[i]);
        JS::RootedValue ignored(cx);
        wrapper.invoke(JS::HandleValueArray::empty(), &ignored);
    }
    args.rval().setUndefined();
    return true;
}

// Defines callEachAndGoOn on the global object.
inline bool defineCallEachAndGoOn(JSContext* cx, JSObject* global) {
    JS::RootedObject globalObject(cx, global);
    JSAutoRealm realm(cx, globalObject);
    return JS_DefineFunction(cx, globalObject, "callEachAndGoOn", callEachAndGoOn, 0, 0) != nullptr;
}

}  // namespace test
}  // namespace lark
