// Surface views for platform tests: an LKEAGLView on the headless drawable
// with a chosen size in points and content scale, and whether this machine
// can make them at all (EGL/Mesa present).
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace lark {
namespace test {

// Null when no GL context can be had.
inline std::unique_ptr<LKEAGLView> makeSurfaceView(const Size& points, float scale = 1.0f,
                                                   const std::string& format = standin::kEAGLColorFormatRGBA8,
                                                   GLenum depthFormat = 0, bool multiSampling = false,
                                                   unsigned int samples = 0) {
    std::unique_ptr<LKEAGLView> view =
        LKEAGLView::viewWithFrame(Rect(0.0f, 0.0f, points.width, points.height), format, depthFormat, false,
                                  nullptr, multiSampling, samples);
    if (view != nullptr) {
        view->setContentScaleFactor(scale);
    }
    return view;
}

inline bool surfaceViewsAvailable() {
    static const bool available = makeSurfaceView(Size(4, 4)) != nullptr;
    return available;
}

}  // namespace test
}  // namespace lark
