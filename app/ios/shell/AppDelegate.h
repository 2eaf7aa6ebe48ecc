// The engine's application object for pelu: the launch builds the GL view
// when none exists yet ("pelu", 960 x 640), sets the frame interval and
// boots the scripts; entering the background stops the frames, tells the
// game ("game_on_hide") and pauses the audio, and the way back does the
// reverse ("game_on_show"). Main thread only.
#pragma once

#include <string>

#include "lark/shell/ios/Application.h"

namespace lark {
class LKEAGLView;
}

namespace pelu {

class AppDelegate : public lark::Application {
public:
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // The surface view when the GL view is the platform's (null otherwise).
    lark::LKEAGLView* getSurface() const { return _surface; }
    // Scripts only, without the view and frame set-up (tests).
    void setBootOnly(bool bootOnly) { _bootOnly = bootOnly; }
    // The game's folder, made the resource folder at every launch: a
    // restart of the director destroys the file utilities, and the new ones
    // would not find the game (or the client's boot scripts) when the
    // relaunch boots the scripts again. "" leaves the file lookup alone.
    void setResourceFolder(const std::string& folder) { _resourceFolder = folder; }
    // Why a boot script or main.js did not run to its end at the last
    // launch; "" when they all did.
    const std::string& getBootFailure() const { return _bootFailure; }

private:
    lark::LKEAGLView* _surface = nullptr;
    bool _bootOnly = false;
    std::string _resourceFolder;
    std::string _bootFailure;
};

}  // namespace pelu
