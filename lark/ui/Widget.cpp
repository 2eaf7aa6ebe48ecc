// lark::ui::Widget: life, the bright and highlight states, the callbacks,
// flipping, entering and drawing, and the helpers subclasses draw with.
#include "lark/ui/Widget.h"

#include "lark/base/EventListenerTouch.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/scene/Camera.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/ui/FocusNavigationController.h"
#include "lark/ui/LayoutComponent.h"

namespace lark {
namespace ui {

Widget* Widget::create() {
    return createAutoreleased<Widget>();
}

// Only plain state is set here. Renderers wait for init, since a virtual call made from a
// constructor would not reach a subclass's createRenderers. Touch starts off together with a null
// listener, a pairing that setTouchEnabled keeps.
Widget::Widget()
    : _usingLayoutComponent(false),
      _unifySize(false),
      _enabled(true),
      _bright(true),
      _touchEnabled(false),
      _highlight(false),
      _affectByClipping(false),
      _ignoreSize(false),
      _propagateTouchEvents(true),
      _brightStyle(BrightStyle::NONE),
      _sizeType(SizeType::ABSOLUTE),
      _positionType(PositionType::ABSOLUTE),
      _actionTag(0),
      _customSize(Size::ZERO),
      _sizePercent(Vec2::ZERO),
      _positionPercent(Vec2::ZERO),
      _hitted(false),
      _hittedByCamera(nullptr),
      _touchListener(nullptr),
      _touchBeganPosition(Vec2::ZERO),
      _touchMovePosition(Vec2::ZERO),
      _touchEndPosition(Vec2::ZERO),
      _flippedX(false),
      _flippedY(false),
      _layoutParameterType(LayoutParameter::Type::NONE),
      _layoutParameter(nullptr),
      _focused(false),
      _focusEnabled(true) {}

Widget::~Widget() {
    // The listener's lambdas hold a bare pointer to this widget, so it has to be unregistered
    // before the widget is gone. Inside the destructor this call runs Widget's own version, even
    // if a subclass overrides it.
    setTouchEnabled(false);
    setHitCamera(nullptr);
    // Neither the focused widget nor the controller's widget may outlive
    // this one. Losing the focused widget ends directional navigation.
    if (_focusedWidget == this) {
        enableDpadNavigation(false);
        _focusedWidget = nullptr;
    }
    // The controller can still be alive here when this widget was not the focused one.
    if (_focusNavigationController != nullptr) {
        _focusNavigationController->forgetWidget(this);
    }
}

// The order matters: setBright ends in showNormalState, which a subclass draws on the renderers
// made just before. The initialized mark comes last, so a failed base init leaves it false.
bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    createRenderers();
    setBright(true);
    // The lambda takes a bare pointer to its own owner, so it adds no reference and makes no
    // cycle.
    onFocusChanged = [this](Widget* lost, Widget* gained) { onFocusChange(lost, gained); };
    nextFocusedWidgetHandler = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    _initialized = true;
    return true;
}

std::string Widget::getDescription() const {
    return "Widget";
}

// --- entering, leaving, drawing

void Widget::onEnter() {
    // When the script reports the event handled, nothing below runs, including the sizing and
    // ProtectedNode::onEnter. onExit follows the same pattern.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    if (!_usingLayoutComponent && _parent != nullptr) {
        // The size a parent settles is the widget's maker's cost until the
        // widget is drawn.
        const FirstDrawAllowance::Scope maker(_firstDrawAllowance);
        updateSizeAndPosition();
    }
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExit)) {
        return;
    }
    // onEnter above does not schedule the update again, so a subclass that needs it each frame has
    // to do so itself on entering.
    unscheduleUpdate();
    ProtectedNode::onExit();
}

// A hidden widget is neither refitted nor counted as drawn, so it keeps its allowance until its
// first visible visit. The inner braces close the allowance's scope before drawnOnce lets the
// allowance go.
void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_visible) {
        {
            const FirstDrawAllowance::Scope maker(_firstDrawAllowance);
            adaptRenderers();
        }
        drawnOnce();
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
    }
}

// --- bright and highlight

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // The normal look is shown again even when the style was normal: a
        // disabled look may be showing.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        showDisabledState();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) {
        return;
    }
    _brightStyle = style;
    switch (_brightStyle) {
        case BrightStyle::NORMAL:
            showNormalState();
            break;
        case BrightStyle::HIGHLIGHT:
            showPressedState();
            break;
        default:
            break;
    }
}

// On a widget that is not bright the flag is still recorded, but the disabled look is drawn again
// and the bright style is not touched.
void Widget::setHighlighted(bool highlighted) {
    if (highlighted == _highlight) {
        return;
    }
    _highlight = highlighted;
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        showDisabledState();
    }
}

// --- touch listener

void Widget::setTouchEnabled(bool enabled) {
    // Without this check, enabling twice would overwrite the pointer to a listener that is still
    // registered and retained.
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // The widget's own reference keeps the pointer valid until the release in the other
        // branch.
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        // Through the virtual operations, so that a subclass's are called.
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) {
            return onTouchBegan(touch, event);
        };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) {
            onTouchCancelled(touch, event);
        };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        // Unregistered before the release, while the widget's reference still keeps the listener
        // alive.
        _eventDispatcher->removeEventListener(_touchListener);
        if (_touchListener != nullptr) {
            _touchListener->release();
            _touchListener = nullptr;
        }
    }
}

void Widget::setSwallowTouches(bool swallow) {
    if (_touchListener != nullptr) {
        _touchListener->setSwallowTouches(swallow);
    }
}

bool Widget::isSwallowTouches() const {
    return _touchListener != nullptr && _touchListener->isSwallowTouches();
}

void Widget::setHitCamera(Camera* camera) {
    if (camera == _hittedByCamera) {
        return;
    }
    // The new camera is retained and stored before the old one is released, so whatever that
    // release sets off already finds the member pointing at a held camera.
    if (camera != nullptr) {
        camera->retain();
    }
    Camera* old = _hittedByCamera;
    _hittedByCamera = camera;
    if (old != nullptr) {
        old->release();
    }
}

// --- callbacks

void Widget::addLKSEventListener(const EventCallback& callback) {
    _ccEventCallback = callback;
}

// An empty std::function throws when called, hence the test. No reference is taken here; the four
// event methods below hold one around the call.
void Widget::fireTouchEvent(TouchEventType type) {
    if (_touchEventCallback) {
        _touchEventCallback(this, type);
    }
}

void Widget::pressDownEvent() {
    const ScopedRetain self(this);
    fireTouchEvent(TouchEventType::BEGAN);
}

void Widget::touchMoveEvent() {
    const ScopedRetain self(this);
    fireTouchEvent(TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    // Has to span the whole method: _focusEnabled, the ENDED callback and _clickEventListener are
    // all reached through this widget, and an earlier step may drop the last outside reference.
    const ScopedRetain self(this);
    if (_focusEnabled && _focusedWidget != this) {
        // The losing widget is null when nothing had the focus.
        dispatchFocusEvent(_focusedWidget, this);
    }
    fireTouchEvent(TouchEventType::ENDED);
    if (_clickEventListener) {
        _clickEventListener(this);
    }
}

void Widget::cancelUpEvent() {
    const ScopedRetain self(this);
    fireTouchEvent(TouchEventType::CANCELED);
}

// --- flipping and scale

void Widget::setScaleX(float scaleX) {
    // With the flip on, setting 2 stores -2 in the node, and getScaleX negates that back to 2.
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY) {
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    // Depth has no flip, so it goes straight to the node.
    ProtectedNode::setScaleZ(scale);
}

float Widget::getScale() const {
    // Speaks for the horizontal scale only; the vertical one may differ after the two-value
    // setScale.
    return getScaleX();
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Widget::setFlippedX(bool flippedX) {
    // The scale has to be read before the flag changes. From a stored 2, turning the flip on reads
    // 2 and then stores -2. With the flag set first, the getter would answer -2, the setter would
    // store 2 again, and the flip would never show. Setting the same flag twice changes nothing.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// --- helpers for subclasses

Widget* Widget::widgetParent() const {
    // The cast gives null for a missing parent as well as for a plain node.
    return dynamic_cast<Widget*>(_parent);
}

LayoutComponent* Widget::obtainLayoutComponent() {
    return LayoutComponent::bindLayoutComponent(this);
}

void Widget::refreshRendererColors() {
    // Setting the widget's own values again is deliberate: the setters carry them down to the
    // renderers, so a subclass can call this after replacing one.
    setColor(getColor());
    setOpacity(getOpacity());
}

GLProgramState* Widget::normalProgramState(Texture2D* texture) const {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
                                                        texture);
}

GLProgramState* Widget::grayProgramState(Texture2D* texture) const {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_UI_GRAY_SCALE, texture);
}

}  // namespace ui
}  // namespace lark
