/*
 * Maps design coordinates onto surface pixels and turns platform touches and keys into engine
 * events. The surface size, design size and policy yield two scales and a centred viewport
 * rectangle, which the viewport, scissor and touch conversions share. Setting the frame size does
 * not recompute them; setting the design resolution does, so the surface size should be known by
 * then. A finger's touch is created when it goes down, updated as it moves, and released after its
 * end or cancel event, with its slot kept in a table common to all views.
 */
#include "lark/shell/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "lark/base/EventKeyboard.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Log.h"
#include "lark/base/Touch.h"
#include "lark/base/math/Mat4.h"
#include "lark/gl/ScissorBox.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/shell/ios/Application.h"

namespace lark {

namespace {

GLContextAttrs s_glContextAttrs = {5, 6, 5, 0, 16, 0};

// The touch table, shared by every GL view: slot n holds the touch of one
// finger while bit n of the mask is set and its platform id maps to n.
Touch* s_touches[EventTouch::MAX_TOUCHES] = {};
uint32_t s_indexBitsUsed = 0;
std::map<intptr_t, int> s_touchIdReorderMap;

// Claims the slot as well as finding it, so a caller that ends up not using it must clear the bit.
// With slots 0 and 2 taken the mask is 5; the next finger gets slot 1 and the mask becomes 7.
// Answers -1 when all slots are taken.
int getUnusedIndex() {
    for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i) {
        if ((s_indexBitsUsed & (1u << i)) == 0) {
            s_indexBitsUsed |= (1u << i);
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    // The range check also guards the shift, which is undefined for a negative or too large count.
    if (index >= 0 && index < EventTouch::MAX_TOUCHES) {
        s_indexBitsUsed &= ~(1u << index);
    }
}

void dispatchTouchEvent(EventTouch* event) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) {
        dispatcher->dispatchEvent(event);
    }
}

}  // namespace

GLView::GLView()
    : _scaleX(1.0f), _scaleY(1.0f), _resolutionPolicy(ResolutionPolicy::UNKNOWN), _vrImpl(nullptr) {}

GLView::~GLView() {
    // The view owns its VR renderer, which gets its cleanup call before it is deleted.
    if (_vrImpl != nullptr) {
        _vrImpl->cleanup();
        delete _vrImpl;
        _vrImpl = nullptr;
    }
}

void GLView::setGLContextAttrs(GLContextAttrs& attrs) {
    s_glContextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return s_glContextAttrs;
}

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    // A view created without a design size shows its surface one to one.
    if (_designResolutionSize.equals(Size::ZERO)) {
        // Once the design size is no longer zero, later frame changes leave it alone.
        _designResolutionSize = _screenSize;
    }
}

// ---------------------------------------------------------------------------
// Design resolution

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A zero side would make the scale division meaningless, so the call is ignored and the
    // previous size and policy stay in force.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // Written as a negated "all positive" test so that a NaN side is refused too. While the
    // surface size is still unknown, the design size and policy stay stored and the scales keep
    // their old values.
    if (!(_screenSize.width > 0.0f && _screenSize.height > 0.0f && _designResolutionSize.width > 0.0f &&
          _designResolutionSize.height > 0.0f)) {
        return;
    }

    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER:
            // The larger scale covers the whole surface and crops the rest. A 480x360 design on a
            // 960x640 surface has scales 2 and 1.78; with 2 the viewport is 960x720 and starts at
            // y = -40.
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            // The smaller scale keeps the whole design visible and leaves bars. The same sizes
            // with 1.78 give a viewport about 853 wide and 640 high, starting near x = 53.
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            // The height's scale rules and the design width is replaced to fill the surface: a
            // 480x320 design on 1136x640 has scale 2 and becomes 568 wide. Rounding up avoids an
            // uncovered strip at the edge.
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            // The same with the axes exchanged: a 320x480 design on 640x1136 has scale 2 and
            // becomes 568 high.
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        // Other policies keep the two scales independent, so the design fills the surface exactly
        // but may be stretched.
        default:
            break;
    }

    const float viewPortWidth = _designResolutionSize.width * _scaleX;
    const float viewPortHeight = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortWidth) / 2.0f,
                          (_screenSize.height - viewPortHeight) / 2.0f, viewPortWidth, viewPortHeight);

    Director* director = Director::getInstance();
    if (director->getOpenGLView() == this) {
        director->updateWinSizeFromView();
    } else {
        // Not handed over yet: setOpenGLView takes the design size then.
        director->setProjection(director->getProjection());
    }

    // Covers the whole surface rather than the viewport rectangle; the casts drop any fraction of
    // a pixel.
    glViewport(0, 0, static_cast<GLsizei>(_screenSize.width), static_cast<GLsizei>(_screenSize.height));
}

Size GLView::getVisibleSize() const {
    // Only this policy crops the design area, so what shows is the surface measured in design
    // units: 960x640 at scale 2 shows 480x320 of a 480x360 design.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Half of the cropped part lies on each side: with 320 of 360 units visible, the visible
        // area starts at y = 20.
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2.0f,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2.0f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    return Rect(getVisibleOrigin(), getVisibleSize());
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    const Rect pixels(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y, w * _scaleX,
                      h * _scaleY);
    // No GL call here: each camera sets the viewport when it draws.
    Camera::setDefaultViewport(pixels.origin.x, pixels.origin.y, pixels.size.width, pixels.size.height);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // Points are scaled first and then shifted by the viewport's origin, which is itself in
    // pixels.
    gl::setScissorBoxInPixels(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y,
                              w * _scaleX, h * _scaleY);
}

bool GLView::isScissorEnabled() const {
    return gl::isScissorTestEnabled();
}

Rect GLView::getScissorRect() const {
    const Rect box = gl::getScissorBoxInPixels();
    // Inverts setScissorInPoints, so the origin is subtracted before the division. The size needs
    // no shift.
    return Rect((box.origin.x - _viewPortRect.origin.x) / _scaleX,
                (box.origin.y - _viewPortRect.origin.y) / _scaleY, box.size.width / _scaleX,
                box.size.height / _scaleY);
}

// ---------------------------------------------------------------------------
// Rendering

void GLView::renderScene(Scene* scene, Renderer* renderer) {
    if (scene == nullptr) {
        return;
    }
    // A VR renderer takes over the drawing entirely; the scene's own render is not called from
    // here then.
    if (_vrImpl != nullptr) {
        _vrImpl->render(scene, renderer);
    } else {
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }
}

void GLView::setAnimationInterval(float interval) {
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(interval);
    }
}

void GLView::setVR(VRIRenderer* vrRenderer) {
    // Setting the current renderer again must stop here, or it would be deleted below and then
    // used. Otherwise the view takes ownership of the new one, and null just removes the old.
    if (_vrImpl == vrRenderer) {
        return;
    }
    if (_vrImpl != nullptr) {
        _vrImpl->cleanup();
        delete _vrImpl;
    }
    if (vrRenderer != nullptr) {
        vrRenderer->setup(this);
    }
    _vrImpl = vrRenderer;
}

// ---------------------------------------------------------------------------
// Touches

Touch* GLView::newTouch() {
    return new (std::nothrow) Touch();
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        // A finger that is already down keeps its slot; a second begin for the same id must not
        // claim another.
        if (s_touchIdReorderMap.count(id) != 0) {
            continue;
        }
        const int unusedIndex = getUnusedIndex();
        // With no slot free the finger is ignored. Its id never enters the map, so its later moves
        // and its end are skipped as well.
        if (unusedIndex == -1) {
            continue;
        }
        Touch* touch = newTouch();
        if (touch == nullptr) {
            // Leaving the bit set would lose the slot for the rest of the
            // process: nothing else would ever clear it.
            removeUsedIndexBit(unusedIndex);
            log("GLView::handleTouchesBegin: no memory for a touch; the finger is ignored");
            continue;
        }
        s_touches[unusedIndex] = touch;
        // Pixels become design units by removing the viewport's origin and dividing by the scale:
        // with an origin of -40 and a scale of 2, y = 100 becomes 70.
        touch->setTouchInfo(unusedIndex, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY, 0.0f, 0.0f);
        s_touchIdReorderMap.emplace(id, unusedIndex);
        touches.push_back(touch);
    }
    // No event goes out when every finger in the call was passed over; otherwise one event carries
    // all the new touches.
    if (touches.empty()) {
        return;
    }
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    // Null force arrays make the other overload report zero for both forces.
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = s_touchIdReorderMap.find(ids[i]);
        if (found == s_touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = s_touches[found->second];
        if (touch == nullptr) {
            return;
        }
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY, fs != nullptr ? fs[i] : 0.0f,
                            ms != nullptr ? ms[i] : 0.0f);
        touches.push_back(touch);
    }
    if (touches.empty()) {
        return;
    }
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleKeyEvent(int32_t keyCode, bool pressed) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) {
        // The code is cast, not translated, so callers must pass values of EventKeyboard::KeyCode.
        // The event lives on the stack and is valid only during the dispatch.
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(keyCode), pressed);
        dispatcher->dispatchEvent(&event);
    }
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = s_touchIdReorderMap.find(ids[i]);
        if (found == s_touchIdReorderMap.end()) {
            continue;
        }
        const int index = found->second;
        Touch* touch = s_touches[index];
        if (touch == nullptr) {
            // The touches taken out of the table so far are released: the
            // table no longer points at them.
            for (Touch* taken : touches) {
                taken->release();
            }
            return;
        }
        touch->setTouchInfo(index, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY, 0.0f, 0.0f);
        touches.push_back(touch);
        // The pointer, the bit and the id are cleared together and before the dispatch, so the
        // table no longer refers to a touch that is about to be released and the slot is free for
        // another finger.
        s_touches[index] = nullptr;
        removeUsedIndexBit(index);
        s_touchIdReorderMap.erase(found);
    }
    if (touches.empty()) {
        return;
    }
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(static_cast<EventTouch::EventCode>(eventCode));
    dispatchTouchEvent(&touchEvent);
    // Released only after the dispatch, because listeners read the touches through the event while
    // it runs.
    for (Touch* touch : touches) {
        touch->release();
    }
}

}  // namespace lark
