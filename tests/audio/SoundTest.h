// What the audio tests share: a loopback output to render the mix, a
// temporary directory for the tone files they write, and the main thread's
// frames (scheduler updates and the autorelease pool's drain).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/audio/SignalCheck.h"
#include "tests/audio/SoundLoopbackOutput.h"
#include "tests/audio/ToneFiles.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

class SoundTest : public ::testing::Test {
protected:
    // Players watch their ends on the director's scheduler: there is one
    // from the start.
    SoundTest() { Director::getInstance(); }

    Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
    void runFrame() { scheduler()->update(1.0f / 60.0f); }
    void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::string tone(const std::string& name, const ToneSpec& spec = ToneSpec()) {
        return toneFile(dir / name, spec);
    }

    ScopedSoundLoopback loopback;
    TempDir dir{"sound"};
};

}  // namespace test
}  // namespace lark
