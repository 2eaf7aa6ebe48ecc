// The surface view's text input: keys and composition reach the attached
// text field; keyboard frames reach every client in design coordinates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/IMEDispatcher.h"
#include "lark/platform/ios/SurfaceTextInput.h"
#include "lark/platform/standin/DeviceProfile.h"

namespace lark {
namespace {

// A text field that records what reaches it, in order. It agrees to attach and to detach, so the
// dispatcher's answer never depends on it.
class RecordingField : public IMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, std::size_t length) override {
        calls.push_back("insert " + std::string(text, length));
    }
    void deleteBackward() override { calls.push_back("delete"); }
    void keyboardWillShow(KeyboardNotificationInfo& info) override { note("willShow", info); }
    void keyboardDidShow(KeyboardNotificationInfo& info) override { note("didShow", info); }
    void keyboardWillHide(KeyboardNotificationInfo& info) override { note("willHide", info); }
    void keyboardDidHide(KeyboardNotificationInfo& info) override { note("didHide", info); }

    std::vector<std::string> calls;
    std::vector<KeyboardNotificationInfo> infos;

private:
    // The info is copied because the reference is only good during the call. Typing adds to calls
    // but not to infos, so the two lists share indexes only while keyboard events alone arrive.
    void note(const char* name, const KeyboardNotificationInfo& info) {
        calls.push_back(name);
        infos.push_back(info);
    }
};

class KeyboardTrackingTest : public ::testing::Test {
protected:
    // The field is added before it is attached: keyboard events go to added delegates, typed text
    // to the attached one. With both scales at 2 the factors cancel, so one point is one design
    // unit in the expected frames.
    void SetUp() override {
        IMEDispatcher::sharedDispatcher()->addDelegate(&_field);
        IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(&_field);
        SurfaceTextInput::ViewMetrics metrics;
        metrics.contentScaleFactor = 2.0f;
        metrics.scaleX = 2.0f;
        metrics.scaleY = 2.0f;
        _view.setViewMetrics(metrics);
    }

    // The dispatcher and the device profile outlive the test. The field must be removed before it
    // is destroyed, and the reset undoes the system version and orientation a test has set.
    void TearDown() override {
        IMEDispatcher::sharedDispatcher()->removeDelegate(&_field);
        DeviceProfile::getInstance()->reset();
    }

    // A keyboard sliding up in a 568 point high view, with y counted downwards: it begins just
    // below the view at 568 and ends at 568 - 168 = 400.
    SurfaceTextInput::KeyboardNotification notification(SurfaceTextInput::KeyboardEvent name) const {
        return {name, Rect(0.0f, 568.0f, 320.0f, 168.0f), Rect(0.0f, 400.0f, 320.0f, 168.0f), 0.25};
    }

    RecordingField _field;
    SurfaceTextInput _view{Rect(0.0f, 0.0f, 320.0f, 568.0f)};
};

TEST_F(KeyboardTrackingTest, FirstResponderFollowsTheEngine) {
    EXPECT_FALSE(_view.canBecomeFirstResponder());
    // Becoming first responder succeeds even though canBecomeFirstResponder() has just answered
    // false, so that answer must not be used as a guard before this call.
    EXPECT_TRUE(_view.becomeFirstResponder());
    EXPECT_TRUE(_view.isFirstResponder());
    EXPECT_TRUE(_view.resignFirstResponder());
    EXPECT_FALSE(_view.isFirstResponder());
    EXPECT_FALSE(_view.canBecomeFirstResponder());
    EXPECT_FALSE(_view.hasText());
}

TEST_F(KeyboardTrackingTest, TypingAndDeletingReachTheAttachedField) {
    _view.insertText("a");
    _view.deleteBackward();
    // Empty text is dropped and adds no call.
    _view.insertText("");
    EXPECT_EQ((std::vector<std::string>{"insert a", "delete"}), _field.calls);

    // Detached, the field is still a delegate but gets no more text, so the count stays at 2.
    IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(&_field);
    _view.insertText("b");
    _view.deleteBackward();
    EXPECT_EQ(2u, _field.calls.size());
}

TEST_F(KeyboardTrackingTest, CompositionIsSentOnceWhenCommitted) {
    _view.setMarkedText("n");
    // Marked text replaces what was marked before, so only this last form is sent.
    _view.setMarkedText("\xc3\xb1");
    EXPECT_TRUE(_field.calls.empty());
    _view.unmarkText();
    // The first commit has cleared the composition, so the second finds nothing to send.
    _view.unmarkText();
    EXPECT_EQ((std::vector<std::string>{"insert \xc3\xb1"}), _field.calls);

    // Inserting during composition drops the composed text.
    _field.calls.clear();
    _view.setMarkedText("k");
    _view.insertText("x");
    _view.unmarkText();
    EXPECT_EQ((std::vector<std::string>{"insert x"}), _field.calls);
    EXPECT_FALSE(_view.getMarkedText().has_value());
}

TEST_F(KeyboardTrackingTest, KeyboardFramesArriveInDesignCoordinates) {
    _view.onKeyboardNotification(notification(SurfaceTextInput::KeyboardEvent::WillShow));
    ASSERT_EQ(1u, _field.infos.size());
    const KeyboardNotificationInfo& info = _field.infos[0];
    // The frame is turned to count y upwards from the bottom of the view: 568 - (400 + 168) = 0 at
    // the end, and 568 - (568 + 168) = -168 at the beginning, fully below the view.
    EXPECT_TRUE(info.end.equals(Rect(0.0f, 0.0f, 320.0f, 168.0f)));
    EXPECT_TRUE(info.begin.equals(Rect(0.0f, -168.0f, 320.0f, 168.0f)));
    EXPECT_FLOAT_EQ(0.25f, info.duration);
    EXPECT_TRUE(_view.getKeyboardShowNotification().has_value());
}

// On system version 7.1 the expected frame depends on the orientation. Landscape swaps x with y
// and width with height; upside down and home-left also mirror x across the 320 point width, 320 -
// (10 + 320) = -10. An unknown orientation leaves the frame as it came, without even the upward
// flip of y.
TEST_F(KeyboardTrackingTest, OlderSystemsTurnFramesWithTheInterface) {
    struct TurnCase {
        DeviceProfile::Orientation orientation;
        Rect end;
    };
    // Frame (10, 400, 320, 168) in a 320 x 568 view; scales 2 and 2 cancel.
    const TurnCase cases[] = {
        {DeviceProfile::Orientation::PortraitUpsideDown, Rect(-10.0f, 400.0f, 320.0f, 168.0f)},
        {DeviceProfile::Orientation::LandscapeHomeRight, Rect(400.0f, 10.0f, 168.0f, 320.0f)},
        {DeviceProfile::Orientation::LandscapeHomeLeft, Rect(400.0f, -10.0f, 168.0f, 320.0f)},
        {DeviceProfile::Orientation::Unknown, Rect(10.0f, 400.0f, 320.0f, 168.0f)},
    };
    DeviceProfile::getInstance()->setSystemVersion("7.1");
    for (const TurnCase& c : cases) {
        // Cleared each time round so that infos[0] belongs to the current case.
        _field.infos.clear();
        DeviceProfile::getInstance()->setOrientation(c.orientation);
        _view.onKeyboardNotification(
            {SurfaceTextInput::KeyboardEvent::WillHide, Rect(), Rect(10.0f, 400.0f, 320.0f, 168.0f), 0.0});
        ASSERT_EQ(1u, _field.infos.size());
        const Rect& end = _field.infos[0].end;
        EXPECT_TRUE(end.equals(c.end))
            << end.origin.x << " " << end.origin.y << " " << end.size.width << " " << end.size.height;
    }
}

TEST_F(KeyboardTrackingTest, ViewportBelowTheSurfaceStretchesTheKeyboard) {
    SurfaceTextInput::ViewMetrics metrics;
    metrics.contentScaleFactor = 2.0f;
    metrics.scaleX = 2.0f;
    metrics.scaleY = 2.0f;
    // The viewport is 1216 pixels high over a surface of 568 x 2 = 1136, reaching 40 past it
    // below. That is 20 design units, so the keyboard grows from 168 to 188 and starts at -188.
    metrics.viewPort = Rect(0.0f, -40.0f, 640.0f, 1216.0f);
    _view.setViewMetrics(metrics);
    _view.onKeyboardNotification(notification(SurfaceTextInput::KeyboardEvent::WillShow));
    ASSERT_EQ(1u, _field.infos.size());
    EXPECT_TRUE(_field.infos[0].end.equals(Rect(0.0f, 0.0f, 320.0f, 188.0f)));
    EXPECT_TRUE(_field.infos[0].begin.equals(Rect(0.0f, -188.0f, 320.0f, 188.0f)));
}

TEST_F(KeyboardTrackingTest, ShowAndHideSetAndClearTheCaret) {
    _view.onKeyboardNotification(notification(SurfaceTextInput::KeyboardEvent::DidShow));
    EXPECT_TRUE(_view.isKeyboardShown());
    // 568 - (0 + 168 + 12)
    EXPECT_TRUE(_view.getCaretRect().equals(Rect(0.0f, 388.0f, 320.0f, 0.0f)));
    // Hiding empties the caret rectangle as well as clearing the shown flag.
    _view.onKeyboardNotification(notification(SurfaceTextInput::KeyboardEvent::DidHide));
    EXPECT_FALSE(_view.isKeyboardShown());
    EXPECT_TRUE(_view.getCaretRect().equals(Rect()));
    EXPECT_EQ((std::vector<std::string>{"didShow", "didHide"}), _field.calls);
}

TEST_F(KeyboardTrackingTest, AnotherEditBoxReplaysTheStoredWillShow) {
    // Nothing is stored yet, so there is nothing to replay and the field hears nothing.
    _view.doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(_field.calls.empty());
    _view.onKeyboardNotification(notification(SurfaceTextInput::KeyboardEvent::WillShow));
    _view.doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ((std::vector<std::string>{"willShow", "willShow"}), _field.calls);
}

TEST_F(KeyboardTrackingTest, SlidingMovesTheViewAndBack) {
    // 50 design units x scale 2 / content scale 2 = 50 points up.
    _view.doAnimationWhenKeyboardMove(0.3f, 50.0f);
    EXPECT_TRUE(_view.getFrame().equals(Rect(0.0f, -50.0f, 320.0f, 568.0f)));
    EXPECT_FLOAT_EQ(0.3f, _view.getLastAnimationDuration());
    // A negative distance puts the view back at y 0; it neither lowers it 20 points below its
    // place nor moves it only part of the way back.
    _view.doAnimationWhenKeyboardMove(0.3f, -20.0f);
    EXPECT_TRUE(_view.getFrame().equals(Rect(0.0f, 0.0f, 320.0f, 568.0f)));
}

}  // namespace
}  // namespace lark
