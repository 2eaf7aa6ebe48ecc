// The GL view bound to one platform surface view.
//
// The surface (standin::Surface: a headless pbuffer or an SDL window) gives
// the frame size in pixels, the content scale, the context made current each
// frame and the present; it also feeds its touches to this view. The
// surface is not owned: the window hierarchy (or the test) owns it.
// createWithRect asks the chosen platform backend for a new surface in the
// process-wide colour and depth formats.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "lark/platform/GLView.h"

namespace lark {

namespace standin {
class Surface;
}

class GLViewImpl : public GLView {
public:
    enum class ColorFormat { RGB565, RGBA8 };

    // Null for a null surface or when allocation fails; autoreleased.
    static GLViewImpl* createWithEAGLView(void* eaglView);
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect);

    // Maps the process-wide context attributes onto the colour and depth
    // formats of the next surface; combinations without a format keep the
    // current one.
    static void convertAttrs();
    static ColorFormat getPixelFormat();
    static GLenum getDepthFormat();

    ~GLViewImpl() override;

    void end() override;
    bool isOpenGLReady() override { return _eaglView != nullptr; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    void* getEAGLView() const override { return _eaglView; }

protected:
    GLViewImpl() = default;
    bool initWithEAGLView(void* eaglView);
    bool initWithRect(const std::string& viewName, Rect rect);

private:
    standin::Surface* _eaglView = nullptr;
};

}  // namespace lark
