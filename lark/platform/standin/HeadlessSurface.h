// A surface without a window: an EGL pbuffer of a fixed pixel size.
//
// Tests and headless runs draw into it and read the pixels back; touches
// are injected through deliverTouches. When no EGL context can be had the
// surface still works as a size and a touch source, and makeCurrent
// reports false. Counts the frames presented.
#pragma once

#include <memory>

#include "lark/core/math/Size.h"
#include "lark/platform/standin/Surface.h"

namespace lark {

class HeadlessGLContext;

namespace standin {

class HeadlessSurface : public Surface {
public:
    // frameInPoints x contentScale pixels; withContext false skips EGL.
    explicit HeadlessSurface(const Size& frameInPoints, float contentScale = 1.0f, bool withContext = true);
    ~HeadlessSurface() override;

    int32_t getWidth() const override { return _width; }
    int32_t getHeight() const override { return _height; }
    void layoutSubviews() override;
    bool makeCurrent() override;
    void present() override;

    bool hasContext() const { return _context != nullptr; }
    HeadlessGLContext* getContext() const { return _context.get(); }
    int32_t getPresentCount() const { return _presentCount; }
    int32_t getMakeCurrentCount() const { return _makeCurrentCount; }

private:
    Size _frame;
    int32_t _width = 0;
    int32_t _height = 0;
    std::unique_ptr<HeadlessGLContext> _context;
    int32_t _presentCount = 0;
    int32_t _makeCurrentCount = 0;
};

}  // namespace standin
}  // namespace lark
