/*
 * Ties a GL view to one surface view from creation until end(). Both factories finish in
 * initWithEAGLView, which records the surface, takes its pixel size and routes the window's close
 * to DirectorCaller; createWithRect first builds the surface from the formats that convertAttrs
 * chose. The surface pointer doubles as the ready flag: once end() clears it, presenting and
 * keyboard calls do nothing and the scale reads as 1.
 */
#include "lark/shell/ios/GLViewImpl.h"

#include <GLES2/gl2ext.h>

#include <memory>
#include <new>
#include <utility>

#include "lark/base/Log.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/platform/standin/LayerBackend.h"
#include "lark/platform/standin/Platform.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/DirectorCaller.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/UIEditBoxImplIOS_objc.h"

namespace lark {

namespace {

// Shared by all views and read when createWithRect builds a surface, so a later change does not
// alter surfaces that already exist.
GLViewImpl::ColorFormat s_pixelFormat = GLViewImpl::ColorFormat::RGB565;
GLenum s_depthFormat = GL_DEPTH_COMPONENT16;

// The drawable behind the surface view's layer; null without one.
standin::LayerBackend* layerBackendOf(LKEAGLView* surface) {
    standin::EAGLLayer* layer = surface != nullptr ? surface->getLayer() : nullptr;
    return layer != nullptr ? layer->getBackend() : nullptr;
}

}  // namespace

GLViewImpl* GLViewImpl::createWithEAGLView(void* eaglView) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (view == nullptr) {
        return nullptr;
    }
    if (!view->initWithEAGLView(eaglView)) {
        delete view;
        return nullptr;
    }
    // The creation reference goes to the autorelease pool; a caller that keeps the view must
    // retain it before the pool drains.
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (view == nullptr) {
        return nullptr;
    }
    if (!view->initWithRect(viewName, rect)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void GLViewImpl::convertAttrs() {
    const GLContextAttrs attrs = getGLContextAttrs();
    // Colour and depth are matched separately. Attributes of 8/8/8/8 with depth 24 and stencil 0
    // select RGBA8 but leave the depth format as it was.
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        s_pixelFormat = ColorFormat::RGBA8;
    } else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0) {
        s_pixelFormat = ColorFormat::RGB565;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) {
        s_depthFormat = GL_DEPTH24_STENCIL8_OES;
    } else if (attrs.depthBits == 0 && attrs.stencilBits == 0) {
        // 0 means no depth buffer; the surface view tests for it when it discards attachments.
        s_depthFormat = 0;
    }
}

GLViewImpl::ColorFormat GLViewImpl::getPixelFormat() {
    return s_pixelFormat;
}

GLenum GLViewImpl::getDepthFormat() {
    return s_depthFormat;
}

const char* GLViewImpl::pixelFormatName(ColorFormat format) {
    return format == ColorFormat::RGBA8 ? standin::kEAGLColorFormatRGBA8 : standin::kEAGLColorFormatRGB565;
}

GLViewImpl::~GLViewImpl() = default;

bool GLViewImpl::initWithEAGLView(void* eaglView) {
    if (eaglView == nullptr) {
        log("GLViewImpl: no surface view to bind");
        return false;
    }
    _eaglView = static_cast<LKEAGLView*>(eaglView);
    // These are pixels, not points: bounds of 320 x 480 at scale 2 give 640 x 960. The design size
    // starts equal to it.
    _screenSize.setSize(static_cast<float>(_eaglView->getWidth()),
                        static_cast<float>(_eaglView->getHeight()));
    _designResolutionSize = _screenSize;
    // Closing the window quits the game, as leaving the application would,
    // minimised or not.
    if (standin::LayerBackend* backend = layerBackendOf(_eaglView)) {
        backend->setCloseHandler([] { DirectorCaller::getInstance()->endDirector(); });
    }
    // Edit boxes place their native text widgets on this view.
    UIEditBoxImplIOS_objc::installFactory();
    return true;
}

bool GLViewImpl::initWithRect(const std::string& /*viewName*/, Rect rect) {
    convertAttrs();
    std::unique_ptr<LKEAGLView> surface = LKEAGLView::viewWithFrame(rect, pixelFormatName(s_pixelFormat),
                                                                    s_depthFormat, false, nullptr, false, 0);
    if (surface == nullptr) {
        log("GLViewImpl::createWithRect: the surface view could not be created");
        return false;
    }
    surface->setMultipleTouchEnabled(true);
    // Taken before the move below empties the unique_ptr; the window hierarchy owns the surface
    // from then on.
    LKEAGLView* placed = surface.get();
    standin::Platform::addToWindow(std::move(surface));
    return initWithEAGLView(placed);
}

void GLViewImpl::end() {
    // The pacer goes first, so no further tick reaches a view being dismantled. The close handler
    // is cleared next, while the surface still leads to its backend: a late close would call
    // getInstance() and build a new caller.
    DirectorCaller::destroy();
    if (standin::LayerBackend* backend = layerBackendOf(_eaglView)) {
        backend->setCloseHandler(nullptr);
    }
    if (_eaglView != nullptr) {
        // Fingers still down are cancelled through this view first.
        _eaglView->removeFromSuperview();
        // Detached: the window hierarchy may free it from now on.
        _eaglView = nullptr;
    }
    // May delete this object, so no member can be touched after it.
    release();
}

void GLViewImpl::swapBuffers() {
    if (_eaglView != nullptr) {
        _eaglView->swapBuffers();
    }
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (_eaglView == nullptr) {
        return;
    }
    if (open) {
        _eaglView->becomeFirstResponder();
    } else {
        _eaglView->resignFirstResponder();
    }
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor) {
    if (_eaglView == nullptr) {
        return false;
    }
    _scaleX = _scaleY = contentScaleFactor;
    _eaglView->setContentScaleFactor(contentScaleFactor);
    // Resizes the render buffers to the new scale and, with a valid director on the main thread,
    // draws a scene before returning.
    _eaglView->layoutSubviews();
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return _eaglView != nullptr ? _eaglView->getContentScaleFactor() : 1.0f;
}

}  // namespace lark
