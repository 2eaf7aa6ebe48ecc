// The GL view bound to one platform surface view.
//
// The surface view (LKEAGLView) gives the frame size in pixels, the content
// scale, the context made current each frame and the present; its touches
// reach the director's GL view, and closing its window ends the director
// (until the GL view ends). The surface view is not owned: the window
// hierarchy (or the test) owns it. createWithRect creates a surface view in
// the process-wide colour and depth formats and places it in the window.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "lark/shell/GLView.h"

namespace lark {

class LKEAGLView;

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
    // The platform's name of a colour format.
    static const char* pixelFormatName(ColorFormat format);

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
    LKEAGLView* _eaglView = nullptr;
};

}  // namespace lark
