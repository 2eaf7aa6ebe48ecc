// The director's window for benchmarks on a headless GL context: a 960 x 640
// view whose viewport is the GL viewport, which renders scenes and, on
// presenting, waits for the frame so that the time counted includes the
// drawing.
#pragma once

#include <GLES2/gl2.h>

#include "lark/base/Configuration.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/math/Mat4.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/gl/ScissorBox.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"

namespace lark {
namespace bench {

class PbufferView : public GLViewProtocol {
public:
    explicit PbufferView(HeadlessGLContext* context) : _context(context) {}
    const Size& getDesignResolutionSize() const override { return _size; }
    Size getVisibleSize() const override { return _size; }
    Vec2 getVisibleOrigin() const override { return Vec2::ZERO; }
    // As the client's view does: cameras draw into the viewport set here.
    void setViewPortInPoints(float x, float y, float w, float h) override {
        Camera::setDefaultViewport(x, y, w, h);
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h));
    }
    void renderScene(Scene* scene, Renderer* renderer) override {
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }
    void swapBuffers() override {
        _context->swapBuffers();
        glFinish();
    }
    void end() override { release(); }
    // One pixel per point.
    bool isScissorEnabled() const override { return gl::isScissorTestEnabled(); }
    Rect getScissorRect() const override { return gl::getScissorBoxInPixels(); }
    void setScissorInPoints(float x, float y, float w, float h) override {
        gl::setScissorBoxInPixels(x, y, w, h);
    }

private:
    HeadlessGLContext* _context;
    Size _size{960.0f, 640.0f};
};

// The director drawing into a view on the context (current already), with
// textures checked against the driver's real limits.
inline Director* startDirectorOnPbuffer(HeadlessGLContext* context) {
    GLDriverInfo::install();
    Configuration::getInstance()->gatherGPUInfo();
    Director* director = Director::getInstance();
    auto* view = new PbufferView(context);
    director->setOpenGLView(view);
    view->release();
    return director;
}

}  // namespace bench
}  // namespace lark
