#include "app/ios/shell/AppDelegate.h"

#include "app/ios/shell/ScriptBoot.h"
#include "app/ios/shell/ShellJournal.h"
#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/AudioEngine.h"
#include "lark/base/Log.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/GLContextAttrs.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/platform/WholeFileWrite.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/shell/GLView.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace pelu {

namespace {

// The view made when the launch finds none (a launch without the
// application controller's view).
constexpr const char* kFallbackViewName = "pelu";
const lark::Rect kFallbackViewRect(0.0f, 0.0f, 960.0f, 640.0f);

// The design resolution the game's scenes are laid out in.
constexpr float kDesignWidth = 960.0f;
constexpr float kDesignHeight = 640.0f;

}  // namespace

AppDelegate::~AppDelegate() {
    lark::ScriptEngineManager::destroyInstance();
}

void AppDelegate::initGLContextAttrs() {
    lark::GLContextAttrs attributes{8, 8, 8, 8, 24, 8};
    lark::GLView::setGLContextAttrs(attributes);
}

bool AppDelegate::applicationDidFinishLaunching() {
    lark::Director* director = lark::Director::getInstance();
    if (!_bootOnly) {
        auto* view = dynamic_cast<lark::GLViewImpl*>(director->getOpenGLView());
        if (director->getOpenGLView() == nullptr) {
            view = lark::GLViewImpl::createWithRect(kFallbackViewName, kFallbackViewRect);
            if (view == nullptr) {
                lark::log("pelu: the GL view could not be created");
                return false;
            }
            ShellJournal::shared().record(std::string("engine: GL view made ") + kFallbackViewName + " " +
                                          std::to_string(static_cast<int>(kFallbackViewRect.size.width)) +
                                          " x " +
                                          std::to_string(static_cast<int>(kFallbackViewRect.size.height)));
            director->setOpenGLView(view);
        }
        if (view != nullptr) {
            view->setDesignResolutionSize(kDesignWidth, kDesignHeight, lark::ResolutionPolicy::SHOW_ALL);
            _surface = static_cast<lark::LKEAGLView*>(view->getEAGLView());
        }
        director->setClearColor(lark::Color4F(0.2f, 0.2f, 0.2f, 1.0f));
    }
    director->setAnimationInterval(1.0f / 60.0f);
    if (!_resourceFolder.empty() && !useResourceFolder(_resourceFolder)) {
        return false;
    }
    // Saves cut short by a kill left their temporaries in the folder the
    // game writes to or a folder below it; no write of this run holds one
    // yet (another copy's writes hold theirs, and keep them).
    if (lark::FileUtils* files = lark::FileUtils::getInstance()) {
        lark::posixfs::removeAbandonedTemporaries(files->getWritablePath());
    }
    // A failing script is reported by the host and does not stop the launch.
    if (!bootScripts(this, _bootFailure)) {
        return false;
    }
    // Running the first scene starts the frames; they start anyway, so a
    // main.js that runs no scene (yet) shows the clear colour.
    if (!_bootOnly) {
        director->startAnimation();
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    lark::Director* director = lark::Director::getInstance();
    director->stopAnimation();
    ShellJournal::shared().record("engine: stopAnimation");
    director->getEventDispatcher()->dispatchCustomEvent("game_on_hide");
    LarkSound::SimpleAudioEngine* audio = LarkSound::SimpleAudioEngine::getInstance();
    audio->pauseBackgroundMusic();
    audio->pauseAllEffects();
    // Sounds scripts play through jsb.AudioEngine pause as well: the game
    // is promised silence in the background whichever engine it uses.
    lark::experimental::AudioEngine::pauseForBackground();
    ShellJournal::shared().record("engine: audio paused");
}

void AppDelegate::applicationWillEnterForeground() {
    lark::Director* director = lark::Director::getInstance();
    director->startAnimation();
    ShellJournal::shared().record("engine: startAnimation");
    director->getEventDispatcher()->dispatchCustomEvent("game_on_show");
    LarkSound::SimpleAudioEngine* audio = LarkSound::SimpleAudioEngine::getInstance();
    audio->resumeBackgroundMusic();
    audio->resumeAllEffects();
    lark::experimental::AudioEngine::resumeFromBackground();
    ShellJournal::shared().record("engine: audio resumed");
}

}  // namespace pelu
