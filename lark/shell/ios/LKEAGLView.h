// The GL surface view: the platform view that owns the OpenGL ES drawing
// surface, and the engine's keyboard client.
//
// Its layer is an EAGL layer (drawn on the platform backend's drawable); its
// renderer object owns the context and the frame buffers, which follow the
// layer's size at every layout. swapBuffers presents the colour buffer at
// the end of each frame (resolving multisampling and discarding what need
// not be kept). Touch callbacks hand up to ten touches per call, in pixels,
// to the director's GL view. As text-input client it becomes first
// responder for the engine's text fields, passes typed text to the
// input-method dispatcher (through SurfaceTextInput) and tracks the
// keyboard's notifications. Owned by the window hierarchy once placed in
// it. Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <optional>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/platform/ios/SurfaceTextInput.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "lark/platform/standin/Surface.h"
#include "lark/shell/ios/LKESRenderer.h"

namespace lark {

class GLView;

namespace standin {
class EAGLContext;
class EAGLSharegroup;
}  // namespace standin

class LKEAGLView : public standin::Surface {
public:
    // Touches handed to the GL view per call.
    static constexpr int kMaxTouchesPerCall = 10;

    // Null when the surface cannot be set up. Defaults: RGB565, no depth,
    // no retained backing, no share group, no multisampling, 0 samples.
    static std::unique_ptr<LKEAGLView> viewWithFrame(const Rect& frame);
    static std::unique_ptr<LKEAGLView> viewWithFrame(const Rect& frame, const std::string& pixelFormat);
    static std::unique_ptr<LKEAGLView> viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                                     GLenum depthFormat);
    static std::unique_ptr<LKEAGLView> viewWithFrame(
        const Rect& frame, const std::string& pixelFormat, GLenum depthFormat, bool preserveBackbuffer,
        const std::shared_ptr<standin::EAGLSharegroup>& sharegroup, bool multiSampling,
        unsigned int numberOfSamples);
    ~LKEAGLView() override;

    // Pixels: bounds truncated to whole points, times the content scale.
    int getWidth() const;
    int getHeight() const;

    const Size& surfaceSize() const { return _size; }
    const std::string& pixelFormat() const { return _pixelformat; }
    GLenum depthFormat() const { return _depthFormat; }
    standin::EAGLContext* getContext() const { return _context; }
    bool multiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }
    bool isDiscardFramebufferSupported() const { return _discardFramebufferSupported; }
    LKESRenderer* getRenderer() const { return _renderer.get(); }
    standin::EAGLLayer* getLayer() const { return _layer.get(); }
    int32_t getLayoutCount() const { return _layoutCount; }

    // Reallocates the frame buffers to the layer's size and draws a frame,
    // unless the director is not valid.
    void layoutSubviews() override;
    // Presents the frame drawn since the last call.
    void swapBuffers();

    // "EAGLColorFormat565" gives GL_RGB565; every other name GL_RGBA8_OES.
    static GLenum convertPixelFormat(const std::string& pixelFormat);
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    void setContentScaleFactor(float factor) override;
    void setFrame(const Rect& frame) override;
    void removeFromSuperview() override;

    // Text input.
    bool canBecomeFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const { return _textInput.hasText(); }
    // Typing goes to the native text widget that is first responder, if
    // any, otherwise to the engine's text fields.
    void insertText(const std::string& text) override;
    void keyChanged(int32_t keyCode, bool pressed) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    // Composition, document queries and the keyboard's geometry.
    SurfaceTextInput& getTextInput() { return _textInput; }
    const SurfaceTextInput& getTextInput() const { return _textInput; }

    // Keyboard tracking.
    void didMoveToWindow() override;
    void onUIKeyboardNotification(const standin::Notification& notification);
    bool isKeyboardShown() const { return _textInput.isKeyboardShown(); }
    const std::optional<standin::Notification>& getKeyboardShowNotification() const {
        return _keyboardShowNotification;
    }
    // Resigns the first native text view or text field that is editing.
    void handleTouchesAfterKeyboardShow();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Posts the stored will-show notification again.
    void doAnimationWhenAnotherEditBeClicked();

protected:
    void touchesBegan(const std::vector<RawTouch>& touches) override;
    void touchesMoved(const std::vector<RawTouch>& touches) override;
    void touchesEnded(const std::vector<RawTouch>& touches) override;
    void touchesCancelled(const std::vector<RawTouch>& touches) override;

private:
    explicit LKEAGLView(const Rect& frame);
    bool initWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat,
                       bool preserveBackbuffer, const std::shared_ptr<standin::EAGLSharegroup>& sharegroup,
                       bool multiSampling, unsigned int numberOfSamples);
    bool setupSurfaceWithSharegroup(const std::shared_ptr<standin::EAGLSharegroup>& sharegroup);
    void syncTextInputMetrics();

    // The GL view touches go to: the director's.
    static GLView* touchTarget();

    // Declared before the renderer: the renderer (and its context) goes
    // first, while the layer it presents on still exists.
    std::unique_ptr<standin::EAGLLayer> _layer;
    std::unique_ptr<LKESRenderer> _renderer;
    standin::EAGLContext* _context = nullptr;
    std::string _pixelformat;
    GLenum _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;
    bool _discardFramebufferSupported = false;
    unsigned int _requestedSamples = 0;
    bool _multiSampling = false;
    int32_t _layoutCount = 0;
    SurfaceTextInput _textInput;
    std::optional<standin::Notification> _keyboardShowNotification;
};

}  // namespace lark
