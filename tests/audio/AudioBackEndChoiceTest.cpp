#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "lark/audio/ios/standin/AudioBackEndChoice.h"

namespace lark {
namespace test {
namespace {

using standin::AudioBackEnd;
using standin::chooseAudioBackEnd;

// Keeps the test process's ALSOFT_DRIVERS as it found it.
class DriversVariable {
public:
    DriversVariable() {
        if (const char* value = std::getenv("ALSOFT_DRIVERS")) _saved = value;
    }
    ~DriversVariable() {
        if (_saved) {
            setenv("ALSOFT_DRIVERS", _saved->c_str(), 1);
        } else {
            unsetenv("ALSOFT_DRIVERS");
        }
    }
    static std::optional<std::string> now() {
        const char* value = std::getenv("ALSOFT_DRIVERS");
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

private:
    std::optional<std::string> _saved;
};

TEST(AudioBackEndChoice, NullOnlyWhenNoDeviceOpensAndTheCallerChoseNothing) {
    const struct Case {
        const char* drivers;  // null: unset
        bool deviceOpens;
        AudioBackEnd chosen;
        bool asked;
        std::optional<std::string> driversAfter;
    } cases[] = {
        {nullptr, true, AudioBackEnd::DEFAULT_DEVICE, true, std::nullopt},
        {nullptr, false, AudioBackEnd::NULL_DEVICE, true, std::string("null")},
        {"", false, AudioBackEnd::NULL_DEVICE, true, std::string("null")},
        {"pulse,alsa", false, AudioBackEnd::CALLER_CHOICE, false, std::string("pulse,alsa")},
        {"wave", true, AudioBackEnd::CALLER_CHOICE, false, std::string("wave")},
    };
    for (const Case& c : cases) {
        DriversVariable keep;
        if (c.drivers != nullptr) {
            setenv("ALSOFT_DRIVERS", c.drivers, 1);
        } else {
            unsetenv("ALSOFT_DRIVERS");
        }
        bool asked = false;
        const AudioBackEnd chosen = chooseAudioBackEnd([&] {
            asked = true;
            return c.deviceOpens;
        });
        const std::string label =
            std::string(c.drivers ? c.drivers : "(unset)") + (c.deviceOpens ? " device" : "");
        EXPECT_EQ(c.chosen, chosen) << label;
        EXPECT_EQ(c.asked, asked) << label;
        EXPECT_EQ(c.driversAfter, DriversVariable::now()) << label;
    }
}

TEST(AudioBackEndChoice, TheProbeAnswersFromAChildProcess) {
    // Under the tests' ALSOFT_DRIVERS=null the default device is the null
    // one, which always opens; the answer comes back and no child is left.
    DriversVariable keep;
    setenv("ALSOFT_DRIVERS", "null", 1);
    EXPECT_TRUE(standin::defaultAudioDeviceOpens());
}

// The probe asked early and answered late: the caller's choice asks nothing;
// otherwise the child's answer decides, as with chooseAudioBackEnd, and no
// child is left behind, finished or not.
TEST(AudioBackEndChoice, AProbeStartedEarlyAnswersWhenFinished) {
    DriversVariable keep;
    setenv("ALSOFT_DRIVERS", "wave", 1);
    EXPECT_EQ(standin::AudioBackEndProbe::start().finish(), AudioBackEnd::CALLER_CHOICE);
    EXPECT_EQ(DriversVariable::now(), std::string("wave"));

    // Empty: no choice made, so the child opens the default back ends.
    setenv("ALSOFT_DRIVERS", "", 1);
    standin::AudioBackEndProbe probe = standin::AudioBackEndProbe::start();
    const AudioBackEnd chosen = probe.finish();
    EXPECT_TRUE(chosen == AudioBackEnd::DEFAULT_DEVICE || chosen == AudioBackEnd::NULL_DEVICE);
    EXPECT_EQ(DriversVariable::now(),
              chosen == AudioBackEnd::NULL_DEVICE ? std::string("null") : std::string(""));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a probe child is left";

    setenv("ALSOFT_DRIVERS", "", 1);
    { standin::AudioBackEndProbe unfinished = standin::AudioBackEndProbe::start(); }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "an unfinished probe's child is left";
}

}  // namespace
}  // namespace test
}  // namespace lark
