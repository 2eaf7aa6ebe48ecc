// The surface view's input side: touch sets handed to the director's GL
// view, the text-input client's answers, and keyboard notifications
// observed through the notification centre.

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Touch.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/KeyboardNotifications.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

using standin::Surface;

// Feeds touches, keyboard notifications and focus requests to a surface view and checks what the
// engine and the platform get back. A touch goes from deliverTouches() through the GL view and the
// director's dispatcher to a listener, which writes its place and force into a record the test
// reads. Keyboard state comes through the notification centre instead, once the view has moved to
// a window, and it changes how a touch and the caret are handled. SetUp builds the chain in order:
// surface, GL view, director, listener.
struct Seen {
    std::vector<Vec2> locations;
    std::vector<float> forces;
};

class LKEAGLViewInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::surfaceViewsAvailable()) {
            GTEST_SKIP() << "no GL context for surface views on this machine";
        }
        _surface = test::makeSurfaceView(Size(400, 300), 2.0f);
        _view = GLViewImpl::createWithEAGLView(_surface.get());
        Director::getInstance()->setOpenGLView(_view);
        auto* listener = EventListenerTouchAllAtOnce::create();
        // The callbacks hold pointers to the fixture's members, so TearDown has to shut the
        // director down before these go.
        listener->onTouchesBegan = record(&began);
        listener->onTouchesMoved = record(&moved);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override {
        // Null when SetUp skipped, since TearDown runs all the same.
        if (_surface != nullptr) {
            // Tests leave fingers down. They are cancelled while the director still has its view,
            // so that none carries over into the next test.
            _surface->cancelAllTouches();
        }
        test::shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
        DeviceProfile::getInstance()->reset();
    }

    EventListenerTouchAllAtOnce::TouchesCallback record(Seen* seen) {
        return [seen](const std::vector<Touch*>& touches, Event*) {
            for (Touch* touch : touches) {
                seen->locations.push_back(touch->getLocationInView());
                seen->forces.push_back(touch->getCurrentForce());
            }
        };
    }

    static std::vector<Surface::RawTouch> fingers(int count, float force = 0.0f) {
        std::vector<Surface::RawTouch> touches;
        for (int i = 0; i < count; ++i) {
            // Identifiers depend on the index alone, so a later set of the same size means the
            // same fingers: index 3 is finger 1003 at (13, 20), in points.
            touches.push_back({1000 + i, 10.0f + static_cast<float>(i), 20.0f, force, 6.0f});
        }
        return touches;
    }

    std::unique_ptr<LKEAGLView> _surface;
    GLViewImpl* _view = nullptr;
    Seen began;
    Seen moved;
};

TEST_F(LKEAGLViewInputTest, ASetOfTwelveTouchesPassesItsFirstTenInPixels) {
    _surface->deliverTouches(Surface::TouchPhase::BEGAN, fingers(12));
    ASSERT_EQ(began.locations.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        // Points are doubled by the scale of 2: index 3 goes from (13, 20) to (26, 40). Order is
        // kept, and the last two of the twelve are left out.
        EXPECT_EQ(began.locations[i], Vec2(2.0f * (10.0f + static_cast<float>(i)), 40.0f)) << i;
    }
    _surface->deliverTouches(Surface::TouchPhase::MOVED, fingers(12, 0.5f));
    EXPECT_EQ(moved.locations.size(), 10u);
    EXPECT_EQ(moved.forces[0], 0.5f);
}

TEST_F(LKEAGLViewInputTest, ForcesTravelWithMovesFromVersionNine) {
    DeviceProfile::getInstance()->setSystemVersion("8.4");
    _surface->deliverTouches(Surface::TouchPhase::BEGAN, fingers(1, 0.7f));
    _surface->deliverTouches(Surface::TouchPhase::MOVED, fingers(1, 0.7f));
    DeviceProfile::getInstance()->setSystemVersion("9.0");
    // The system version is not fixed at creation: the same move now carries 0.7 where the one
    // under 8.4 carried 0. The finger has not changed place, yet both moves are passed on.
    _surface->deliverTouches(Surface::TouchPhase::MOVED, fingers(1, 0.7f));
    ASSERT_EQ(moved.forces.size(), 2u);
    EXPECT_EQ(began.forces[0], 0.0f);
    EXPECT_EQ(moved.forces[0], 0.0f);
    EXPECT_EQ(moved.forces[1], 0.7f);
}

TEST_F(LKEAGLViewInputTest, ATouchWhileTheKeyboardIsShownClosesTheEditingNativeField) {
    standin::Subview* plain = _surface->addSubview({"UIView"});
    standin::Subview* idleField = _surface->addSubview({"UITextField", "UIControl", "UIView"});
    // The names run from the view's own class to its bases, so a subclass of UITextField is found
    // by its second entry. A UITextView is no UITextField and keeps its focus.
    standin::Subview* field = _surface->addSubview({"GameTextField", "UITextField", "UIControl", "UIView"});
    standin::Subview* textView = _surface->addSubview({"UITextView", "UIScrollView", "UIView"});
    plain->becomeFirstResponder();
    field->becomeFirstResponder();
    textView->becomeFirstResponder();

    // Keyboard hidden: nothing is resigned.
    _surface->deliverTouches(Surface::TouchPhase::BEGAN, fingers(1));
    EXPECT_TRUE(field->isFirstResponder());

    // The view observes the keyboard from here on; without this call the notification would not
    // reach it.
    _surface->didMoveToWindow();
    standin::NotificationCenter::getDefault()->postNotificationName(standin::kUIKeyboardDidShowNotification);
    ASSERT_TRUE(_surface->isKeyboardShown());
    // Finger 1000 is still down from the first set, so this new touch has its own identifier.
    _surface->deliverTouches(Surface::TouchPhase::BEGAN, {{77, 1.0f, 1.0f, 0.0f, 0.0f}});
    EXPECT_TRUE(plain->isFirstResponder());
    EXPECT_EQ(idleField->getResignCount(), 0);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(textView->isFirstResponder());
    // The touch itself still reaches the game.
    EXPECT_EQ(began.locations.size(), 2u);
}

TEST_F(LKEAGLViewInputTest, KeyboardNotificationsAreObservedFromTheWindowOn) {
    standin::NotificationCenter* center = standin::NotificationCenter::getDefault();
    const std::map<std::string, std::any> info = {
        {standin::kUIKeyboardFrameBeginUserInfoKey, Rect(0, 300, 400, 0)},
        {standin::kUIKeyboardFrameEndUserInfoKey, Rect(0, 200, 400, 100)},
        {standin::kUIKeyboardAnimationDurationUserInfoKey, 0.25},
    };
    center->postNotificationName(standin::kUIKeyboardWillShowNotification, nullptr, info);
    EXPECT_FALSE(_surface->getKeyboardShowNotification().has_value());

    _surface->didMoveToWindow();
    for (const char* name :
         {standin::kUIKeyboardWillShowNotification, standin::kUIKeyboardDidShowNotification,
          standin::kUIKeyboardWillHideNotification, standin::kUIKeyboardDidHideNotification}) {
        // The one observer for a name is the fixture's own view; more would mean that a view of an
        // earlier test had not stopped observing.
        EXPECT_EQ(center->getObserverCount(name), 1u) << name;
    }
    center->postNotificationName(standin::kUIKeyboardWillShowNotification, nullptr, info);
    ASSERT_TRUE(_surface->getKeyboardShowNotification().has_value());
    center->postNotificationName(standin::kUIKeyboardDidShowNotification, nullptr, info);
    EXPECT_TRUE(_surface->isKeyboardShown());
    // The caret sits above the keyboard's top, in points of the view.
    EXPECT_NE(_surface->getTextInput().caretRectForPosition(nullptr).size.width, 0.0f);

    // Another edit box asks for the will-show handling again: every
    // observer hears the stored notification once more.
    int heard = 0;
    center->addObserver(&heard, standin::kUIKeyboardWillShowNotification,
                        [&heard](const standin::Notification&) { ++heard; });
    // The will-show notification stored above is posted again through the centre, so observers
    // other than the view hear it too.
    _surface->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(heard, 1);
    // The handler refers to heard, a local, so it must be gone from the centre before the body
    // ends.
    center->removeObserver(&heard);

    center->postNotificationName(standin::kUIKeyboardDidHideNotification, nullptr, info);
    EXPECT_FALSE(_surface->isKeyboardShown());
    EXPECT_TRUE(_surface->getTextInput().caretRectForPosition(nullptr).equals(Rect()));

    // A view that goes stops observing.
    std::unique_ptr<LKEAGLView> other = test::makeSurfaceView(Size(10, 10));
    other->didMoveToWindow();
    EXPECT_EQ(center->getObserverCount(standin::kUIKeyboardDidShowNotification), 2u);
    other.reset();
    // The second view takes back its own registration and leaves the fixture's in place.
    EXPECT_EQ(center->getObserverCount(standin::kUIKeyboardDidShowNotification), 1u);
}

TEST_F(LKEAGLViewInputTest, FirstResponderFollowsTheEnginesKeyboardRequests) {
    // The answer is no until the engine asks for the keyboard, and no again once the engine gives
    // it up.
    EXPECT_FALSE(_surface->canBecomeFirstResponder());
    _view->setIMEKeyboardState(true);
    EXPECT_TRUE(_surface->isFirstResponder());
    EXPECT_TRUE(_surface->canBecomeFirstResponder());
    // The question below is asked for its side effect, and its answer is ignored: a mere query
    // clears the marked text.
    _surface->getTextInput().setMarkedText("ni");
    // Asking drops the composition.
    _surface->canBecomeFirstResponder();
    EXPECT_FALSE(_surface->getTextInput().getMarkedText().has_value());
    _view->setIMEKeyboardState(false);
    EXPECT_FALSE(_surface->isFirstResponder());
    EXPECT_FALSE(_surface->canBecomeFirstResponder());
}

TEST_F(LKEAGLViewInputTest, TheDocumentThePlatformSeesIsEmpty) {
    const SurfaceTextInput& input = _surface->getTextInput();
    TextPosition somewhere;
    TextRange range;
    // The selection is an empty range and not null, while the marked range below is null because
    // nothing is being composed. The caller owns the returned object.
    std::unique_ptr<TextRange> selected = input.selectedTextRange();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->isEmpty());
    EXPECT_EQ(input.textInRange(&range), "");
    EXPECT_FALSE(input.hasText());
    EXPECT_EQ(input.markedTextRange(), nullptr);
    EXPECT_EQ(input.markedTextStyle(), nullptr);
    EXPECT_EQ(input.beginningOfDocument(), nullptr);
    EXPECT_EQ(input.endOfDocument(), nullptr);
    EXPECT_EQ(input.tokenizer(), nullptr);
    EXPECT_EQ(input.textRangeFromPosition(&somewhere, &somewhere), nullptr);
    EXPECT_EQ(input.positionFromPosition(&somewhere, 3), nullptr);
    EXPECT_EQ(input.positionFromPosition(&somewhere, 1, 3), nullptr);
    EXPECT_EQ(input.positionWithinRange(&range, 0), nullptr);
    EXPECT_EQ(input.characterRangeByExtendingPosition(&somewhere, 0), nullptr);
    EXPECT_EQ(input.closestPositionToPoint(Vec2(5, 5)), nullptr);
    EXPECT_EQ(input.closestPositionToPoint(Vec2(5, 5), &range), nullptr);
    EXPECT_EQ(input.characterRangeAtPoint(Vec2(5, 5)), nullptr);
    EXPECT_EQ(input.selectionRectsForRange(&range), nullptr);
    // With no document to place positions in, comparing gives Same and the offset is 0, even
    // against null.
    EXPECT_EQ(input.comparePosition(&somewhere, nullptr), ComparisonResult::Same);
    EXPECT_EQ(input.offsetFromPosition(&somewhere, nullptr), 0);
    EXPECT_EQ(input.baseWritingDirectionForPosition(&somewhere, 0), WritingDirection::Natural);
    EXPECT_EQ(input.autocapitalizationType(), AutocapitalizationType::None);
    // An infinite origin without width is how CoreGraphics marks a null rectangle, which differs
    // from the empty Rect() that the caret gives.
    const Rect first = input.firstRectForRange(&range);
    EXPECT_TRUE(std::isinf(first.origin.x) && std::isinf(first.origin.y));
    EXPECT_EQ(first.size.width, 0.0f);
    EXPECT_TRUE(input.caretRectForPosition(&somewhere).equals(Rect()));
}

}  // namespace
}  // namespace lark
