// The base of every control of the UI toolkit.
//
// A widget is a protected node (its renderers are protected children, drawn
// with it but never returned or cloned as children) that adds:
//  - touch through a swallowing one-by-one listener of its own, with a hit
//    rule that respects the camera drawing the widget and every clipping
//    layout above it, and hands each phase on to the ancestor widgets so a
//    container (a scroll view) can take a gesture over;
//  - a bright and highlight state machine whose looks the subclasses draw;
//  - touch, click and generic event callbacks, each fired with the widget
//    retained, so a callback may drop the last other reference;
//  - keyboard focus (one focused widget per process) and an optional
//    navigation controller moved by the directional pad;
//  - a size and position given absolutely or as fractions of the parent,
//    optionally kept by a layout component;
//  - flipping through the sign of the scale;
//  - one layout parameter per kind, read by the layouts;
//  - cloning of whole widget trees.
//
// The order of the virtual operations below is fixed: the subclasses and
// the generated script bindings rely on it. Implementation: Widget.cpp
// (life, state, callbacks, drawing helpers), WidgetTouch.cpp (hit rule and
// touch phases), WidgetSize.cpp (size, position, layout parameters),
// WidgetFocus.cpp (focus), WidgetClone.cpp (cloning). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/FirstDrawAllowance.h"
#include "lark/base/Map.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/scene/ProtectedNode.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/LayoutParameterProtocol.h"

namespace lark {

class Camera;
class Event;
class EventListenerTouchOneByOne;
class GLProgramState;
class Texture2D;
class Touch;

namespace ui {

class LayoutComponent;

class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class TouchEventType : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELED = 3,
    };
    enum class FocusDirection : int32_t {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3,
    };
    enum class SizeType : int32_t {
        ABSOLUTE = 0,
        PERCENT = 1,
    };
    enum class PositionType : int32_t {
        ABSOLUTE = 0,
        PERCENT = 1,
    };
    enum class BrightStyle : int32_t {
        NONE = -1,
        NORMAL = 0,
        HIGHLIGHT = 1,
    };
    // Where an image-bearing widget takes a named image from.
    enum class TextureSource : int32_t {
        FILE = 0,
        SPRITE_FRAME = 1,
    };

    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;
    // Subclasses report their own events through it (the base never calls
    // it), after their typed callback.
    using EventCallback = std::function<void(Ref* sender, int eventCode)>;

    class FocusNavigationController;

    // Autoreleased; null when initialisation fails.
    static Widget* create();

    Widget();

    // --- Node and ProtectedNode overrides
    ~Widget() override;
    // "Widget".
    std::string getDescription() const override;
    // The node keeps the flips as the sign of its scale; these take and give
    // the unflipped value.
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    // Under a running widget parent, also the position as a fraction of the
    // parent's size.
    void setPosition(const Vec2& position) override;
    using ProtectedNode::setPosition;
    // Keeps the size asked for as the custom size and refits the child
    // widgets that size themselves by percent. Non-finite sizes are refused
    // with a log line.
    void setContentSize(const Size& contentSize) override;
    // Size and position follow the parent unless the layout component
    // keeps them.
    void onEnter() override;
    void onExit() override;
    // Refits the renderers before the protected node's visit.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;
    bool init() override;
    // Whether the widget's own init ran (its renderers exist): a script
    // subclass may override `init` without calling it.
    bool isInitialized() const { return _initialized; }

    // --- operations added to the protected node's, in slot order
    virtual void setEnabled(bool enabled);
    // Turning it on creates, registers and holds the widget's touch
    // listener; turning it off removes and releases it.
    virtual void setTouchEnabled(bool enabled);
    virtual void addLKSEventListener(const EventCallback& callback);
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    virtual void setWidgetSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    virtual const Size& getLayoutSize() { return _contentSize; }
    // Whether the screen point falls in the widget's content rectangle seen
    // through the camera; hitPoint (when given) receives where the ray meets
    // the widget's plane, in its own space, even outside the rectangle.
    // Never a hit without a camera or with a width or height of 0 or less.
    virtual bool hitTest(const Vec2& point, Camera* camera, Vec3* hitPoint);
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // The parameter stored under the current layout parameter type; null
    // when none is.
    LayoutParameter* getLayoutParameter() const override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    // The node that draws the widget; the base has none but itself.
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    // The widget that should take focus when the focus moves in the
    // direction from `current`; may be current itself.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // A containing widget hears here every touch phase of the widgets below
    // it (sender: the touched widget); the base passes it on upwards.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // After every change of the content size; the base refits the child
    // widgets unless the layout component keeps them.
    virtual void handleSizeChanged();

protected:
    virtual void createRenderers() {}
    virtual void showNormalState() {}
    virtual void showPressedState() {}
    virtual void showDisabledState() {}
    // A touch that ends on the widget: focus, then ENDED, then the click.
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    // Refits renderers marked by size changes; called before every visit.
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copyWidgetProperties(Widget* model);
    // Adds a clone of every child of the model that is a widget.
    virtual void copyClonedChildren(Widget* model);

public:
    // --- state
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlight; }
    bool isTouchEnabled() const { return _touchEnabled; }
    // Forwarded to the touch listener: without one the setter does nothing
    // and the getter answers false.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    // --- callbacks; each replaces the previous one of its kind
    void addTouchEventListener(const TouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ClickCallback& callback) { _clickEventListener = callback; }

    // Texts the editor readers store for the scripts; never read here.
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }

    // --- size and position
    // Refreshed from the layout component first while one keeps the size.
    const Vec2& getSizePercent();
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    const Size& getCustomSize() const { return _customSize; }
    // Stored; applied at once under a running widget parent.
    void setPositionPercent(const Vec2& percent);
    // Refreshed from the layout component first while one keeps the
    // position.
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // Size and position recomputed from the parent's content size; nothing
    // without a parent.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    void setLayoutComponentEnabled(bool enable) { _usingLayoutComponent = enable; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }
    // Edges of the content rectangle in the parent's space, scale left out.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    // The anchor point in world space.
    Vec2 getWorldPosition() const;
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    void setActionTag(int32_t tag) { _actionTag = tag; }
    int32_t getActionTag() const { return _actionTag; }

    // --- layout parameters. Stored (retained) under its kind, replacing
    // the one of that kind, and made current; null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);

    // --- focus
    bool isFocused() const { return _focused; }
    // Setting it makes this the process-wide focused widget (and the
    // navigation controller's widget); clearing it leaves that as it is.
    void setFocused(bool focused);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    void requestFocus();
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    // Tells both widgets (gaining first) through their onFocusChanged, then
    // dispatches the focus event through the director's dispatcher. A
    // losing widget that is not focused stands for the focused one.
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    static Widget* getCurrentFocusedWidget();
    // On: the navigation controller exists and listens to the directional
    // keys. Off: it is destroyed. It also ends with the director.
    static void enableDpadNavigation(bool enable);

    // --- touch plumbing used by containers
    // Sets the parent widget's hit camera to this one's while the parent
    // intercepts the event.
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // Whether every clipping layout above the widget contains the point.
    bool isClippingParentContainsPoint(const Vec2& point);

    // --- cloning: a new widget of this one's kind with its properties and
    // its widget children (autoreleased).
    Widget* clone();

    // Called with (losing, gaining); init binds it to onFocusChange.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // When set and answering a widget, that widget takes the focus.
    std::function<Widget*(FocusDirection)> nextFocusedWidgetHandler;

protected:
    // The parent node when it is a widget, else null.
    Widget* widgetParent() const;
    // The component named "__ui_layout", created and added on first use.
    LayoutComponent* obtainLayoutComponent();
    // After a renderer took a new natural size.
    void fitContentSizeToTexture(const Size& size);
    // The allowance the widget was made under (a UI file's read), kept
    // until its first drawing (FirstDrawAllowance.h): its first layout and
    // its refits before a visit install it, and its first visit lets it go
    // once refitted. The labels it shows keep their own.
    const FirstDrawAllowance& firstDrawAllowance() const { return _firstDrawAllowance; }
    void drawnOnce() { _firstDrawAllowance.letGo(); }
    // The same for a renderer that measures itself on demand (a label): it
    // is measured only when the content size follows it, so a label with a
    // custom size is not laid out and drawn to a texture once per setter.
    void fitContentSizeToRenderer(const Node& renderer);
    // Pushes the displayed colour and opacity down to the renderers.
    void refreshRendererColors();
    GLProgramState* normalProgramState(Texture2D* texture) const;
    GLProgramState* grayProgramState(Texture2D* texture) const;
    void pressDownEvent();
    void touchMoveEvent();
    // The model's properties, its layout parameters and then
    // copyWidgetProperties.
    void copyProperties(Widget* model);

    // The camera a touch began under, held until the touch ends so that a
    // scene replaced during the drag never leaves it dangling.
    void setHitCamera(Camera* camera);
    Camera* getHitCamera() const { return _hittedByCamera; }

    static Widget* _focusedWidget;
    static FocusNavigationController* _focusNavigationController;

    bool _usingLayoutComponent;
    bool _unifySize;
    bool _enabled;
    bool _bright;
    bool _touchEnabled;
    bool _highlight;
    bool _affectByClipping;
    bool _ignoreSize;
    bool _propagateTouchEvents;
    BrightStyle _brightStyle;
    SizeType _sizeType;
    PositionType _positionType;
    int32_t _actionTag;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted;
    Camera* _hittedByCamera;
    EventListenerTouchOneByOne* _touchListener;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX;
    bool _flippedY;
    Map<int32_t, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType;
    // The one stored under the current type (held by the dictionary): the
    // layouts ask for it for every child they place.
    LayoutParameter* _layoutParameter;
    bool _focused;
    bool _focusEnabled;
    TouchCallback _touchEventCallback;
    ClickCallback _clickEventListener;
    EventCallback _ccEventCallback;
    std::string _callbackType;
    std::string _callbackName;

private:
    bool _initialized = false;
    FirstDrawAllowance _firstDrawAllowance;

    bool isAncestorsEnabled() const;
    bool isAncestorsVisible() const;
    // The nearest ancestor that is a layout with clipping on, or null.
    Widget* clippingLayoutAbove() const;
    void fireTouchEvent(TouchEventType type);
    // Size percent from the custom size and the parent size ps.
    void updateSizePercent(const Size& parentSize);
};

}  // namespace ui
}  // namespace lark
