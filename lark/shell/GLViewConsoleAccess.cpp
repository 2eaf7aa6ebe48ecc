/*
 * Passes the console's simulated touches and design-resolution requests on to the director's view.
 * Each request looks that view up afresh through view(), so no pointer is kept that could outlive
 * it; without a GL view the request is dropped.
 */
#include "lark/shell/GLViewConsoleAccess.h"

#include "lark/base/Log.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/scene/Director.h"
#include "lark/shell/GLView.h"

namespace lark {

void GLViewConsoleAccess::install() {
    // Built on the first call and alive until exit, so the pointer handed over stays valid and
    // repeated calls install the same object.
    static GLViewConsoleAccess access;
    ConsoleViewAccess::install(&access);
}

GLView* GLViewConsoleAccess::view() {
    auto* glView = dynamic_cast<GLView*>(Director::getInstance()->getOpenGLView());
    if (glView == nullptr) {
        log("GLViewConsoleAccess: the director has no GL view");
    }
    return glView;
}

void GLViewConsoleAccess::handleTouchBegin(intptr_t id, float x, float y) {
    if (GLView* glView = view()) {
        // A single touch is a set of one: the parameters' addresses serve as arrays of length 1.
        glView->handleTouchesBegin(1, &id, &x, &y);
    }
}

void GLViewConsoleAccess::handleTouchMove(intptr_t id, float x, float y) {
    if (GLView* glView = view()) {
        glView->handleTouchesMove(1, &id, &x, &y);
    }
}

void GLViewConsoleAccess::handleTouchEnd(intptr_t id, float x, float y) {
    if (GLView* glView = view()) {
        glView->handleTouchesEnd(1, &id, &x, &y);
    }
}

void GLViewConsoleAccess::setDesignResolutionSize(float width, float height, int policy) {
    if (GLView* glView = view()) {
        glView->setDesignResolutionSize(width, height, static_cast<ResolutionPolicy>(policy));
    }
}

int GLViewConsoleAccess::getResolutionPolicy() const {
    GLView* glView = view();
    return glView != nullptr ? static_cast<int>(glView->getResolutionPolicy()) : -1;
}

}  // namespace lark
