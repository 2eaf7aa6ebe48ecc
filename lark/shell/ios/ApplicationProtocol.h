// What every application object offers the engine: the life-cycle hooks the
// game supplies, and the device and user facts the platform answers.
//
// Destroying an application object tears down the script engine manager and
// then the autorelease pool manager: nothing may run scripts or autorelease
// once the application is gone.
#pragma once

#include <cstdint>
#include <string>

#include "lark/platform/ios/LanguageType.h"

namespace lark {

class ApplicationProtocol {
public:
    enum class Platform : int32_t {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    virtual ~ApplicationProtocol();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(float interval) = 0;
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace lark
