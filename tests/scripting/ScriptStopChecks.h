// Checks of a script the watchdog stops: run in a fresh turn, it ends early
// (a few limits at most) with one report.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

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

}  // namespace test
}  // namespace lark
