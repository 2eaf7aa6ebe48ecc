// Device facts: dots per inch from the configured device, its cache, the
// idle timer and vibration.
#include <gtest/gtest.h>

#include "lark/platform/ios/Device.h"
#include "lark/platform/standin/DeviceFeedback.h"
#include "lark/platform/standin/DeviceProfile.h"

namespace lark {
namespace {

// Checks the device facts against a configurable profile and a recorder of feedback. Tests set up
// DeviceProfile, call Device, and read the outcome from the profile's calculation or from
// DeviceFeedback. Both are shared instances, so TearDown resets them to keep one test's model,
// scale or sounds out of the next.
class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        DeviceProfile::getInstance()->reset();
        DeviceFeedback::getInstance()->reset();
    }
};

struct DpiCase {
    DeviceProfile::Idiom idiom;
    float scale;
    // False means that the screen gives no scale at all.
    bool screenAnswers;
    int dpi;
};

TEST_F(DeviceTest, DpiFollowsIdiomAndScale) {
    // The base is 163 for phones and an unspecified idiom, 132 for pads and 160 for others,
    // multiplied by the scale: 132 x 2 = 264.
    const DpiCase cases[] = {
        {DeviceProfile::Idiom::Phone, 2.0f, true, 326},
        {DeviceProfile::Idiom::Phone, 3.0f, true, 489},
        {DeviceProfile::Idiom::Pad, 2.0f, true, 264},
        {DeviceProfile::Idiom::Pad, 1.0f, true, 132},
        {DeviceProfile::Idiom::Unspecified, 1.0f, true, 163},
        {DeviceProfile::Idiom::Other, 2.0f, true, 320},
        {DeviceProfile::Idiom::Phone, 3.0f, false, 163},
        // 2.6 x 163 = 423.8: truncated, not rounded.
        {DeviceProfile::Idiom::Phone, 2.6f, true, 423},
    };
    DeviceProfile* profile = DeviceProfile::getInstance();
    for (const DpiCase& c : cases) {
        profile->setIdiom(c.idiom);
        profile->setScreenScale(c.scale);
        if (!c.screenAnswers) {
            // Comes after setScreenScale, which would otherwise supply a scale again. The result
            // of 163 instead of 489 shows that a missing scale counts as 1.
            profile->clearScreenScale();
        }
        EXPECT_EQ(c.dpi, profile->computeDPI()) << "scale " << c.scale;
    }
}

TEST_F(DeviceTest, DpiIsWorkedOutOnce) {
    const int first = Device::getDPI();
    // No exact value is expected, because the cached number depends on the profile at the first
    // call. The pad at scale 7 set below would give 924 if it were worked out again.
    EXPECT_GT(first, 0);
    DeviceProfile::getInstance()->setIdiom(DeviceProfile::Idiom::Pad);
    DeviceProfile::getInstance()->setScreenScale(7.0f);
    EXPECT_EQ(first, Device::getDPI());
}

TEST_F(DeviceTest, KeepScreenOnSwitchesTheIdleTimer) {
    // The sense is inverted: keeping the screen on means disabling the idle timer.
    Device::setKeepScreenOn(true);
    EXPECT_TRUE(DeviceFeedback::getInstance()->isIdleTimerDisabled());
    Device::setKeepScreenOn(false);
    EXPECT_FALSE(DeviceFeedback::getInstance()->isIdleTimerDisabled());
}

TEST_F(DeviceTest, VibrateDependsOnTheModel) {
    Device::vibrate(0.5f);
    DeviceProfile::getInstance()->setModel("iPad");
    Device::vibrate(2.0f);
    // Sounds are listed in the order played: the default model's first, then the iPad's, which
    // differs in both kind and id.
    const auto& sounds = DeviceFeedback::getInstance()->getPlayedSounds();
    ASSERT_EQ(2u, sounds.size());
    EXPECT_EQ(DeviceFeedback::SoundKind::System, sounds[0].kind);
    EXPECT_EQ(1352, sounds[0].soundId);
    EXPECT_EQ(DeviceFeedback::SoundKind::Alert, sounds[1].kind);
    EXPECT_EQ(4095, sounds[1].soundId);
}

}  // namespace
}  // namespace lark
