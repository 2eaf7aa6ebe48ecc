// The fixture of the widget tests: a headless director with a 960 x 640
// window running a scene (whose default camera the touch dispatch visits),
// touches and keys sent through the director's event dispatcher, and test
// doubles that note what the widget base calls on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Touch.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/ui/LayoutProtocol.h"
#include "lark/ui/Widget.h"
#include "tests/support/FingerTouches.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

constexpr float kUiWindowWidth = 960.0f;
constexpr float kUiWindowHeight = 640.0f;

// A widget that notes, in a shared journal, the looks it is asked to show,
// the events it intercepts and its size changes; it also reads the widget
// class's process-wide focus state for the tests.
class NotingWidget : public ui::Widget {
public:
    static NotingWidget* create(std::vector<std::string>* journal, const std::string& name) {
        auto* widget = new NotingWidget();
        widget->_journal = journal;
        widget->setName(name);
        if (!widget->init()) {
            delete widget;
            return nullptr;
        }
        widget->autorelease();
        return widget;
    }

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        note("intercept " + std::to_string(static_cast<int>(event)) + " from " + sender->getName() +
             (getHitCamera() != nullptr ? " with camera" : " without camera"));
        Widget::interceptTouchEvent(event, sender, touch);
    }
    void handleSizeChanged() override {
        ++sizeChanges;
        Widget::handleSizeChanged();
    }

    // What a subclass does to report an event of its own.
    void fireGenericEvent(int code) {
        if (_ccEventCallback) {
            _ccEventCallback(this, code);
        }
    }

    static FocusNavigationController* controller() { return _focusNavigationController; }
    Camera* hitCamera() const { return getHitCamera(); }
    using Widget::fitContentSizeToTexture;
    using Widget::grayProgramState;
    using Widget::normalProgramState;
    using Widget::obtainLayoutComponent;
    using Widget::refreshRendererColors;
    using Widget::widgetParent;

    int sizeChanges = 0;
    int refits = 0;

protected:
    void adaptRenderers() override { ++refits; }
    void showNormalState() override { note("normal"); }
    void showPressedState() override { note("pressed"); }
    void showDisabledState() override { note("disabled"); }
    Widget* createCloneInstance() override { return NotingWidget::create(_journal, ""); }

    void note(const std::string& what) {
        if (_journal != nullptr && !_muted) {
            _journal->push_back(getName() + " " + what);
        }
    }

    std::vector<std::string>* _journal = nullptr;
    bool _muted = false;
};

// Stands in for the layout container: a widget that is a layout, clips when
// told to and notes the focus searches that reach it. Its own search
// answers `answer` (or goes on like a widget when that is null).
class LayoutDouble : public NotingWidget, public ui::LayoutProtocol {
public:
    static LayoutDouble* create(std::vector<std::string>* journal, const std::string& name) {
        auto* layout = new LayoutDouble();
        layout->_journal = journal;
        layout->setName(name);
        if (!layout->init()) {
            delete layout;
            return nullptr;
        }
        layout->autorelease();
        return layout;
    }

    ui::LayoutManager* makeLayoutManager() override { return nullptr; }
    Size getLayoutAreaSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutChildren() const override { return getChildren(); }
    void doLayout() override {}
    bool isClippingEnabled() const override { return clipping; }

    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override {
        note("search " + std::to_string(static_cast<int>(direction)) + " from " + current->getName());
        if (answer != nullptr) {
            return answer;
        }
        // Like a layout's own search: the widget base's, with itself as
        // the current widget.
        return Widget::findNextFocusedWidget(direction, this);
    }

    bool clipping = false;
    Widget* answer = nullptr;
};

class WidgetTest : public ::testing::Test, public FingerTouches {
protected:
    WidgetTest() : FingerTouches(kUiWindowHeight) {}

    void SetUp() override {
        scene = startHeadlessDirectorWithScene(Size(kUiWindowWidth, kUiWindowHeight));
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
    }

    void TearDown() override {
        ui::Widget::enableDpadNavigation(false);
        PoolManager::getInstance()->getCurrentPool()->clear();
        shutDownDirector();
    }

    NotingWidget* widget(const std::string& name) { return NotingWidget::create(&journal, name); }
    LayoutDouble* layout(const std::string& name) { return LayoutDouble::create(&journal, name); }

    // A touch-enabled widget of the size, its bottom-left corner at (x, y)
    // of the parent's space.
    NotingWidget* touchable(const std::string& name, Node* parent, float x, float y, float width = 100.0f,
                            float height = 100.0f) {
        NotingWidget* made = widget(name);
        made->setAnchorPoint(Vec2::ZERO);
        made->setContentSize(Size(width, height));
        made->setPosition(Vec2(x, y));
        made->setTouchEnabled(true);
        parent->addChild(made);
        return made;
    }

    // Touches go through the director's dispatcher.
    EventDispatcher* touchDispatcher() const override { return dispatcher; }

    void key(int32_t code, bool pressed) {
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(code), pressed);
        dispatcher->dispatchEvent(&event);
    }

    // Notes the touch callbacks and clicks of the widget in `calls`.
    void noteCallbacks(ui::Widget* target) {
        target->addTouchEventListener([this](Ref* sender, ui::Widget::TouchEventType type) {
            calls.push_back(static_cast<Node*>(sender)->getName() + " touch " +
                            std::to_string(static_cast<int>(type)));
        });
        target->addClickEventListener(
            [this](Ref* sender) { calls.push_back(static_cast<Node*>(sender)->getName() + " click"); });
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    std::vector<std::string> journal;
    std::vector<std::string> calls;
};

}  // namespace test
}  // namespace lark
