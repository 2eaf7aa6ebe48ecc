// The fixture of the text-entry and rich-text tests: the shared GL context
// (labels draw from glyph atlases), a headless director running a scene of
// the window's size, and touches through the director's dispatcher. Text
// uses DejaVu Sans Mono, so every character has the same advance.
#pragma once

#include <gtest/gtest.h>

#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/FingerTouches.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

constexpr const char* kTextEntryMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr float kTextEntryWindowWidth = 960.0f;
constexpr float kTextEntryWindowHeight = 640.0f;

class TextEntryGLTest : public DirectorGLTest, public FingerTouches {
protected:
    TextEntryGLTest() : FingerTouches(kTextEntryWindowHeight) {}

    // The director's view is the window's size; a running scene receives
    // touches through its default camera.
    void SetUp() override {
        DirectorGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        scene = startHeadlessDirectorWithScene(Size(kTextEntryWindowWidth, kTextEntryWindowHeight));
        useDriverCapabilities();
    }

    EventDispatcher* touchDispatcher() const override {
        return Director::getInstance()->getEventDispatcher();
    }

    void step() { Director::getInstance()->mainLoop(); }

    Scene* scene = nullptr;
};

}  // namespace test
}  // namespace lark
