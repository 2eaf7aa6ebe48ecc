/*
 * Wraps the EGL calls that turn a render buffer's storage into a shareable image and attach that
 * image to another render buffer. The extension functions are looked up once and kept in a table
 * that every method reads. Callers ask supported() first, make an image with fromRenderbuffer(),
 * then bind a target render buffer and call storeInBoundRenderbuffer(). The returned object owns
 * the EGL handle and gives it back in its destructor.
 */
#include "lark/platform/standin/RenderbufferImage.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstring>

#include "lark/base/Log.h"

namespace lark {
namespace standin {

namespace {

// glvnd's libGLESv2 does not export the image functions; the driver hands
// them out through eglGetProcAddress.
struct ImageEntryPoints {
    PFNEGLCREATEIMAGEKHRPROC createImage = nullptr;
    PFNEGLDESTROYIMAGEKHRPROC destroyImage = nullptr;
    PFNGLEGLIMAGETARGETRENDERBUFFERSTORAGEOESPROC renderbufferStorage = nullptr;
};

const ImageEntryPoints& entryPoints() {
    // Looked up on the first call and kept for the life of the process; an entry that was not
    // found stays null, so the methods test a pointer before they call through it.
    static const ImageEntryPoints points = [] {
        ImageEntryPoints found;
        found.createImage =
            reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(eglGetProcAddress("eglCreateImageKHR"));
        found.destroyImage =
            reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(eglGetProcAddress("eglDestroyImageKHR"));
        found.renderbufferStorage = reinterpret_cast<PFNGLEGLIMAGETARGETRENDERBUFFERSTORAGEOESPROC>(
            eglGetProcAddress("glEGLImageTargetRenderbufferStorageOES"));
        return found;
    }();
    return points;
}

// Whether the space-separated `list` holds `name` as a whole word.
bool listed(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    // A plain substring search would accept a longer name. In "GL_OES_EGL_image_external
    // GL_OES_EGL_image" the name GL_OES_EGL_image first matches at 0, where the next character is
    // '_', so it is rejected; the search resumes at 1, matches at 26 and ends at the terminator,
    // so the result is true.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        // The test for the start of the list comes first, so at[-1] is never read before the
        // string.
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool RenderbufferImage::supported(void* display) {
    const char* eglExtensions = eglQueryString(display, EGL_EXTENSIONS);
    // Without a current context glGetString gives null, which listed() takes as an empty list, so
    // the answer is then false.
    const auto* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const ImageEntryPoints& points = entryPoints();
    // glvnd answers with a dispatch stub for any name, so the extension
    // strings are what say the functions work.
    return listed(eglExtensions, "EGL_KHR_image_base") &&
           listed(eglExtensions, "EGL_KHR_gl_renderbuffer_image") &&
           listed(glExtensions, "GL_OES_EGL_image") && points.createImage != nullptr &&
           points.destroyImage != nullptr && points.renderbufferStorage != nullptr;
}

std::shared_ptr<RenderbufferImage> RenderbufferImage::fromRenderbuffer(void* display, void* context,
                                                                       GLuint renderbuffer, int32_t width,
                                                                       int32_t height) {
    const ImageEntryPoints& points = entryPoints();
    // Zero is GL's name for no render buffer, so it is refused before EGL is asked.
    if (points.createImage == nullptr || renderbuffer == 0) {
        log("RenderbufferImage: no image of render buffer %u (no eglCreateImageKHR or no render buffer)",
            renderbuffer);
        return nullptr;
    }
    // EGL takes the GL name itself in the client buffer argument: the number is widened to pointer
    // size and cast, and does not point at anything.
    EGLImageKHR image =
        points.createImage(display, context, EGL_GL_RENDERBUFFER_KHR,
                           reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(renderbuffer)), nullptr);
    if (image == EGL_NO_IMAGE_KHR) {
        log("RenderbufferImage: no image of render buffer %u (EGL error 0x%04X)", renderbuffer,
            static_cast<unsigned>(eglGetError()));
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it. Width and height are
    // stored as the caller gave them and are not compared with the render buffer.
    return std::shared_ptr<RenderbufferImage>(new RenderbufferImage(display, image, width, height));
}

RenderbufferImage::~RenderbufferImage() {
    // Render buffers holding the image keep its storage; only the handle
    // goes.
    if (entryPoints().destroyImage != nullptr) {
        // Uses the display passed at creation, so that EGLDisplay has to outlive the last
        // shared_ptr to the image.
        entryPoints().destroyImage(_display, _image);
    }
}

// Acts on whatever is bound to GL_RENDERBUFFER, so the caller binds the target first. If the entry
// point was not found the call does nothing and the storage stays as it was.
void RenderbufferImage::storeInBoundRenderbuffer() const {
    if (entryPoints().renderbufferStorage != nullptr) {
        entryPoints().renderbufferStorage(GL_RENDERBUFFER, _image);
    }
}

}  // namespace standin
}  // namespace lark
