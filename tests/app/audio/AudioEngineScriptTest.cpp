// The audio engines' script classes: a script plays a tone through
// jsb.AudioEngine on a loopback device and hears of its end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/audio/AudioEngineScriptClasses.h"
#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/AudioEngine.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/audio/LoopbackOutput.h"
#include "tests/audio/ToneFiles.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

using experimental::AudioEngine;

// Runs scripts against the real engines, with sound going to a loopback device that the test
// renders itself, so the result can be measured as samples.
class AudioEngineScriptTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // Checked before anything is written or started: a fatal failure here ends `SetUp()` and
        // the test body is not run.
        ASSERT_TRUE(output.available()) << "OpenAL Soft has no loopback device";
        writeFile("script/jsb_prepare.js", "");
        ASSERT_TRUE(writeTone(_dir / "tone.wav",
                              ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 0.3, 0.5}));
        // The host gets the function that registers the audio classes, so scripts find them as
        // soon as it is live.
        ASSERT_TRUE(startInstalledHost({register_lark_audioengine})->isLive());
    }
    void TearDown() override {
        // The engines hold script callbacks: they go before the host.
        AudioEngine::end();
        LarkSound::SimpleAudioEngine::end();
        // One tick of zero length after both engines have ended, so that anything due in the
        // scheduler runs while the script host still exists.
        Director::getInstance()->getScheduler()->update(0.0f);
        ScriptHostTest::TearDown();
    }

    // Renders the mix in 10 ms slices with a frame after each until the
    // script expression is true; the mix so far.
    StereoMix playUntil(const std::string& expression, double seconds = 10.0) {
        // The deadline is in real time, not in rendered time. When it passes, the mix so far is
        // returned just as on success, so callers have to check the script state themselves.
        StereoMix all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (evalToString(expression) != "true" && std::chrono::steady_clock::now() < deadline) {
            const StereoMix slice =
                output.render(0.01, [] { Director::getInstance()->getScheduler()->update(0.01f); });
            all.samples.insert(all.samples.end(), slice.samples.begin(), slice.samples.end());
            // Gives other threads a chance to run between slices, since rendering does not wait
            // for real time to pass.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return all;
    }

    // Gives the message of the exception, or an empty string when the statement does not throw.
    std::string thrownBy(const std::string& statement) {
        return evalToString("(function () { try { " + statement +
                            "; return ''; } catch (e) { return e.message; } })()");
    }

    LoopbackOutput output;
};

TEST_F(AudioEngineScriptTest, ScriptPlaysAToneAndHearsItsEnd) {
    ASSERT_TRUE(
        eval("var finished = null;"
             "var id = jsb.AudioEngine.play2d('tone.wav');"
             "jsb.AudioEngine.setFinishCallback(id, function (doneId, path) {"
             "  finished = doneId + ' ' + path; });"));
    EXPECT_EQ("0", evalToString("id"));
    const StereoMix mix = playUntil("finished !== null");
    EXPECT_EQ("0 tone.wav", evalToString("finished"));
    const size_t start = firstSound(mix, 0, 0, mix.frames());
    // Requires a fifth of a second of sound after the first audible sample, about 88 periods at
    // 440 Hz, so that the frequency can be measured within 2 Hz.
    ASSERT_LT(start + LoopbackOutput::kRate / 5, mix.frames());
    EXPECT_NEAR(440.0, frequencyOf(mix, 0, start, start + LoopbackOutput::kRate / 5), 2.0);
    // The id is gone once its end was told.
    EXPECT_EQ("-1", evalToString("jsb.AudioEngine.getState(id)"));
}

TEST_F(AudioEngineScriptTest, Play2dTakesAProfileOrNothingElse) {
    ASSERT_TRUE(eval("var profile = jsb.AudioEngine.getDefaultProfile();"));
    // The fourth argument may be a profile or null, but a plain object is refused with an
    // exception. A missing file is no script error: it gives the id -1.
    EXPECT_EQ("true", evalToString("jsb.AudioEngine.play2d('tone.wav', true, 0.5, profile) >= 0"));
    EXPECT_EQ("true", evalToString("jsb.AudioEngine.play2d('tone.wav', false, 1, null) >= 0"));
    EXPECT_EQ("-1", evalToString("jsb.AudioEngine.play2d('missing.wav')"));
    EXPECT_EQ("js_lark_audioengine_AudioEngine_play2d : Error processing arguments",
              thrownBy("jsb.AudioEngine.play2d('tone.wav', false, 1, {})"));
    EXPECT_EQ("js_lark_audioengine_AudioEngine_play2d : wrong number of arguments: 0, was expecting 1",
              thrownBy("jsb.AudioEngine.play2d()"));
    EXPECT_EQ("AudioEngine", evalToString("jsb.AudioEngine.prototype._className"));
    EXPECT_EQ("false", evalToString("jsb.AudioEngine.prototype.__is_ref"));
}

TEST_F(AudioEngineScriptTest, SimpleEngineTakesTheDefaultsScriptsLeaveOut) {
    ASSERT_TRUE(
        eval("var audio = jsb.SimpleAudioEngine.getInstance();"
             "var effect = audio.playEffect('tone.wav');"
             "var missing = audio.playEffect('missing.wav');"
             "audio.setEffectsVolume(1.7);"));
    // A played effect gets an id below 0xFEEDBAB, and that number itself is the answer for a file
    // that could not be played.
    EXPECT_EQ("true", evalToString("effect < 0xFEEDBAB"));
    EXPECT_EQ(std::to_string(0xFEEDBAB), evalToString("missing"));
    // The volume of 1.7 set above is limited to 1.
    EXPECT_EQ("1", evalToString("audio.getEffectsVolume()"));
    // The expression never becomes true, so this renders until the 0.1 seconds of real time are
    // over.
    const StereoMix mix = playUntil("false", 0.1);
    EXPECT_NEAR(440.0, frequencyOf(mix, 0, 0, mix.frames()), 5.0);
}

}  // namespace
}  // namespace test
}  // namespace lark
