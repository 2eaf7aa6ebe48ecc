// A frame driver that tests set up by hand: its own renderer (or none), a
// chosen content scale factor and animation time. While it lives it is the
// installed driver; the one installed before (the director's, when a test
// made one) comes back when it goes.
#pragma once

#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/Renderer.h"

namespace lark {
namespace test {

class FakeFrameDriver : public FrameDriver {
public:
    explicit FakeFrameDriver(Renderer* renderer = nullptr) : renderer(renderer), _previous(getInstalled()) {
        install(this);
    }
    ~FakeFrameDriver() override {
        uninstall(this);
        install(_previous);
    }
    FakeFrameDriver(const FakeFrameDriver&) = delete;
    FakeFrameDriver& operator=(const FakeFrameDriver&) = delete;

    Renderer* getRenderer() const override { return renderer; }
    float getContentScaleFactor() const override { return contentScaleFactor; }
    float getAnimationTime() const override { return animationTime; }

    Renderer* renderer;
    float contentScaleFactor = 1.0f;
    float animationTime = 0.0f;

private:
    FrameDriver* _previous;
};

// No driver installed while it lives; the one before comes back after.
class NoFrameDriver {
public:
    NoFrameDriver() : _previous(FrameDriver::getInstalled()) { FrameDriver::install(nullptr); }
    ~NoFrameDriver() { FrameDriver::install(_previous); }
    NoFrameDriver(const NoFrameDriver&) = delete;
    NoFrameDriver& operator=(const NoFrameDriver&) = delete;

private:
    FrameDriver* _previous;
};

}  // namespace test
}  // namespace lark
