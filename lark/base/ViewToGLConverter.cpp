/*
 * Keeps one process-wide conversion that install replaces and convertToGL looks up on each call.
 */
#include "lark/base/ViewToGLConverter.h"

#include <utility>

namespace lark {

namespace {

ViewToGLConverter::Conversion& installedConversion() {
    // Built on first use, so static initialisers elsewhere can already install one.
    static ViewToGLConverter::Conversion conversion;
    return conversion;
}

}  // namespace

void ViewToGLConverter::install(Conversion conversion) {
    installedConversion() = std::move(conversion);
}

ViewToGLConverter::Conversion ViewToGLConverter::getInstalled() {
    return installedConversion();
}

Vec2 ViewToGLConverter::convertToGL(const Vec2& pointInView) {
    // Bound by reference, not copied, so a running conversion must not call install.
    const Conversion& conversion = installedConversion();
    return conversion ? conversion(pointInView) : pointInView;
}

}  // namespace lark
