#include "lark/platform/standin/HeadlessSurface.h"

#include "lark/core/Log.h"
#include "lark/renderer/gl/HeadlessGLContext.h"

namespace lark {
namespace standin {

HeadlessSurface::HeadlessSurface(const Size& frameInPoints, float contentScale, bool withContext)
    : _frame(frameInPoints) {
    setContentScaleFactor(contentScale);
    layoutSubviews();
    _layoutCount = 0;
    if (withContext && _width > 0 && _height > 0) {
        _context = HeadlessGLContext::create(_width, _height);
        if (_context == nullptr) {
            log("HeadlessSurface: no GL context; drawing is skipped");
        }
    }
}

HeadlessSurface::~HeadlessSurface() = default;

void HeadlessSurface::layoutSubviews() {
    // The pbuffer keeps the size it was created with; the reported size
    // follows the scale as a platform view's backing store would.
    _width = static_cast<int32_t>(_frame.width * _contentScaleFactor);
    _height = static_cast<int32_t>(_frame.height * _contentScaleFactor);
    ++_layoutCount;
}

bool HeadlessSurface::makeCurrent() {
    ++_makeCurrentCount;
    return _context != nullptr && _context->makeCurrent();
}

void HeadlessSurface::present() {
    ++_presentCount;
    if (_context != nullptr) {
        _context->swapBuffers();
    }
}

}  // namespace standin
}  // namespace lark
