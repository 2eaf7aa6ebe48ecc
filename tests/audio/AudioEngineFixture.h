// The audio engine on a loopback device, driven by the director's
// scheduler: tests render the mix and run frames between the slices.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "lark/audio/ios/AudioEngine.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/audio/LoopbackOutput.h"
#include "tests/support/GeneratedFixtures.h"

namespace lark {
namespace test {

using experimental::AudioEngine;
using State = experimental::AudioEngine::InstanceState;

// Threads of this process now.
inline int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') ++count;
        }
        closedir(dir);
    }
    return count;
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(output.available()) << "OpenAL Soft has no loopback device";
        scheduler = Director::getInstance()->getScheduler();
        ASSERT_TRUE(AudioEngine::lazyInit());
    }
    void TearDown() override {
        AudioEngine::end();
        AudioEngine::setMaxAudioInstance(24);
        // Functions the engine posted before it ended run (and do nothing).
        scheduler->update(0.0f);
    }

    // One frame of `dt` seconds.
    void frame(float dt = 1.0f / 60.0f) { scheduler->update(dt); }

    // Frames (and rendered mix, which is what moves the sources on) until
    // the condition holds; false after `seconds` of wall time.
    bool runUntil(const std::function<bool()>& condition, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            output.render(0.01);
            frame(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool waitPlaying(int id) {
        return runUntil([id] { return AudioEngine::getState(id) == State::PLAYING; });
    }

    // Renders with a frame of the scheduler after every 10 ms slice.
    StereoMix play(double seconds) {
        return output.render(seconds, [this] { frame(0.01f); });
    }

    LoopbackOutput output;
    Scheduler* scheduler = nullptr;
};

}  // namespace test
}  // namespace lark
