// The speech recogniser's settings, all texts: the longest dictation and
// the silences that end it (milliseconds), language, accent, punctuation
// and the audio's sample rate.
#pragma once

#include <string>

namespace pelu {

class DictationConfig {
public:
    // Made once, on first use, from any thread.
    static DictationConfig& sharedInstance();

    void defaultSetting();

    std::string speechTimeout;
    std::string vadEos;
    std::string vadBos;
    std::string language;
    std::string accent;
    std::string dot;
    std::string sampleRate;

private:
    DictationConfig() { defaultSetting(); }
};

}  // namespace pelu
