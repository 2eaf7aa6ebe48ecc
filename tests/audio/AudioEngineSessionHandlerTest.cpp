/*
 * Takes the engine's OpenAL context through an interruption and back, reading the current context
 * after each step and the shared session's journal of requests. An interruption takes the context
 * away. If it ends while the application is active, the context returns at once, otherwise on the
 * next activation, after the session's category has been set. The context under test is the one
 * the fixture's engine made current.
 */
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/audio/ios/AudioEngineSessionHandler.h"
#include "lark/audio/ios/standin/AudioSession.h"
#include "tests/audio/AudioEngineFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

using experimental::AudioEngineSessionHandler;
using experimental::standin::AudioSession;

TEST_F(AudioEngineTest, InterruptionEndingInTheBackgroundRestoresTheContextOnActivation) {
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(nullptr, context);
    AudioEngineSessionHandler handler(context);
    // The journal is shared by the process, so older entries would spoil the exact comparison
    // below.
    AudioSession::shared().clearJournal();

    handler.interruptionBegan();
    EXPECT_EQ(nullptr, alcGetCurrentContext());
    handler.interruptionEnded(false);
    EXPECT_EQ(nullptr, alcGetCurrentContext());
    EXPECT_TRUE(handler.resumesOnActivation());
    handler.applicationDidBecomeActive();
    EXPECT_EQ(context, alcGetCurrentContext());
    EXPECT_EQ((std::vector<std::string>{"category AVAudioSessionCategoryAmbient", "active 1"}),
              AudioSession::shared().journal());

    // Ending while active restores it at once; a later activation does nothing.
    handler.interruptionBegan();
    handler.interruptionEnded(true);
    EXPECT_EQ(context, alcGetCurrentContext());
    AudioSession::shared().clearJournal();
    handler.applicationDidBecomeActive();
    EXPECT_TRUE(AudioSession::shared().journal().empty());
}

TEST_F(AudioEngineTest, ActivationThatCannotSetTheCategoryLeavesTheContextOff) {
    ALCcontext* context = alcGetCurrentContext();
    AudioEngineSessionHandler handler(context);
    handler.interruptionBegan();
    handler.interruptionEnded(false);
    LogCapture log;
    // The activation's first request is the category. When it fails, the handler logs and leaves
    // the context off.
    AudioSession::shared().failNextRequest();
    handler.applicationDidBecomeActive();
    EXPECT_TRUE(log.contains("E/AudioEngine-inl (124): Fail to set audio session."));
    EXPECT_EQ(nullptr, alcGetCurrentContext());
    // TearDown ends the engine, whose OpenAL calls need a current context.
    alcMakeContextCurrent(context);
}

}  // namespace
}  // namespace test
}  // namespace lark
