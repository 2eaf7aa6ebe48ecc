// The GL context and the 2 x 2 RGBA texture the scene benchmarks draw with
// (red, green, blue, white), made once per program; null when the machine
// has no headless GL context (EGL/Mesa).
#pragma once

#include <memory>

#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace bench {

inline Texture2D* headlessTexture() {
    struct Shared {
        std::unique_ptr<HeadlessGLContext> context;
        Texture2D* texture = nullptr;
    };
    static Shared* shared = [] {
        auto* s = new Shared();
        s->context = HeadlessGLContext::create(64, 64);
        if (s->context) {
            const unsigned char pixels[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                              0,   0, 255, 255, 255, 255, 255, 255};
            s->texture = new Texture2D();
            s->texture->initWithData(pixels, sizeof(pixels), PixelFormat::RGBA8888, 2, 2, Size(2, 2));
        }
        return s;
    }();
    return shared->texture;
}

}  // namespace bench
}  // namespace lark
