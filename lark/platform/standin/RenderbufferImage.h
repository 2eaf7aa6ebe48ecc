// An EGL image of a render buffer's storage: one piece of pixel memory that
// several render buffers (of any context on the display) can take as their
// storage, so a frame drawn through one is read through another without a
// copy.
//
// Images come from render buffers of the current context (the image keeps
// the storage alive after that render buffer is deleted or given other
// storage) and are handed to the render buffer bound to GL_RENDERBUFFER.
// Needs EGL_KHR_image_base, EGL_KHR_gl_renderbuffer_image and
// GL_OES_EGL_image; supported() tells whether the current context has them.
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

namespace lark {
namespace standin {

class RenderbufferImage {
public:
    // Whether images of render buffers can be made and used on `display`
    // (EGLDisplay) with the context that is current.
    static bool supported(void* display);

    // An image of `renderbuffer`'s storage (width x height pixels), a name
    // of `context` (EGLContext, current). Null with a log line when EGL
    // refuses, as it does for a render buffer that is itself an image's.
    static std::shared_ptr<RenderbufferImage> fromRenderbuffer(void* display, void* context,
                                                               GLuint renderbuffer, int32_t width,
                                                               int32_t height);
    ~RenderbufferImage();
    RenderbufferImage(const RenderbufferImage&) = delete;
    RenderbufferImage& operator=(const RenderbufferImage&) = delete;

    // Gives the render buffer bound to GL_RENDERBUFFER this image as its
    // storage; the render buffer's name and attachments stay as they are.
    void storeInBoundRenderbuffer() const;

    int32_t getWidth() const { return _width; }
    int32_t getHeight() const { return _height; }

private:
    RenderbufferImage(void* display, void* image, int32_t width, int32_t height)
        : _display(display), _image(image), _width(width), _height(height) {}

    void* _display;
    void* _image;
    int32_t _width;
    int32_t _height;
};

}  // namespace standin
}  // namespace lark
