// The process-wide application object.
//
// The game's application class derives from it and supplies the launch and
// background hooks; the engine reaches the one instance through
// getInstance(). run() launches the game and, when the launch succeeds,
// starts the frame pacer; frames are then delivered by the main run loop
// (standin::RunLoop), not inside run(). The device and user facts come from
// standin::AppServices. Main thread only.
#pragma once

#include <string>

#include "lark/shell/ios/ApplicationProtocol.h"

namespace lark {

class Application : public ApplicationProtocol {
public:
    // Registers this object as the instance (a later one replaces it).
    Application();
    // Clears the instance.
    ~Application() override;

    static Application* getInstance();

    // 0 whether or not the launch succeeded.
    int run();

    void setAnimationInterval(float interval) override;
    LanguageType getCurrentLanguage() override;
    // The two-letter code in a buffer shared by every call.
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    std::string getVersion() override;
    bool openURL(const std::string& url) override;
    virtual void applicationScreenSizeChanged(int width, int height);

    // The language code of a locale identifier such as "zh-Hans-CN" ("zh").
    static std::string languageCodeOf(const std::string& localeIdentifier);
    static LanguageType languageTypeOf(const std::string& code);
};

}  // namespace lark
