/*
 * Joins a platform surface to GL rendering, touch delivery and keyboard input. Creation builds the
 * layer and then the renderer, whose context is kept; layoutSubviews sizes the buffers from the
 * layer and swapBuffers presents them. Touches are scaled to pixels and sent to the director's GL
 * view, while text goes to a focused subview or else to _textInput, which also handles keyboard
 * slides. The content scale links these paths, and _size keeps the last buffer size for converting
 * points.
 */
#include "lark/shell/ios/LKEAGLView.h"

#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <new>
#include <utility>

#include "lark/base/Log.h"
#include "lark/platform/standin/AssertionHandler.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/FramebufferBindings.h"
#include "lark/platform/standin/KeyboardNotifications.h"
#include "lark/platform/standin/MainThread.h"
#include "lark/platform/standin/Platform.h"
#include "lark/scene/Director.h"
#include "lark/shell/GLView.h"
#include "lark/shell/ios/LKES2Renderer.h"

namespace lark {

namespace {

// float to int by truncation, clamped so that huge sizes cannot overflow.
int truncated(float value) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0; casting it to
    // int would be undefined.
    if (!(value > 0.0f)) {
        return 0;
    }
    // 2147483520 is 2^31 - 128, the largest float below 2^31. INT_MAX itself would round up to
    // 2^31 as a float and no longer fit an int.
    if (value >= 2147483520.0f) {
        return 2147483520;
    }
    return static_cast<int>(value);
}

// didMoveToWindow registers for these names and onUIKeyboardNotification matches the same four; a
// name added only here would be ignored there.
const char* const kKeyboardNotificationNames[] = {
    standin::kUIKeyboardWillShowNotification,
    standin::kUIKeyboardDidShowNotification,
    standin::kUIKeyboardWillHideNotification,
    standin::kUIKeyboardDidHideNotification,
};

// One call's worth of touches for the GL view: ids, positions in pixels and
// forces, zero-filled. The arrays hold ten touches; a larger set passes
// its first ten.
struct TouchArrays {
    TouchArrays(const std::vector<standin::Surface::RawTouch>& touches, float scale, bool withForce) {
        for (const standin::Surface::RawTouch& touch : touches) {
            // Checked before writing, so count never passes the array length.
            if (count == LKEAGLView::kMaxTouchesPerCall) {
                break;
            }
            ids[count] = touch.id;
            // Positions arrive in points: (100, 50) at scale 2 becomes (200, 100).
            xs[count] = touch.x * scale;
            ys[count] = touch.y * scale;
            if (withForce) {
                fs[count] = touch.force;
                ms[count] = touch.maxForce;
            }
            ++count;
        }
    }

    int count = 0;
    intptr_t ids[LKEAGLView::kMaxTouchesPerCall] = {};
    float xs[LKEAGLView::kMaxTouchesPerCall] = {};
    float ys[LKEAGLView::kMaxTouchesPerCall] = {};
    float fs[LKEAGLView::kMaxTouchesPerCall] = {};
    float ms[LKEAGLView::kMaxTouchesPerCall] = {};
};

}  // namespace

std::unique_ptr<LKEAGLView> LKEAGLView::viewWithFrame(const Rect& frame) {
    return viewWithFrame(frame, standin::kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

std::unique_ptr<LKEAGLView> LKEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat) {
    return viewWithFrame(frame, pixelFormat, 0, false, nullptr, false, 0);
}

std::unique_ptr<LKEAGLView> LKEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                                      GLenum depthFormat) {
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

std::unique_ptr<LKEAGLView> LKEAGLView::viewWithFrame(
    const Rect& frame, const std::string& pixelFormat, GLenum depthFormat, bool preserveBackbuffer,
    const std::shared_ptr<standin::EAGLSharegroup>& sharegroup, bool multiSampling,
    unsigned int numberOfSamples) {
    std::unique_ptr<LKEAGLView> view(new (std::nothrow) LKEAGLView(frame));
    // When initialisation fails, the unique_ptr destroys the half-built view, so callers see
    // either a fully set up view or null.
    if (view == nullptr || !view->initWithFrame(frame, pixelFormat, depthFormat, preserveBackbuffer,
                                                sharegroup, multiSampling, numberOfSamples)) {
        return nullptr;
    }
    return view;
}

LKEAGLView::LKEAGLView(const Rect& frame) : standin::Surface(frame), _textInput(frame) {}

LKEAGLView::~LKEAGLView() {
    // The keyboard callbacks registered in didMoveToWindow capture this; left in place, they would
    // run on a deleted view.
    standin::NotificationCenter::getDefault()->removeObserver(this);
}

bool LKEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat,
                               bool preserveBackbuffer,
                               const std::shared_ptr<standin::EAGLSharegroup>& sharegroup, bool multiSampling,
                               unsigned int numberOfSamples) {
    std::unique_ptr<standin::LayerBackend> backend = standin::Platform::createLayerBackend(frame);
    if (backend == nullptr) {
        log("LKEAGLView: the platform has no drawable for the view's layer");
        return false;
    }
    // Done while the backend is still held here, as the next line moves it into the layer.
    backend->setView(this);
    _layer = std::make_unique<standin::EAGLLayer>(std::move(backend));
    _layer->setBounds(frame.size);
    _layer->setContentsScale(_contentScaleFactor);

    // setupSurfaceWithSharegroup reads these members, so they must be set before it is called.
    _pixelformat = pixelFormat;
    _depthFormat = depthFormat;
    _multiSampling = multiSampling;
    _requestedSamples = numberOfSamples;
    _preserveBackbuffer = preserveBackbuffer;

    if (!setupSurfaceWithSharegroup(sharegroup)) {
        return false;
    }
    // The rest position of keyboard slides is the frame right after creation.
    _textInput = SurfaceTextInput(getFrame());
    _keyboardShowNotification.reset();
    // Goes through the override so that the layer, which exists by now, also takes the screen's
    // scale in place of the one set above.
    setContentScaleFactor(DeviceProfile::getInstance()->getScreenScale());
    return true;
}

bool LKEAGLView::setupSurfaceWithSharegroup(const std::shared_ptr<standin::EAGLSharegroup>& sharegroup) {
    _layer->setOpaque(true);
    standin::EAGLDrawableProperties properties;
    properties.retainedBacking = _preserveBackbuffer;
    properties.colorFormat = _pixelformat;
    // The layer must carry its colour format and backing mode before resizeFromLayer sizes the
    // buffers from it.
    _layer->setDrawableProperties(properties);

    _renderer = LKES2Renderer::create(_depthFormat, convertPixelFormat(_pixelformat), sharegroup,
                                      _multiSampling, _requestedSamples);
    if (_renderer == nullptr) {
        standin::AssertionHandler::handleFailure(__func__, __FILE__, __LINE__, "OpenGL ES 2.O is required.");
        return false;
    }
    // The layout and present code uses _context and _renderer without null checks. That holds
    // because viewWithFrame does not hand out a view whose setup failed.
    _context = _renderer->getContext();
    _discardFramebufferSupported = true;
    LKES2Renderer::checkGLError(__func__, __LINE__);
    return true;
}

int LKEAGLView::getWidth() const {
    // The width is truncated before scaling and again after: 100.7 points at scale 1.5 give 100 x
    // 1.5 = 150, where a single truncation would give 151.
    return truncated(_contentScaleFactor * static_cast<float>(truncated(getBounds().size.width)));
}

int LKEAGLView::getHeight() const {
    return truncated(_contentScaleFactor * static_cast<float>(truncated(getBounds().size.height)));
}

void LKEAGLView::setContentScaleFactor(float factor) {
    standin::Surface::setContentScaleFactor(factor);
    if (_layer != nullptr) {
        // Passes the stored member rather than the argument, so the layer follows whatever value
        // the base class kept.
        _layer->setContentsScale(_contentScaleFactor);
    }
}

void LKEAGLView::setFrame(const Rect& frame) {
    standin::Surface::setFrame(frame);
    _textInput.setFrame(frame);
    if (_layer != nullptr) {
        _layer->setBounds(frame.size);
    }
}

void LKEAGLView::removeFromSuperview() {
    standin::Surface::removeFromSuperview();
    if (_layer != nullptr && _layer->getBackend() != nullptr) {
        _layer->getBackend()->setVisible(false);
    }
}

void LKEAGLView::layoutSubviews() {
    // Counted before the validity check, so the number covers layouts that return early as well.
    ++_layoutCount;
    Director* director = Director::getInstance();
    if (!director->isValid()) {
        return;
    }
    // The buffers belong to this view's context, whichever was current.
    _context->makeCurrent();
    _renderer->resizeFromLayer(_layer.get());
    // Kept for the view-to-surface conversions, which therefore follow the buffers of the last
    // completed resize.
    _size = _renderer->backingSize();
    // Resized buffers have no defined content, so the main thread redraws at once. On another
    // thread the buffers are resized but nothing is drawn here.
    if (standin::MainThread::isCurrent()) {
        director->drawScene();
    }
}

// Works in the order resolve, discard, present. The plain gl calls act on whichever context is
// current, so this view's context must be current on entry; DirectorCaller sees to that before
// each main loop.
void LKEAGLView::swapBuffers() {
    const GLuint colorRenderbuffer = _renderer->colorRenderBuffer();
    if (_multiSampling) {
        // The scene was drawn into the multisampled framebuffer. It becomes the source, and the
        // single-sample framebuffer that owns the presented colour buffer becomes the destination.
        glBindFramebuffer(standin::kGLReadFramebuffer, _renderer->msaaFrameBuffer());
        glBindFramebuffer(standin::kGLDrawFramebuffer, _renderer->defaultFrameBuffer());
        const Size backing = _renderer->backingSize();
        _context->resolveMultisampleFramebuffer(static_cast<GLsizei>(backing.width),
                                                static_cast<GLsizei>(backing.height));
    }
    if (_discardFramebufferSupported) {
        if (_multiSampling) {
            const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
            // Must follow the resolve, which still reads these samples. Afterwards their contents
            // need not be written back to memory. Without a depth format the count of 1 leaves the
            // depth entry out.
            _context->discardFramebuffer(standin::kGLReadFramebuffer, _depthFormat != 0 ? 2 : 1, attachments);
            glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
        } else if (_depthFormat != 0) {
            // Without multisampling the colour buffer is the one about to be presented, so only
            // depth can be dropped.
            const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
            _context->discardFramebuffer(GL_FRAMEBUFFER, 1, attachments);
        }
    }
    // Whatever render buffer the frame left bound, the colour buffer is the
    // one presented.
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
    _context->presentRenderbuffer(GL_RENDERBUFFER);
    if (_multiSampling) {
        // Puts the multisampled framebuffer back as the target, so the next frame is not drawn
        // straight into the resolved one.
        glBindFramebuffer(GL_FRAMEBUFFER, _renderer->msaaFrameBuffer());
    }
}

GLenum LKEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    // Any string other than the RGB565 name selects RGBA8, unknown names included.
    return pixelFormat == standin::kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

Vec2 LKEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    const Rect bounds = getBounds();
    // Guards the divisions below; the negated form refuses NaN sizes along with zero and negative
    // ones.
    if (!(bounds.size.width > 0.0f) || !(bounds.size.height > 0.0f)) {
        return Vec2::ZERO;
    }
    // With bounds of 320 x 480 at the origin and buffers of 640 x 960, the point (80, 120) becomes
    // 80 / 320 x 640 = 160 and 120 / 480 x 960 = 240.
    return Vec2((point.x - bounds.origin.x) / bounds.size.width * _size.width,
                (point.y - bounds.origin.y) / bounds.size.height * _size.height);
}

Rect LKEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const Rect bounds = getBounds();
    if (!(bounds.size.width > 0.0f) || !(bounds.size.height > 0.0f)) {
        return Rect();
    }
    const Vec2 origin = convertPointFromViewToSurface(rect.origin);
    // The size is scaled without subtracting the bounds origin, since an offset moves a rectangle
    // but does not stretch it: in the same view 100 x 50 becomes 200 x 100.
    return Rect(origin.x, origin.y, rect.size.width * _size.width / bounds.size.width,
                rect.size.height * _size.height / bounds.size.height);
}

bool LKEAGLView::canBecomeFirstResponder() {
    return _textInput.canBecomeFirstResponder();
}

bool LKEAGLView::becomeFirstResponder() {
    const bool becameFirstResponder = _textInput.becomeFirstResponder();
    // Records the text input's answer, so a refused request does not leave the view marked as
    // focused.
    setFirstResponderFlag(becameFirstResponder);
    return becameFirstResponder;
}

bool LKEAGLView::resignFirstResponder() {
    const bool resigned = _textInput.resignFirstResponder();
    setFirstResponderFlag(false);
    return resigned;
}

void LKEAGLView::didMoveToWindow() {
    standin::NotificationCenter* center = standin::NotificationCenter::getDefault();
    for (const char* name : kKeyboardNotificationNames) {
        center->addObserver(this, name,
                            [this](const standin::Notification& n) { onUIKeyboardNotification(n); });
    }
}

// Run before the text input handles a keyboard event or slide, because the GL view's scale and
// viewport may have changed since the last one. Without a GL view those fields keep their initial
// values and only the content scale is filled in.
void LKEAGLView::syncTextInputMetrics() {
    SurfaceTextInput::ViewMetrics metrics;
    metrics.contentScaleFactor = _contentScaleFactor;
    if (GLView* view = touchTarget()) {
        metrics.scaleX = view->getScaleX();
        metrics.scaleY = view->getScaleY();
        metrics.viewPort = view->getViewPortRect();
    }
    _textInput.setViewMetrics(metrics);
}

void LKEAGLView::onUIKeyboardNotification(const standin::Notification& notification) {
    SurfaceTextInput::KeyboardNotification keyboard{};
    if (notification.name == standin::kUIKeyboardWillShowNotification) {
        keyboard.name = SurfaceTextInput::KeyboardEvent::WillShow;
    } else if (notification.name == standin::kUIKeyboardDidShowNotification) {
        keyboard.name = SurfaceTextInput::KeyboardEvent::DidShow;
    } else if (notification.name == standin::kUIKeyboardWillHideNotification) {
        keyboard.name = SurfaceTextInput::KeyboardEvent::WillHide;
    } else if (notification.name == standin::kUIKeyboardDidHideNotification) {
        keyboard.name = SurfaceTextInput::KeyboardEvent::DidHide;
    } else {
        return;
    }
    // The user info entries are optional: a missing one leaves its field as initialised above.
    if (const Rect* begin = notification.find<Rect>(standin::kUIKeyboardFrameBeginUserInfoKey)) {
        keyboard.beginFrame = *begin;
    }
    if (const Rect* end = notification.find<Rect>(standin::kUIKeyboardFrameEndUserInfoKey)) {
        keyboard.endFrame = *end;
    }
    if (const double* duration =
            notification.find<double>(standin::kUIKeyboardAnimationDurationUserInfoKey)) {
        keyboard.duration = *duration;
    }
    if (keyboard.name == SurfaceTextInput::KeyboardEvent::WillShow) {
        // Only the latest WillShow is kept, for doAnimationWhenAnotherEditBeClicked to post again.
        _keyboardShowNotification = notification;
    }
    syncTextInputMetrics();
    _textInput.onKeyboardNotification(keyboard);
}

void LKEAGLView::handleTouchesAfterKeyboardShow() {
    // Stops at the first focused text control. Focused subviews of other classes keep their focus.
    for (const auto& subview : getSubviews()) {
        if ((subview->isKindOfClass("UITextView") || subview->isKindOfClass("UITextField")) &&
            subview->isFirstResponder()) {
            subview->resignFirstResponder();
            return;
        }
    }
}

void LKEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    syncTextInputMetrics();
    _textInput.doAnimationWhenKeyboardMove(duration, distance);
    // Calls the base setter, not the override: the frame comes from _textInput, and the override
    // would hand it straight back as a newly set one. The layer is therefore updated separately
    // below.
    standin::Surface::setFrame(_textInput.getFrame());
    _layer->setBounds(_textInput.getFrame().size);
}

// Replays the last WillShow when the focus passes to another edit while the keyboard is already
// up. The post reaches the observers of that name in general, not just this view, and nothing
// happens before a first WillShow.
void LKEAGLView::doAnimationWhenAnotherEditBeClicked() {
    if (_keyboardShowNotification) {
        // A copy: observers replace the stored notification while it is
        // being delivered.
        const standin::Notification again = *_keyboardShowNotification;
        standin::NotificationCenter::getDefault()->post(again);
    }
}

GLView* LKEAGLView::touchTarget() {
    // Looked up for each event, so a replaced GL view gets the next one. The result is null when
    // the director has no view or one of another type, and callers then drop the event.
    return dynamic_cast<GLView*>(Director::getInstance()->getOpenGLView());
}

void LKEAGLView::insertText(const std::string& text) {
    // A focused native subview takes the text alone; _textInput gets it only when there is none.
    // deleteBackward and setMarkedText choose the same way, so one edit stays with one receiver.
    if (standin::Subview* focused = getFirstResponderSubview()) {
        focused->insertText(text);
    } else {
        _textInput.insertText(text);
    }
}

void LKEAGLView::deleteBackward() {
    if (standin::Subview* focused = getFirstResponderSubview()) {
        focused->deleteBackward();
    } else {
        _textInput.deleteBackward();
    }
}

void LKEAGLView::setMarkedText(const std::string& text) {
    if (standin::Subview* focused = getFirstResponderSubview()) {
        focused->setMarkedText(text);
    } else {
        _textInput.setMarkedText(text);
    }
}

void LKEAGLView::keyChanged(int32_t keyCode, bool pressed) {
    // Unlike text, key events go to the GL view even while a subview has the focus.
    if (GLView* view = touchTarget()) {
        view->handleKeyEvent(keyCode, pressed);
    }
}

void LKEAGLView::touchesBegan(const std::vector<RawTouch>& touches) {
    // The focused text control gives up the keyboard first, but the touch is still delivered
    // below, so one tap can both close the keyboard and act on the scene.
    if (isKeyboardShown()) {
        handleTouchesAfterKeyboardShow();
    }
    TouchArrays arrays(touches, _contentScaleFactor, false);
    if (GLView* view = touchTarget()) {
        view->handleTouchesBegin(arrays.count, arrays.ids, arrays.xs, arrays.ys);
    }
}

// The version is compared as a number: atof reads "9.3.1" as 9.3 and "10.0" as 10, which a text
// comparison would place below "9". On older versions the force arrays are still passed, filled
// with zeros.
void LKEAGLView::touchesMoved(const std::vector<RawTouch>& touches) {
    // Force is reported from system version 9.0 on.
    const bool withForce = std::atof(DeviceProfile::getInstance()->getSystemVersion().c_str()) >= 9.0;
    TouchArrays arrays(touches, _contentScaleFactor, withForce);
    if (GLView* view = touchTarget()) {
        view->handleTouchesMove(arrays.count, arrays.ids, arrays.xs, arrays.ys, arrays.fs, arrays.ms);
    }
}

void LKEAGLView::touchesEnded(const std::vector<RawTouch>& touches) {
    TouchArrays arrays(touches, _contentScaleFactor, false);
    if (GLView* view = touchTarget()) {
        view->handleTouchesEnd(arrays.count, arrays.ids, arrays.xs, arrays.ys);
    }
}

// Reported apart from touchesEnded, so the GL view can tell an interrupted touch from a lifted
// finger.
void LKEAGLView::touchesCancelled(const std::vector<RawTouch>& touches) {
    TouchArrays arrays(touches, _contentScaleFactor, false);
    if (GLView* view = touchTarget()) {
        view->handleTouchesCancel(arrays.count, arrays.ids, arrays.xs, arrays.ys);
    }
}

}  // namespace lark
