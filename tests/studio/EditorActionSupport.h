// What the older editor action tests share: a fresh director whose
// scheduler the test steps (it runs the action manager first, then the
// actions' per-frame checks), a running UI root of 100 x 30 points anchored
// at its centre holding the widgets with action tags 11 and 12, and JSON
// parsed from text or read from the generated action files.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "lark/base/Scheduler.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/JsonDocument.h"
#include "lark/ui/Layout.h"
#include "lark/ui/Widget.h"
#include "tests/studio/timeline/TimelineTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"

namespace larkstudio {
namespace test {

class EditorActionFixture : public TimelineFixture {
protected:
    void SetUp() override {
        TimelineFixture::SetUp();
        root = lark::ui::Layout::create();
        root->retain();
        root->setContentSize(lark::Size(100.0f, 30.0f));
        root->setAnchorPoint(lark::Vec2(0.5f, 0.5f));
        first = lark::ui::Widget::create();
        first->setActionTag(11);
        root->addChild(first);
        second = lark::ui::Widget::create();
        second->setActionTag(12);
        root->addChild(second);
        root->onEnter();
    }

    void TearDown() override {
        ActionManagerEx::destroyInstance();
        root->onExit();
        root->release();
        TimelineFixture::TearDown();
    }

    // `frames` frames of 1/60 s through the director's scheduler.
    void advance(int frames) {
        for (int i = 0; i < frames; ++i) {
            director->getScheduler()->update(kStepOf60);
        }
    }

    static void parse(rapidjson::Document& document, const std::string& text) {
        ASSERT_TRUE(parseJsonDocument(document, text.data(), text.size(), "test"));
    }

    // A generated action file ("shop") in JSON.
    static void readJsonFixture(rapidjson::Document& document, const std::string& name) {
        const std::string text =
            lark::test::readText(lark::test::fixturePath("studio/actions/" + name + ".json"));
        parse(document, text);
    }

    lark::ui::Layout* root = nullptr;
    lark::ui::Widget* first = nullptr;
    lark::ui::Widget* second = nullptr;
};

}  // namespace test
}  // namespace larkstudio
