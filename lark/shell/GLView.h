// The engine's window onto the screen.
//
// Knows the surface size in pixels, the design resolution scenes are laid
// out in and the policy that maps one onto the other; derives the scales and
// the viewport every conversion between design points and pixels uses.
// Turns raw platform touches (platform ids, pixel positions, origin top
// left) into engine touches in design coordinates: a process-wide table
// gives each finger the lowest free of 15 slots, and each call dispatches
// one touch event through the director's event dispatcher.
//
// Platform subclasses bind a surface view (GLViewImpl). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/GLViewProtocol.h"
#include "lark/base/math/Rect.h"
#include "lark/platform/GLContextAttrs.h"
#include "lark/platform/ResolutionPolicy.h"

namespace lark {

class GLView;
class Touch;

// Draws scenes in place of the scene's own render (none ships with Lark).
class VRIRenderer {
public:
    virtual ~VRIRenderer() = default;
    virtual void setup(GLView* glView) = 0;
    virtual void cleanup() = 0;
    virtual void render(Scene* scene, Renderer* renderer) = 0;
};

class GLView : public GLViewProtocol {
public:
    ~GLView() override;

    static void setGLContextAttrs(GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    void end() override = 0;
    virtual bool isOpenGLReady() = 0;
    void swapBuffers() override = 0;
    void setIMEKeyboardState(bool open) override = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInput() { pollEvents(); }
    void pollEvents() override {}

    const Size& getFrameSize() const override { return _screenSize; }
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool) {}
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    virtual void* getEAGLView() const { return nullptr; }

    Size getVisibleSize() const override;
    Vec2 getVisibleOrigin() const override;
    virtual Rect getVisibleRect() const;
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const override { return _designResolutionSize; }
    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;
    bool isScissorEnabled() const override;
    Rect getScissorRect() const override;
    virtual void setViewName(const std::string& viewName) { _viewName = viewName; }

    // Positions in surface pixels, origin top left.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    // fs / ms: current and maximum force per touch; either may be null.
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);
    // A key going down or up: one keyboard event through the director's
    // dispatcher.
    virtual void handleKeyEvent(int32_t keyCode, bool pressed);

    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const override { return _scaleX; }
    float getScaleY() const override { return _scaleY; }
    const std::string& getViewName() const { return _viewName; }

    void renderScene(Scene* scene, Renderer* renderer) override;
    // Hands the interval to the application, which retimes its display
    // link; nothing without an application.
    void setAnimationInterval(float interval) override;
    VRIRenderer* getVR() const { return _vrImpl; }
    void setVR(VRIRenderer* vrRenderer);

protected:
    GLView();

    void updateDesignResolutionSize();
    // The touch a new finger gets; null when it cannot be allocated.
    virtual Touch* newTouch();

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX;
    float _scaleY;
    ResolutionPolicy _resolutionPolicy;
    VRIRenderer* _vrImpl;

private:
    void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);
};

}  // namespace lark
