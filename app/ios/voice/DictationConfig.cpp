/*
 * Holds the recogniser's defaults, which the constructor applies once; calling defaultSetting
 * again overwrites whatever was changed since.
 */
#include "app/ios/voice/DictationConfig.h"

namespace pelu {

DictationConfig& DictationConfig::sharedInstance() {
    static DictationConfig config;
    return config;
}

void DictationConfig::defaultSetting() {
    speechTimeout = "30000";
    vadEos = "3000";
    vadBos = "3000";
    language = "zh_cn";
    accent = "mandarin";
    dot = "1";
    sampleRate = "8000";
}

}  // namespace pelu
