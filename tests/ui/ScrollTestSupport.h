// What the scroll, list and page view tests share: views that open their
// motion to the tests, a fixture whose director runs on a clock the test
// drives (drag times are read from it) and whose scheduler the test steps
// by 1/60 s, and a journal of the scroll events.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/ui/ListView.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/ScrollViewBar.h"
#include "tests/support/GLTest.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace test {

constexpr float kFrame = 1.0f / 60.0f;

template <typename View>
class OpenScroll : public View {
public:
    static OpenScroll* create() { return createAutoreleased<OpenScroll>(); }

    using View::beginAutoScroll;
    using View::outOfBoundaryAmount;
    using View::startDeceleratingScroll;
    ui::ScrollViewBar* verticalBar() const { return this->_verticalScrollBar; }
    ui::ScrollViewBar* horizontalBar() const { return this->_horizontalScrollBar; }
    const std::vector<Vec2>& displacements() const { return this->_touchMoveDisplacements; }
};

using OpenScrollView = OpenScroll<ui::ScrollView>;
using OpenListView = OpenScroll<ui::ListView>;

// Short names of the scroll events, by code.
inline const char* scrollEventName(ui::ScrollView::EventType type) {
    static const char* const names[] = {"top reached",   "bottom reached", "left reached",   "right reached",
                                        "scrolling",     "top bounced",    "bottom bounced", "left bounced",
                                        "right bounced", "moved",          "ended"};
    const int code = static_cast<int>(type);
    return code >= 0 && code < 11 ? names[code] : "?";
}

class ScrollTest : public WidgetTest {
protected:
    // On the shared GL context: the scroll bars' images are textures.
    void SetUp() override {
        HeadlessGLContext* context = SharedGLContext::get();
        if (context == nullptr) {
            GTEST_SKIP() << "no headless GL context: " << SharedGLContext::reason();
        }
        ASSERT_TRUE(context->makeCurrent());
        GLStateCache::invalidateStateCache();
        WidgetTest::SetUp();
        // Textures are refused above the size the driver reports.
        useDriverCapabilities();
        director->setTimeSource([this] { return clock; });
    }

    void TearDown() override {
        if (director != nullptr) {
            director->setTimeSource(nullptr);
            WidgetTest::TearDown();
        }
        if (capabilitiesChanged()) {
            capabilitiesChanged() = false;
            forgetGpuInfo();
        }
    }

    void advanceClock(int milliseconds) { clock += std::chrono::milliseconds(milliseconds); }

    // One frame of the scheduler (auto-scrolls, bar fades).
    void step(float dt = kFrame) { director->getScheduler()->update(dt); }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            step();
        }
    }

    // A view of the size in the scene at the origin, scroll events noted
    // (all but the content moves) in `events`.
    template <typename View>
    View* placed(View* view, const Size& size, const Size& content) {
        view->setContentSize(size);
        view->setInnerContainerSize(content);
        view->addEventListener([this](Ref*, ui::ScrollView::EventType type) {
            if (type != ui::ScrollView::EventType::CONTENT_MOVED) {
                events.push_back(scrollEventName(type));
            }
        });
        scene->addChild(view);
        return view;
    }

    // A drag from (x, y) by (dx, dy) in `count` equal moves, each `ms`
    // after the one before; the finger stays down.
    void drag(float x, float y, float dx, float dy, int count, int ms) {
        began(x, y);
        for (int i = 1; i <= count; ++i) {
            advanceClock(ms);
            moved(x + dx * static_cast<float>(i) / static_cast<float>(count),
                  y + dy * static_cast<float>(i) / static_cast<float>(count));
        }
    }

    Director::Clock::time_point clock{std::chrono::seconds(1000)};
    std::vector<std::string> events;
};

}  // namespace test
}  // namespace lark
