// Shared pieces of the frame-animation tests: a GL fixture with one 32 x 8
// texture cut into four 8 x 8 sprite frames, animations built from them,
// and a recorder of the frame-displayed notification.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/actions/Animate.h"
#include "lark/actions/Animation.h"
#include "lark/actions/AnimationCache.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"

namespace lark {
namespace test {

// One notification as a listener saw it.
struct DisplayedFrame {
    Node* target;
    ValueMap userInfo;
};

// Records every frame-displayed notification while it lives. The director
// of a test has no view, so its dispatcher is switched on meanwhile.
class DisplayedFrameRecorder {
public:
    DisplayedFrameRecorder() {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        _wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        _listener = dispatcher->addCustomEventListener(
            Animate::kFrameDisplayedNotification, [this](EventCustom* event) {
                const auto* info = static_cast<const Animate::FrameDisplayedInfo*>(event->getUserData());
                seen.push_back({info->target, *info->userInfo});
                if (onFrame) {
                    onFrame();
                }
            });
    }
    ~DisplayedFrameRecorder() {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->removeEventListener(_listener);
        dispatcher->setEnabled(_wasEnabled);
    }

    std::vector<DisplayedFrame> seen;
    std::function<void()> onFrame;

private:
    EventListenerCustom* _listener;
    bool _wasEnabled;
};

class AnimationGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        useDriverCapabilities();
        std::vector<unsigned char> pixels(32 * 8 * 4, 0xFF);
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          PixelFormat::RGBA8888, 32, 8, Size(32, 8)));
        for (int i = 0; i < 4; ++i) {
            SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(8.0f * i, 0, 8, 8));
            frame->retain();
            frames.push_back(frame);
        }
        original = SpriteFrame::createWithTexture(texture, Rect(0, 0, 32, 8));
        original->retain();
    }

    void TearDown() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        for (SpriteFrame* frame : frames) {
            frame->release();
        }
        frames.clear();
        if (original != nullptr) {
            original->release();
        }
        if (texture != nullptr) {
            texture->release();
        }
        if (context != nullptr) {
            Director::getInstance()->getTextureCache()->removeAllTextures();
        }
        GLTest::TearDown();
    }

    // Frame i of the fixture's frames lasts units[i] delay units.
    Animation* animationOf(const std::vector<float>& units, float delayPerUnit, uint32_t loops = 1,
                           const std::vector<ValueMap>& userInfo = {}) {
        Vector<AnimationFrame*> entries;
        for (size_t i = 0; i < units.size(); ++i) {
            entries.pushBack(AnimationFrame::create(frames.at(i % frames.size()), units[i],
                                                    i < userInfo.size() ? userInfo[i] : ValueMap()));
        }
        return Animation::create(entries, delayPerUnit, loops);
    }

    // A sprite showing the whole texture (the frame `original`).
    Sprite* makeSprite() { return Sprite::createWithSpriteFrame(original); }

    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> frames;
    SpriteFrame* original = nullptr;
};

}  // namespace test
}  // namespace lark
