// Touch delivery: platform touches become engine touches in design
// coordinates, each finger in the lowest free of 15 slots, one event per
// call.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Touch.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

// Feeds fingers into a GL view and checks the touch events that a listener receives. Input enters
// either through call(), which invokes the view's handlers directly, or through the surface's
// deliverTouches(), which also applies the content scale. The listener callbacks made by record()
// copy each event into the events list, which the tests index in dispatch order. Since finger
// slots are shared beyond a single view, each test has to leave no finger down: call() remembers
// its ids for TearDown, and tests that go through the surface lift their own.
struct SeenTouch {
    int32_t id;
    float x;
    float y;
    float force;
    float maxForce;
};

// One entry per listener callback, so the number of entries is the number of events dispatched.
struct SeenEvent {
    EventTouch::EventCode code;
    std::vector<SeenTouch> touches;
};

// A view whose next touch allocations fail.
class StarvedView : public GLViewImpl {
public:
    // Mirrors the factory of the base class: the pool owns the result, and the fixture keeps a
    // plain pointer.
    static StarvedView* create(LKEAGLView* surface) {
        auto* view = new StarvedView();
        view->initWithEAGLView(surface);
        view->autorelease();
        return view;
    }
    // Counts down by one per failed allocation; at zero the view allocates normally.
    int failuresLeft = 0;

protected:
    Touch* newTouch() override {
        if (failuresLeft > 0) {
            --failuresLeft;
            return nullptr;
        }
        return GLViewImpl::newTouch();
    }
};

class TouchDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::surfaceViewsAvailable()) {
            GTEST_SKIP() << "no GL context for surface views on this machine";
        }
        useView(Size(2048, 1536), 1.0f, false);
    }

    // Replaces surface and view together. Assigning _surface destroys the old one, so a test that
    // already has a view ends the director first.
    void useView(const Size& points, float scale, bool starved) {
        _surface = test::makeSurfaceView(points, scale);
        _view =
            starved ? StarvedView::create(_surface.get()) : GLViewImpl::createWithEAGLView(_surface.get());
        Director::getInstance()->setOpenGLView(_view);
        // The listener is registered once per director. Tests that end the director set _listener
        // to null so that this branch registers a new one.
        if (_listener == nullptr) {
            _listener = EventListenerTouchAllAtOnce::create();
            _listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
            _listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
            _listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
            _listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
            Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
        }
    }

    void TearDown() override {
        // The touch table outlives views: lift every finger a test put down.
        std::vector<intptr_t> ids(_idsUsed.begin(), _idsUsed.end());
        std::vector<float> zeros(ids.size(), 0.0f);
        if (!ids.empty()) {
            // Runs before the director shuts down because it needs the live view. The guard also
            // covers a skipped SetUp, after which _view is still null. Ids that have already ended
            // may be in the list as well.
            _view->handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), zeros.data(), zeros.data());
        }
        test::shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Copies the values out during dispatch, because a touch that ends may be released as soon as
    // the callbacks return.
    EventListenerTouchAllAtOnce::TouchesCallback record(EventTouch::EventCode code) {
        return [this, code](const std::vector<Touch*>& touches, Event*) {
            SeenEvent event{code, {}};
            for (Touch* touch : touches) {
                const Vec2 at = touch->getLocationInView();
                event.touches.push_back(
                    {touch->getID(), at.x, at.y, touch->getCurrentForce(), touch->getMaxForce()});
            }
            events.push_back(event);
        };
    }

    // Coordinates left out become 0, so the arrays handed to the view always match the number of
    // ids. No forces are passed on this path.
    void call(EventTouch::EventCode code, std::vector<intptr_t> ids, std::vector<float> xs = {},
              std::vector<float> ys = {}) {
        xs.resize(ids.size(), 0.0f);
        ys.resize(ids.size(), 0.0f);
        // Noted before delivery, so TearDown lifts the finger even if an assertion ends the test
        // early.
        _idsUsed.insert(ids.begin(), ids.end());
        const int num = static_cast<int>(ids.size());
        switch (code) {
            case EventTouch::EventCode::BEGAN:
                _view->handleTouchesBegin(num, ids.data(), xs.data(), ys.data());
                break;
            case EventTouch::EventCode::MOVED:
                _view->handleTouchesMove(num, ids.data(), xs.data(), ys.data());
                break;
            case EventTouch::EventCode::ENDED:
                _view->handleTouchesEnd(num, ids.data(), xs.data(), ys.data());
                break;
            case EventTouch::EventCode::CANCELLED:
                _view->handleTouchesCancel(num, ids.data(), xs.data(), ys.data());
                break;
        }
    }

    // Keeps the order of the event. These are the slot numbers given by the engine, not the
    // platform ids passed to call().
    std::vector<int32_t> idsOf(const SeenEvent& event) const {
        std::vector<int32_t> ids;
        for (const SeenTouch& touch : event.touches) {
            ids.push_back(touch.id);
        }
        return ids;
    }

    std::vector<SeenEvent> events;
    std::unique_ptr<LKEAGLView> _surface;
    // Not owned here; the pool and the director hold it.
    GLViewImpl* _view = nullptr;
    EventListenerTouchAllAtOnce* _listener = nullptr;
    std::set<intptr_t> _idsUsed;
};

using Code = EventTouch::EventCode;

TEST_F(TouchDeliveryTest, PositionsBecomeDesignPoints) {
    _view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    // SHOW_ALL gives a scale of 2.1333 and a viewport origin of (0, 85.33), so the screen centre
    // maps to 1024 / 2.1333 = 480 and (768 - 85.33) / 2.1333 = 320.
    call(Code::BEGAN, {1001}, {1024.0f}, {768.0f});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, Code::BEGAN);
    ASSERT_EQ(events[0].touches.size(), 1u);
    EXPECT_EQ(events[0].touches[0].id, 0);
    EXPECT_NEAR(events[0].touches[0].x, 480.0f, 1e-3f);
    EXPECT_NEAR(events[0].touches[0].y, 320.0f, 1e-3f);

    // The viewport's own corner, which has to map to the design origin.
    call(Code::ENDED, {1001}, {0.0f}, {85.3333f});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, Code::ENDED);
    EXPECT_NEAR(events[1].touches[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(events[1].touches[0].y, 0.0f, 1e-3f);
}

TEST_F(TouchDeliveryTest, RepeatedBeginAndEmptyCallsDispatchNothing) {
    call(Code::BEGAN, {7});
    // Id 7 already holds a slot, so this begin adds nothing. The single event comes from the call
    // before.
    call(Code::BEGAN, {7});
    call(Code::BEGAN, {});
    call(Code::MOVED, {});
    call(Code::ENDED, {});
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TouchDeliveryTest, FifteenSlotsAndTheSixteenthFingerIsSkipped) {
    std::vector<intptr_t> fingers;
    // Ids 500 to 515; the last one finds all slots taken.
    for (intptr_t i = 0; i < 16; ++i) {
        fingers.push_back(500 + i);
    }
    call(Code::BEGAN, fingers);
    ASSERT_EQ(events.size(), 1u);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 15; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(idsOf(events[0]), expected);

    // The skipped finger is unknown: its move and end are skipped too.
    call(Code::MOVED, {515});
    call(Code::ENDED, {515});
    EXPECT_EQ(events.size(), 1u);

    // All sixteen ids are passed, yet the event holds fifteen touches because 515 never got a
    // slot.
    call(Code::ENDED, fingers);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].touches.size(), 15u);
    // With the table empty again, the finger refused earlier gets slot 0.
    call(Code::BEGAN, {515});
    EXPECT_EQ(idsOf(events[2]), std::vector<int32_t>{0});
}

TEST_F(TouchDeliveryTest, LowestFreeSlotIsReused) {
    call(Code::BEGAN, {11, 12, 13});
    EXPECT_EQ(idsOf(events[0]), (std::vector<int32_t>{0, 1, 2}));
    // Frees slot 0 while 1 and 2 stay taken, so finger 14 gets 0 and finger 15 the next free one,
    // 3.
    call(Code::ENDED, {11});
    call(Code::BEGAN, {14});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(idsOf(events[2]), std::vector<int32_t>{0});
    call(Code::BEGAN, {15});
    EXPECT_EQ(idsOf(events[3]), std::vector<int32_t>{3});
}

TEST_F(TouchDeliveryTest, MovesOfUnknownIdsAreSkipped) {
    call(Code::BEGAN, {21});
    // The unknown id comes first on purpose: finger 21 must still read its own coordinates at
    // index 1, (6, 8), and not those of the skipped entry.
    call(Code::MOVED, {99, 21}, {5, 6}, {7, 8});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, Code::MOVED);
    ASSERT_EQ(events[1].touches.size(), 1u);
    EXPECT_EQ(events[1].touches[0].x, 6.0f);
    EXPECT_EQ(events[1].touches[0].y, 8.0f);
    // No known finger is left in this call, so no event is sent at all.
    call(Code::MOVED, {99});
    EXPECT_EQ(events.size(), 2u);

    // Forces travel with moves only.
    intptr_t ids[] = {21};
    float xs[] = {1.0f};
    float ys[] = {2.0f};
    float fs[] = {0.5f};
    float ms[] = {6.0f};
    // Called directly because call() has no way to pass forces.
    _view->handleTouchesMove(1, ids, xs, ys, fs, ms);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].touches[0].force, 0.5f);
    EXPECT_EQ(events[2].touches[0].maxForce, 6.0f);
    call(Code::ENDED, {21});
    EXPECT_EQ(events[3].touches[0].force, 0.0f);
}

TEST_F(TouchDeliveryTest, ContentScaleTurnsPointsIntoPixels) {
    Director* director = Director::getInstance();
    // The view from SetUp has to go before useView() replaces the surface under it.
    director->end();
    director->mainLoop();
    _listener = nullptr;
    useView(Size(100, 50), 2.0f, false);
    // 100x50 points at scale 2 make a frame of 200x100 pixels.
    EXPECT_TRUE(_view->getFrameSize().equals(Size(200, 100)));
    EXPECT_EQ(_view->getContentScaleFactor(), 2.0f);
    EXPECT_TRUE(_view->isRetinaDisplay());

    // Goes through the surface, which multiplies by the content scale: (10, 20) arrives as (20,
    // 40).
    _surface->deliverTouches(standin::Surface::TouchPhase::BEGAN, {{31, 10.0f, 20.0f, 0.0f, 0.0f}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].touches[0].x, 20.0f);
    EXPECT_EQ(events[0].touches[0].y, 40.0f);
    // Finger 31 did not pass through call(), so TearDown does not know it and the test has to lift
    // it here.
    _surface->deliverTouches(standin::Surface::TouchPhase::ENDED, {{31, 10.0f, 20.0f, 0.0f, 0.0f}});
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(_surface->getTouchesDown(), 0u);
}

TEST_F(TouchDeliveryTest, InterruptionCancelsEveryFingerDown) {
    _surface->deliverTouches(standin::Surface::TouchPhase::BEGAN,
                             {{41, 1.0f, 1.0f, 0.0f, 0.0f}, {42, 2.0f, 2.0f, 0.0f, 0.0f}});
    _surface->deliverTouches(standin::Surface::TouchPhase::MOVED, {{42, 3.0f, 3.0f, 0.0f, 0.0f}});
    // Sends one event for both fingers, each at its last known position. Finger 42 therefore
    // reports x = 3 from the move and not 2 from its begin.
    _surface->cancelAllTouches();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].code, Code::CANCELLED);
    EXPECT_EQ(idsOf(events[2]), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(events[2].touches[1].x, 3.0f);
    // Both slots are free again.
    call(Code::BEGAN, {43});
    EXPECT_EQ(idsOf(events[3]), std::vector<int32_t>{0});
}

TEST_F(TouchDeliveryTest, FailedTouchAllocationFreesItsSlot) {
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop();
    _listener = nullptr;
    useView(Size(320, 240), 1.0f, true);
    // The cast holds because useView() was just asked for a starved view. One failure hits finger
    // 51 alone.
    static_cast<StarvedView*>(_view)->failuresLeft = 1;

    call(Code::BEGAN, {51, 52});
    ASSERT_EQ(events.size(), 1u);
    // The first finger is skipped and its slot goes to the second.
    EXPECT_EQ(idsOf(events[0]), std::vector<int32_t>{0});
    // Slot 0 now belongs to finger 52. Had the failed allocation kept its slot, the two fingers
    // would have got 1 and 2.
    call(Code::BEGAN, {53});
    EXPECT_EQ(idsOf(events[1]), std::vector<int32_t>{1});
    // The skipped finger is unknown.
    call(Code::ENDED, {51});
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TouchDeliveryTest, EndedTouchesAreReleasedUnlessAListenerKeptThem) {
    Touch* kept = nullptr;
    // Takes the place of the recording callback. The retain has to happen inside the callback,
    // while the view still holds its own reference.
    _listener->onTouchesEnded = [&kept](const std::vector<Touch*>& touches, Event*) {
        kept = touches[0];
        kept->retain();
    };
    call(Code::BEGAN, {61});
    call(Code::ENDED, {61});
    ASSERT_NE(kept, nullptr);
    // A count of 1 is the test's own retain, so the view has dropped its reference by the time the
    // call returns.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(kept->getID(), 0);
    // Gives back the last reference, which ends the touch.
    kept->release();
}

}  // namespace
}  // namespace lark
