// The editor's audio component over the simple audio engine, heard through
// OpenAL Soft's loopback device; and the descriptions it reads in both
// forms.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/CDAudioManager.h"
#include "lark/audio/ios/standin/SoundSession.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/ObjectFactory.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/studio/ComAudio.h"
#include "lark/studio/SceneComponentData.h"
#include "tests/audio/SignalCheck.h"
#include "tests/audio/SoundLoopbackOutput.h"
#include "tests/studio/ComponentDescriptionFixtures.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/HeadlessDirector.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::frequencyOf;
using lark::test::isSilent;
using lark::test::kMixRate;
using LarkSound::SimpleAudioEngine;

// Runs the audio component against a real engine whose output is rendered into memory. Each test
// starts from a fresh director, a reset sound session and an engine set up for effects and music.
// Results are checked in two ways: by the state of an OpenAL source, and by the frequency or
// silence of the samples rendered next. Time in the mix moves on only when a test renders.
class ComAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        lark::test::startHeadlessDirector(lark::Size(960.0f, 640.0f));
        // After the director's start, whose reset makes file lookup afresh.
        searchPath = std::make_unique<ScopedFixtureSearchPath>();
        // The sound session is one shared object, so what an earlier test left in it is cleared
        // before the engine is configured.
        lark::standin::SoundSession::shared()->reset();
        lark::CDAudioManager::configure(lark::AudioManagerMode::EFFECTS_AND_MUSIC);
        effect = lark::test::fixturePath("studio/sounds/effect440.wav");
        music = lark::test::fixturePath("studio/sounds/music660.wav");
    }
    void TearDown() override {
        // Components first: a node that goes takes its components' hooks
        // into the engine with it.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        SimpleAudioEngine::end();
        searchPath.reset();
        lark::test::shutDownDirector();
    }

    // The engine's effect id is used directly as an OpenAL source name. An id OpenAL doesn't know
    // leaves state at 0, which reads as not playing, just as a stopped or paused source does.
    static bool sourcePlaying(unsigned int id) {
        ALint state = 0;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    // The frequency heard over the next 0.2 s (0 for silence).
    double heard() { return frequencyOf(loopback->renderSeconds(0.2).left, kMixRate); }
    // Renders and throws away a first block of 1024, so the tail of a sound fading out isn't
    // judged, then asks for silence over the next 0.1 s. Only the left channel is looked at.
    bool silentAfterFade() {
        loopback->render(1024);
        return isSilent(loopback->renderSeconds(0.1).left);
    }

    // Declared first, so it is built before the other members and destroyed after them. As a
    // member it also exists before SetUp configures the engine and outlasts the engine's end in
    // TearDown.
    lark::test::ScopedSoundLoopback loopback;
    std::unique_ptr<ScopedFixtureSearchPath> searchPath;
    std::string effect;
    std::string music;
};

TEST_F(ComAudioTest, TheFactoryMakesOneNamedLKComAudio) {
    lark::Ref* made = lark::ObjectFactory::getInstance()->createObject("ComAudio");
    auto* audio = dynamic_cast<ComAudio*>(made);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getName(), "LKComAudio");
    EXPECT_STREQ(audio->getFile(), "");
    EXPECT_FALSE(audio->isLoop());
}

TEST_F(ComAudioTest, StopEndsTheEffectStartBeganAndASecondStartReplacesIt) {
    ComAudio* audio = ComAudio::create();
    audio->setFile(effect.c_str());
    // Looping keeps the source going however much is rendered, so a source found not playing
    // further down was stopped and didn't just run out.
    audio->setLoop(true);
    audio->start();
    const unsigned int first = audio->getStartedEffectId();
    EXPECT_TRUE(sourcePlaying(first));
    // Accepts 437 to 443 Hz. The call also renders 0.2 s, so the effect has moved on by that much
    // afterwards.
    EXPECT_NEAR(heard(), 440.0, 3.0);

    // A second start leaves the first effect sounding. What it replaces is the id the component
    // remembers.
    audio->start();
    const unsigned int second = audio->getStartedEffectId();
    EXPECT_NE(second, first);
    // Stops only the remembered id, the second one. The first effect plays on and has to be
    // stopped by its own id before the mix can fall silent.
    audio->stop();
    EXPECT_FALSE(sourcePlaying(second));
    EXPECT_TRUE(sourcePlaying(first));
    audio->stopEffect(first);
    EXPECT_TRUE(silentAfterFade());
}

TEST_F(ComAudioTest, PreloadsSetTheFileAndResetTheLoopFlag) {
    ComAudio* audio = ComAudio::create();
    // A new component's flag is already false, so it is set to true before each preload; otherwise
    // the checks for false would prove nothing.
    audio->setLoop(true);
    audio->preloadEffect(effect.c_str());
    EXPECT_FALSE(audio->isLoop());
    EXPECT_EQ(audio->getFile(), effect);
    audio->setLoop(true);
    audio->preloadBackgroundMusic(music.c_str());
    EXPECT_FALSE(audio->isLoop());
    EXPECT_EQ(audio->getFile(), music);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(ComAudioTest, RemovalSilencesTheMusicAndEveryEffect) {
    lark::Node* owner = lark::Node::create();
    ComAudio* audio = ComAudio::create();
    ASSERT_TRUE(owner->addComponent(audio));
    audio->playBackgroundMusic(music.c_str(), true);
    // An effect another component started stops too.
    const unsigned int other = SimpleAudioEngine::getInstance()->playEffect(effect.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(sourcePlaying(other));
    // Two tones sound together here, so the test asks only that something is heard and not for one
    // frequency.
    EXPECT_GT(heard(), 0.0);

    // The component is still used after this, so the owner's reference can't be the last one to
    // it.
    ASSERT_TRUE(owner->removeComponent(audio));
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(sourcePlaying(other));
    EXPECT_TRUE(silentAfterFade());
}

TEST_F(ComAudioTest, LeavingTheSceneSilencesToo) {
    lark::Node* owner = lark::Node::create();
    ComAudio* audio = ComAudio::create();
    owner->addComponent(audio);
    // Enter and exit are called by hand, with no scene involved. The component stays attached
    // throughout, so the silence comes from the exit and not from a removal.
    owner->onEnter();
    audio->playBackgroundMusic(music.c_str(), true);
    const unsigned int effectId = audio->playEffect(effect.c_str(), true);
    owner->onExit();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(sourcePlaying(effectId));
}

// A background-music description starts its music, looping, while it is
// read; the music plays on past its one second.
TEST_F(ComAudioTest, BackgroundAudioDescriptionLoopsItsMusicWhileRead) {
    // Both forms run against the same engine, one after the other, each with a new component.
    for (Form form : {Form::Json, Form::Binary}) {
        ComponentDescriptionFixture description("audio_music", form);
        ComAudio* audio = ComAudio::create();
        EXPECT_TRUE(audio->loadSettings(description.data())) << formName(form);
        EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << formName(form);
        EXPECT_TRUE(audio->isLoop()) << formName(form);
        // The description's relative name comes back as the full path that file lookup resolves it
        // to.
        EXPECT_EQ(audio->getFile(),
                  lark::FileUtils::getInstance()->fullPathForFilename("studio/sounds/music660.wav"));
        // An empty name leaves the class name.
        EXPECT_EQ(audio->getName(), "LKBackgroundAudio") << formName(form);
        // Eight steps of 0.2 s make 1.6 s, well past the end of a one-second file. The scheduler
        // is moved by the same amount as the sound, so work done per frame keeps pace with the
        // mix.
        for (int i = 0; i < 8; ++i) {
            loopback->renderSeconds(0.2);
            lark::Director::getInstance()->getScheduler()->update(0.2f);
        }
        EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << formName(form);
        EXPECT_NEAR(heard(), 660.0, 4.0) << formName(form);
        // Without this the JSON round's music would still be playing, and the binary round would
        // pass even if its own read had started nothing.
        audio->stopBackgroundMusic();
    }
}

// What each description reads as, in each form, and whether it touched the
// engine (an effect preloaded: its file remembered).
TEST_F(ComAudioTest, DescriptionsReadInBothForms) {
    // The result and the preload are separate expectations: a read can succeed and still leave the
    // engine untouched, as the binary form of "audio_empty_path" does.
    const struct Case {
        const char* name;
        Form form;
        bool result;
        const char* componentName;
        bool preloaded;
    } cases[] = {
        {"audio_effect", Form::Json, true, "click", true},
        {"audio_effect", Form::Binary, true, "click", true},
        // No path: success from binary data, failure from JSON, and the
        // engine untouched either way.
        {"audio_empty_path", Form::Binary, true, "sound", false},
        {"audio_empty_path", Form::Json, false, "sound", false},
        {"audio_unknown_class", Form::Binary, true, "sound", false},
        {"audio_unknown_class", Form::Json, false, "sound", false},
        {"audio_frame_resource", Form::Binary, false, "LKComAudio", false},
        {"audio_frame_resource", Form::Json, false, "LKComAudio", false},
        // The binary loop flag sits at child 5: without it, no description.
        {"audio_without_loop", Form::Binary, false, "LKComAudio", false},
        {"audio_without_loop", Form::Json, true, "sound", true},
        // Another component's description: its file data is elsewhere.
        {"attribute", Form::Binary, false, "LKComAudio", false},
    };
    // A new component per case makes the name telling. "LKComAudio" means the read gave up before
    // taking the description's name, while "sound" with a false result, as for "audio_empty_path"
    // in JSON, means it failed after taking it.
    for (const Case& c : cases) {
        ComponentDescriptionFixture description(c.name, c.form);
        ComAudio* audio = ComAudio::create();
        EXPECT_EQ(audio->loadSettings(description.data()), c.result) << c.name << " " << formName(c.form);
        EXPECT_EQ(audio->getName(), c.componentName) << c.name << " " << formName(c.form);
        // A preload is recognised by the file the component remembers, so an empty file name must
        // go with preloaded being false.
        EXPECT_EQ(std::string(audio->getFile()).empty(), !c.preloaded) << c.name << " " << formName(c.form);
        EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << c.name;
    }
    ComAudio* audio = ComAudio::create();
    // A description with nothing filled in is refused just as a null pointer is.
    SceneComponentData none;
    EXPECT_FALSE(audio->loadSettings(&none));
    EXPECT_FALSE(audio->loadSettings(nullptr));
}

TEST_F(ComAudioTest, APreloadedDescriptionPlaysWhenStarted) {
    ComponentDescriptionFixture description("audio_effect", Form::Binary);
    ComAudio* audio = ComAudio::create();
    ASSERT_TRUE(audio->loadSettings(description.data()));
    // The read only prepared the effect; start plays the file it remembered, with no setFile call
    // in between.
    audio->start();
    EXPECT_TRUE(sourcePlaying(audio->getStartedEffectId()));
    EXPECT_NEAR(heard(), 440.0, 3.0);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
