// What the timeline tests share: a fixture with a fresh director and an
// action manager the test steps by 1/60 s, a frame that notes every enter
// and apply in a journal, and a sprite that counts the property setters the
// frames call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/studio/timeline/Frame.h"
#include "tests/support/HeadlessDirector.h"

namespace larkstudio {
namespace test {

constexpr float kStepOf60 = 1.0f / 60.0f;

// One line per call: "enter <index> next <index> at <current>" or
// "apply <index> <progress>".
struct FrameJournal {
    std::vector<std::string> lines;

    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
};

class JournalFrame : public timeline::Frame {
public:
    static JournalFrame* create(uint32_t index, FrameJournal* journal, bool enterWhenPassed = false) {
        auto* frame = lark::createAutoreleased<JournalFrame>();
        frame->setFrameIndex(index);
        frame->_journal = journal;
        frame->_enterWhenPassed = enterWhenPassed;
        return frame;
    }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override {
        _journal->lines.push_back("enter " + std::to_string(_frameIndex) + " next " +
                                  (nextFrame != nullptr ? std::to_string(nextFrame->getFrameIndex()) : "-") +
                                  " at " + std::to_string(currentFrameIndex));
        if (onEnter) {
            onEnter();
        }
    }
    Frame* clone() override { return create(_frameIndex, _journal, _enterWhenPassed); }

    std::function<void()> onEnter;

protected:
    void applyProgress(float progress) override {
        char text[64];
        std::snprintf(text, sizeof(text), "apply %u %.2f", _frameIndex, static_cast<double>(progress));
        _journal->lines.push_back(text);
    }

private:
    FrameJournal* _journal = nullptr;
};

// A sprite that counts the calls of the setters frames use.
class SetterCountingSprite : public lark::Sprite {
public:
    static SetterCountingSprite* create() { return lark::createAutoreleased<SetterCountingSprite>(); }

    void setVisible(bool visible) override { ++calls, Sprite::setVisible(visible); }
    void setRotation(float rotation) override { ++calls, Sprite::setRotation(rotation); }
    void setSkewX(float skew) override { ++calls, Sprite::setSkewX(skew); }
    void setSkewY(float skew) override { ++calls, Sprite::setSkewY(skew); }
    void setRotationSkewX(float angle) override { ++calls, Sprite::setRotationSkewX(angle); }
    void setRotationSkewY(float angle) override { ++calls, Sprite::setRotationSkewY(angle); }
    using Sprite::setPosition;  // keeps the two-number form in sight
    void setPosition(const lark::Vec2& position) override { ++calls, Sprite::setPosition(position); }
    void setScaleX(float scale) override { ++calls, Sprite::setScaleX(scale); }
    void setScaleY(float scale) override { ++calls, Sprite::setScaleY(scale); }
    void setAnchorPoint(const lark::Vec2& anchor) override { ++calls, Sprite::setAnchorPoint(anchor); }
    void setColor(const lark::Color3B& color) override { ++calls, Sprite::setColor(color); }
    void setOpacity(uint8_t opacity) override { ++calls, Sprite::setOpacity(opacity); }
    void setLocalZOrder(int32_t z) override { ++calls, Sprite::setLocalZOrder(z); }
    void setBlendFunc(const lark::BlendFunc& blend) override { ++calls, Sprite::setBlendFunc(blend); }

    int calls = 0;
};

class TimelineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        lark::test::shutDownDirector();
        director = lark::Director::getInstance();
        // The director's own, which nodes reach through getActionByTag; the
        // test steps it (no frame loop runs).
        manager = director->getActionManager();
    }

    void TearDown() override {
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        lark::test::shutDownDirector();
    }

    // `steps` frames of 1/60 s through the action manager.
    void stepFrames(int steps) {
        for (int i = 0; i < steps; ++i) {
            manager->update(kStepOf60);
        }
    }

    lark::Director* director = nullptr;
    lark::ActionManager* manager = nullptr;
};

}  // namespace test
}  // namespace larkstudio
