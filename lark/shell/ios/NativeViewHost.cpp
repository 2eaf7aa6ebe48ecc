/*
 * Checks the type of the director's view, but relies on getEAGLView returning an LKEAGLView, since
 * that cast is unchecked.
 */
#include "lark/shell/ios/NativeViewHost.h"

#include "lark/scene/Director.h"
#include "lark/shell/GLView.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace lark {

LKEAGLView* nativeViewHostSurface() {
    auto* view = dynamic_cast<GLView*>(Director::getInstance()->getOpenGLView());
    return view != nullptr ? static_cast<LKEAGLView*>(view->getEAGLView()) : nullptr;
}

}  // namespace lark
