// The video wrapper on the stand-in movie player: playback events, resume
// only when paused, the stored frame, keep-ratio, errors reported as
// stopped, detaching the owner, and replacing the player many times.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lark/platform/standin/MoviePlayer.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/shell/ios/UIVideoViewWrapperIos.h"
#include "tests/shell/ios/NativeViewFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using standin::MoviePlaybackState;

// Collects the codes it is handed in arrival order, so a test can compare the whole sequence at
// once and a repeated or extra code shows up. The vector keeps growing until a test clears it.
class RecordingVideoOwner : public VideoPlaybackOwner {
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

// Time is driven by hand here. A test calls the wrapper, moves the clock with advance(), then
// compares the codes in owner.events with the state read back from the player.
class UIVideoViewWrapperIosTest : public test::NativeViewFixture {
protected:
    void SetUp() override {
        test::NativeViewFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the rest
        // would still run on a fixture that is not set up.
        if (IsSkipped()) {
            return;
        }
        // The clock reads the member on each call, so time stands still between calls to advance()
        // and no test waits for real seconds.
        standin::RunLoop::getMain()->setClock([this] { return now; });
        _video = std::make_unique<UIVideoViewWrapperIos>(&owner);
        moviePath = _dir.write("clip.mp4", "not decoded");
    }

    void TearDown() override {
        // Destroying the wrapper takes its view off the surface, so it has to happen before the
        // base fixture tears down.
        _video.reset();
        test::NativeViewFixture::TearDown();
    }

    // Ask again after each setURL(), which replaces the player. A pointer kept from before would
    // name the old one.
    standin::MoviePlayer* player() const { return _video->getMoviePlayer(); }
    // The clock moves before the loop turns, so that turn already sees the new time. With 0.0 it
    // only runs work that is waiting.
    void advance(double seconds) {
        now += seconds;
        standin::RunLoop::getMain()->runOnce();
    }

    double now = 10.0;
    RecordingVideoOwner owner;
    test::TempDir _dir;
    std::string moviePath;
    std::unique_ptr<UIVideoViewWrapperIos> _video;
};

TEST_F(UIVideoViewWrapperIosTest, StateChangesGiveZeroOneTwoAndTheEndThree) {
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    // The two advances below add up to 2.5 s, so the second one passes this 2.0 s end and the
    // first does not.
    player()->setDuration(2.0);
    _video->play();
    _video->pause();
    _video->resume();
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1, 0}));
    advance(1.0);
    EXPECT_NEAR(player()->getCurrentPlaybackTime(), 1.0, 1e-9);
    advance(1.5);
    // Resting paused at the end, then completed.
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1, 0, 1, 3}));

    owner.events.clear();
    // The player rests paused after its end, which is why resume() acts and gives the 0 before the
    // 2 of stop().
    _video->resume();
    _video->stop();
    // Stopped by the owner: the finish that follows is not a completion.
    EXPECT_EQ(owner.events, (std::vector<int>{0, 2}));
}

TEST_F(UIVideoViewWrapperIosTest, InterruptionsAndSeekingSayNothing) {
    _video->setURL(UIVideoViewWrapperIos::kSourceURL, "http://127.0.0.1:1/movie.m3u8");
    _video->play();
    player()->interrupt();
    player()->endInterruption();
    player()->beginSeeking(true);
    player()->endSeeking();
    // One 0 is for play() and two more follow. No 1, 2 or 3 is heard for the states in between.
    EXPECT_EQ(owner.events, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(player()->getSourceType(), standin::MovieSourceType::Streaming);
}

TEST_F(UIVideoViewWrapperIosTest, ResumeActsOnlyWhenPaused) {
    // There is no player before the first setURL(), and the call has to cope with that.
    _video->resume();
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    // A new player is stopped, not paused, so this call must not start it.
    _video->resume();
    EXPECT_EQ(player()->getPlaybackState(), MoviePlaybackState::Stopped);
    _video->play();
    // Already playing, so no second 0 may be reported.
    _video->resume();
    EXPECT_EQ(owner.events, (std::vector<int>{0}));
    _video->pause();
    _video->resume();
    EXPECT_EQ(player()->getPlaybackState(), MoviePlaybackState::Playing);
}

TEST_F(UIVideoViewWrapperIosTest, PlayReappliesTheFrameStoredBeforeThePlayer) {
    // With no player to receive it, the frame can only be kept in the wrapper until one exists.
    _video->setFrame(5, 6, 320, 180);
    _video->play();
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    ASSERT_EQ(_surface->getSubviews().size(), 1u);
    EXPECT_EQ(_surface->getSubviews()[0], player()->getView());
    // Moves the view behind the wrapper's back. Otherwise the check after play() could pass on a
    // frame that was set when the player was made.
    player()->getView()->setFrame(Rect(0, 0, 1, 1));
    _video->play();
    EXPECT_TRUE(player()->getView()->getFrame().equals(Rect(5, 6, 320, 180)));
    // Once a player exists, a new frame reaches its view at once, without another play().
    _video->setFrame(1, 2, 3, 4);
    EXPECT_TRUE(player()->getView()->getFrame().equals(Rect(1, 2, 3, 4)));
}

TEST_F(UIVideoViewWrapperIosTest, ThePlayerIsConfiguredAndKeepRatioPicksAspectFit) {
    // Set before there is a player, so the choice must be remembered and applied when setURL()
    // makes one.
    _video->setKeepRatioEnabled(true);
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    EXPECT_EQ(player()->getScalingMode(), standin::MovieScalingMode::AspectFit);
    _video->setKeepRatioEnabled(false);
    EXPECT_EQ(player()->getScalingMode(), standin::MovieScalingMode::Fill);
    EXPECT_FALSE(player()->allowsAirPlay());
    EXPECT_EQ(player()->getControlStyle(), standin::MovieControlStyle::Embedded);
    const standin::MovieView& view = *player()->getView();
    EXPECT_TRUE(view.userInteractionEnabled && view.clearBackground && view.clearBackgroundView &&
                view.clearSubviews);
    EXPECT_EQ(player()->getContentURL(), "file://" + moviePath);
    EXPECT_EQ(player()->getSourceType(), standin::MovieSourceType::File);

    EXPECT_FALSE(_video->isFullScreenEnabled());
    _video->setFullScreenEnabled(true);
    EXPECT_TRUE(_video->isFullScreenEnabled());
    EXPECT_TRUE(player()->wasLastFullscreenChangeAnimated());
    _video->setVisible(false);
    EXPECT_TRUE(player()->getView()->isHidden());
}

TEST_F(UIVideoViewWrapperIosTest, PlaybackErrorsAreReportedAsStoppedWithTheReason) {
    struct Case {
        int source;
        std::string url;
        std::string reason;
    };
    const Case cases[] = {
        {UIVideoViewWrapperIos::kSourceFile, _dir / "missing.mp4", "no such file"},
        {UIVideoViewWrapperIos::kSourceFile, _dir.path(), "not a regular file"},
        {UIVideoViewWrapperIos::kSourceURL, "ftp://example/clip", "unreadable stream"},
    };
    // One wrapper serves all the cases, so each turn also shows that a failed player can be
    // replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        owner.events.clear();
        // A new capture for each case, so a message logged by an earlier one cannot satisfy the
        // checks.
        test::LogCapture capture;
        _video->setURL(c.source, c.url);
        _video->play();
        EXPECT_TRUE(owner.events.empty());
        // The failure is not reported from inside play(). It needs one turn of the run loop, but
        // no time has to pass.
        advance(0.0);
        EXPECT_EQ(owner.events, (std::vector<int>{2}));
        EXPECT_TRUE(capture.contains("UIVideoViewWrapperIos: playback of")) << c.reason;
        EXPECT_TRUE(capture.contains(c.reason)) << c.reason;
    }
    // An unreadable stream met while playing.
    owner.events.clear();
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    _video->play();
    // This failure is heard during the call itself, so no advance() is needed before the check.
    player()->failWithError("stream unreadable");
    EXPECT_EQ(owner.events, (std::vector<int>{0, 2}));
}

TEST_F(UIVideoViewWrapperIosTest, ADetachedOwnerHearsNothing) {
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    _video->play();
    // Playback still obeys the wrapper after this, but the 1 of pause() and the 2 of stop() reach
    // nobody.
    _video->setOwner(nullptr);
    _video->pause();
    _video->stop();
    EXPECT_EQ(owner.events, (std::vector<int>{0}));
}

TEST_F(UIVideoViewWrapperIosTest, ReleasingStopsThePlayerQuietlyAndRemovesItsView) {
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    _video->play();
    _video.reset();
    EXPECT_EQ(owner.events, (std::vector<int>{0}));
    EXPECT_TRUE(_surface->getSubviews().empty());
    // Turns the loop once more with the wrapper gone, so leftover work that still refers to it
    // would run here.
    advance(1.0);
}

TEST_F(UIVideoViewWrapperIosTest, AHundredURLsInARowLeaveOnePlayer) {
    for (int i = 0; i < 100; ++i) {
        // Even turns load the file and odd ones an address. The source kind is passed as a bare 0
        // or 1, so it must agree with the wrapper's constants.
        _video->setURL(i % 2, i % 2 == 0 ? moviePath : "http://127.0.0.1:1/" + std::to_string(i));
        _video->play();
    }
    EXPECT_EQ(_surface->getSubviews().size(), 1u);
    // A replaced player is no longer heard when it is stopped.
    EXPECT_EQ(owner.events, std::vector<int>(100, 0));
    // Gives the 99 replaced players a chance to report late. The count must stay at 100.
    advance(1.0);
    EXPECT_EQ(owner.events.size(), 100u);
}

TEST_F(UIVideoViewWrapperIosTest, OddFramesAndTimesAreHarmless) {
    _video->setURL(UIVideoViewWrapperIos::kSourceFile, moviePath);
    _video->setFrame(-10, -20, -300, 0);
    player()->setDuration(5.0);
    // NaN compares false with every number, so a plain range check can let it through. The
    // expected position is 0.
    _video->seekTo(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(player()->getCurrentPlaybackTime(), 0.0);
    _video->seekTo(-3.0f);
    EXPECT_EQ(player()->getCurrentPlaybackTime(), 0.0);
    // Past the 5.0 s duration, so the position is held at the end, and play() from there starts
    // again at 0.
    _video->seekTo(99.0f);
    EXPECT_EQ(player()->getCurrentPlaybackTime(), 5.0);
    _video->play();
    EXPECT_EQ(player()->getCurrentPlaybackTime(), 0.0);
    EXPECT_TRUE(player()->getView()->getFrame().equals(Rect(-10, -20, -300, 0)));
}

}  // namespace
}  // namespace lark
