// Voice messages in the application shell: a VoiceUtils installed as the
// voice service, scripts collecting the notifications, an OpenAL context on
// a loopback device for the player, and recordings from an injected PCM
// source instead of a microphone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/RootViewController.h"
#include "app/ios/shell/ScriptNotifier.h"
#include "app/ios/voice/SpeechRecognizerService.h"
#include "app/ios/voice/SpeechVoice.h"
#include "app/ios/voice/VoiceRecorder.h"
#include "app/ios/voice/VoiceUtils.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/standin/AudioSession.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/app/voice/VoiceSignals.h"
#include "tests/audio/SoundLoopbackOutput.h"

namespace lark {
namespace test {

class VoiceTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Players watch for their end on the director's scheduler, as in the
        // client, where the director exists before any sound plays.
        Director::getInstance();
        _engine = new CDSoundEngine();  // the context players play on
        auto voice = std::make_unique<pelu::VoiceUtils>();
        _voice = voice.get();
        pelu::VoiceService::install(std::move(voice));
        pelu::VoiceRecorder::setPcmSource(nullptr);
        pelu::SpeechRecognizerService::shared().reset();
        pelu::SpeechRecognizerService::setCachesFolder(_dir / "Caches");
        pelu::SpeechVoice::sharedInstance().reset();
        experimental::standin::AudioSession::shared().clearJournal();
        FileUtils::getInstance()->setWritablePath(_dir.path() + "/");
        ZODudovozi::setUIViewController(&_controller, &_target);
        startBridgeHost();
        ZODudovozi::jsCall(std::string("5#@$collect"));
    }

    void TearDown() override {
        _voice->waitForTransfers();
        pelu::VoiceService::install(nullptr);
        pelu::VoiceRecorder::setPcmSource(nullptr);
        pelu::SpeechRecognizerService::shared().reset();
        pelu::SpeechRecognizerService::setCachesFolder("");
        pelu::SpeechVoice::sharedInstance().reset();
        FileUtils::getInstance()->setWritablePath("");
        _engine->release();
        ShellTest::TearDown();
    }

    static std::string notification(int code, const std::string& values) {
        return pelu::ScriptNotifier::jsonText(code, values);
    }

    // The notifications scripts received since the last call.
    std::vector<std::string> delivered() {
        // Calls handed to the main queue may queue their notification there.
        while (drainMain() > 0) {
        }
        std::vector<std::string> all = received();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(_seen, all.size())),
                                       all.end());
        _seen = all.size();
        return fresh;
    }

    // Renders the mix in frame-sized steps, running the scheduler between.
    void playFor(double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            _loopback->render(kMixRate / 60);
            Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        }
    }

    std::string path(const std::string& name) const { return _dir / name; }

    IOSSDKFuncs _target;
    RootViewController _controller{375, 812};
    ScopedSoundLoopback _loopback;
    CDSoundEngine* _engine = nullptr;
    pelu::VoiceUtils* _voice = nullptr;
    size_t _seen = 0;
};

}  // namespace test
}  // namespace lark
