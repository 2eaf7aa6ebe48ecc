/*
 * Stores the root view's size and hidden flag, ends text editing and passes a rotation on to the
 * application. Ending editing goes to the key window first, then to the GL surface. The rotation
 * handler takes its size from the surface view and leaves the RootView's own size as it is.
 */
#include "app/ios/shell/RootViewController.h"

#include "app/ios/overlay/OverlayControls.h"
#include "app/ios/shell/ShellJournal.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/Application.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/NativeViewHost.h"

namespace pelu {

void RootView::setSize(double width, double height) {
    _width = width;
    _height = height;
}

void RootView::setHidden(bool hidden) {
    _hidden = hidden;
    ShellJournal::shared().record(hidden ? "rootView: hidden" : "rootView: shown");
}

void RootView::endEditing() {
    ShellJournal::shared().record("rootView: endEditing");
    KeyWindow::endEditing();
    // The cast gives null both for no GL view and for one of another type; either way only the key
    // window's editing ends.
    auto* view = dynamic_cast<lark::GLViewImpl*>(lark::Director::getInstance()->getOpenGLView());
    if (view != nullptr && view->getEAGLView() != nullptr) {
        auto* surface = static_cast<lark::LKEAGLView*>(view->getEAGLView());
        if (surface->isFirstResponder()) {
            surface->resignFirstResponder();
        }
    }
}

void RootView::layoutIfNeeded() {}

}  // namespace pelu

void RootViewController::didRotateFromInterfaceOrientation() {
    // The surface view has its new bounds by now; the GL view's frame size
    // is the one it was made with.
    lark::LKEAGLView* surface = lark::nativeViewHostSurface();
    lark::Application* application = lark::Application::getInstance();
    // Without a surface or an application the rotation is dropped, not kept for later.
    if (surface == nullptr || application == nullptr) {
        return;
    }
    application->applicationScreenSizeChanged(surface->getWidth(), surface->getHeight());
}
