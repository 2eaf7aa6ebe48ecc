// The text field widget: typed text through the input-method dispatcher,
// the length limit in characters, the password mask, the order of the
// per-frame events, touches that attach and detach the keyboard, and a
// system-font label drawn once for all the changes before a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/platform/IMEDispatcher.h"
#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/scene/Sprite.h"
#include "lark/ui/TextField.h"
#include "tests/ui/TextEntryTestSupport.h"

namespace lark {
namespace test {
namespace {

// Types into a text field through the input-method dispatcher and compares three things: the
// string the field stores, the string its renderer shows, and the events it sends. The stored
// string and the mask change at once, while events and system-font drawing wait for the next
// frame. Tests therefore act, call step for one pass of the main loop, and then read events. Typed
// text names no field, so tests attach theirs first.
constexpr const char* kBullet = "\xE2\x80\xA2";

class TextFieldTest : public TextEntryGLTest {
protected:
    ui::TextField* field() {
        ui::TextField* made = ui::TextField::create("name", kTextEntryMonoFont, 20);
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(100.0f, 100.0f));
        made->addEventListener(
            [this](Ref*, ui::TextField::EventType type) { events.push_back(static_cast<int>(type)); });
        scene->addChild(made);
        step();
        return made;
    }

    static void type(const std::string& text) {
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
    }

    // What the renderer shows (the mask in password mode).
    static std::string shown(ui::TextField* textField) {
        // The qualified call skips any override and reads the label's own string.
        return static_cast<ui::UILKTextField*>(textField->getVirtualRenderer())->Label::getString();
    }

    static std::string bullets(int count) {
        std::string mask;
        for (int i = 0; i < count; ++i) mask += kBullet;
        return mask;
    }

    // Event types as integers, in order of arrival: 0 for attaching, 1 for detaching, 2 for an
    // insertion, 3 for a deletion.
    std::vector<int> events;
};

TEST_F(TextFieldTest, ASystemFontFieldDrawsItsLabelOnceWhenShownAndOnceAFrameOfChanges) {
    const uint64_t before = DeviceTextRenderer::renderCount();
    ui::TextField* input = ui::TextField::create("name", "Thonburi", 14);
    input->setString("f1");
    input->setFontSize(16);
    input->setFontName("DejaVu Sans");
    input->setPlaceHolder("your name");
    input->setString("f2");
    auto* label = static_cast<ui::UILKTextField*>(input->getVirtualRenderer());
    // The field follows its label's size, measured after every change.
    EXPECT_TRUE(input->getContentSize().equals(label->getContentSize()));
    EXPECT_GT(input->getContentSize().width, 0.0f);
    // Five changes have been made and the size measured, yet nothing is drawn before the field is
    // shown.
    EXPECT_EQ(DeviceTextRenderer::renderCount(), before);

    input->setAnchorPoint(Vec2::ZERO);
    scene->addChild(input);
    step();
    EXPECT_EQ(DeviceTextRenderer::renderCount(), before + 1);
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_TRUE(label->getTextSprite()->getContentSize().equals(input->getContentSize()));
    step();
    EXPECT_EQ(DeviceTextRenderer::renderCount(), before + 1);

    // Keys typed in one frame: one drawing at the next.
    input->attachWithIME();
    type("a");
    type("b");
    type("c");
    step();
    EXPECT_EQ(input->getString(), "f2abc");
    EXPECT_EQ(DeviceTextRenderer::renderCount(), before + 2);
    EXPECT_TRUE(label->getTextSprite()->getContentSize().equals(input->getContentSize()));
}

TEST_F(TextFieldTest, MaximumLengthRefusesFurtherInputAndKeepsTheMask) {
    ui::TextField* input = field();
    input->setMaxLengthEnabled(true);
    input->setMaxLength(5);
    input->setPasswordEnabled(true);
    input->attachWithIME();
    // The sixth letter is refused, and the refusal must not put plain text in place of the five
    // bullets.
    for (const char* letter : {"a", "b", "c", "d", "e", "f"}) {
        type(letter);
    }
    EXPECT_EQ(input->getString(), "abcde");
    EXPECT_EQ(shown(input), bullets(5));
}

TEST_F(TextFieldTest, OneLongInsertionIsCutToTheLimit) {
    ui::TextField* input = field();
    input->setMaxLengthEnabled(true);
    input->setMaxLength(4);
    input->attachWithIME();
    type("abcdef");
    EXPECT_EQ(input->getString(), "abcd");
}

TEST_F(TextFieldTest, SetStringKeepsCharactersNotBytes) {
    ui::TextField* input = field();
    input->setMaxLengthEnabled(true);
    input->setMaxLength(5);
    // Two literals keep the c out of the hex escape, which would otherwise take it as another
    // digit. The limit keeps a, é, c, d and e: five characters in 1 + 2 + 3 = 6 bytes.
    input->setString(
        "a\xC3\xA9"
        "cdefghijk");
    EXPECT_EQ(input->getString(),
              "a\xC3\xA9"
              "cde");
    EXPECT_EQ(input->getString().size(), 6u);
    EXPECT_EQ(input->getStringLength(), 5);
}

TEST_F(TextFieldTest, PasswordSetStringMasksAndReportsAnInsertionAtTheNextUpdate) {
    ui::TextField* input = field();
    input->setPasswordEnabled(true);
    input->setString("abc");
    EXPECT_EQ(shown(input), bullets(3));
    EXPECT_TRUE(events.empty());
    step();
    EXPECT_EQ(events, (std::vector<int>{2}));
}

TEST_F(TextFieldTest, EventsComeFromTheFrameUpdateInOrder) {
    ui::TextField* input = field();
    input->attachWithIME();
    type("hi");
    EXPECT_TRUE(events.empty());
    step();
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
    events.clear();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    type("\n");
    step();
    // The deletion came first, yet the detachment is reported first: here the order within a frame
    // goes by kind, not by time. The newline ends the input and is not stored.
    EXPECT_EQ(events, (std::vector<int>{1, 3}));
    EXPECT_EQ(input->getString(), "h");
}

TEST_F(TextFieldTest, TouchInsideAttachesAndOutsideDetaches) {
    ui::TextField* input = field();
    // Without this the field would follow its label's size. Set to 200 x 40 at (100, 100), it
    // covers x 100..300 and y 100..140, so (150, 120) is inside and (700, 500) outside.
    input->ignoreContentAdaptWithSize(false);
    input->setContentSize(Size(200.0f, 40.0f));
    began(150.0f, 120.0f);
    ended(150.0f, 120.0f);
    step();
    EXPECT_EQ(events, (std::vector<int>{0}));
    began(700.0f, 500.0f);
    ended(700.0f, 500.0f);
    step();
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
}

TEST_F(TextFieldTest, TouchAreaReplacesTheContentRectangle) {
    ui::TextField* input = field();
    input->ignoreContentAdaptWithSize(false);
    input->setContentSize(Size(200.0f, 20.0f));
    input->setAnchorPoint(Vec2(0.5f, 0.5f));
    input->setPosition(Vec2(300.0f, 300.0f));
    input->setTouchSize(Size(100.0f, 40.0f));
    input->setTouchAreaEnabled(true);
    step();
    // Node space x 50..150 and y -10..30; the node's origin is at (200, 290).
    struct Probe {
        float x, y;
        bool hit;
    };
    // In the scene the touch area is x 250..350, y 280..320. The misses at x 249 and 351 lie
    // inside the content rectangle, x 200..400 and y 290..310, so they prove that it no longer
    // counts. The first probe is exactly on the left edge, which is a hit.
    const std::vector<Probe> probes = {
        {250.0f, 290.0f, true},  {349.5f, 319.5f, true},  {249.0f, 300.0f, false},
        {351.0f, 300.0f, false}, {300.0f, 279.0f, false}, {300.0f, 321.0f, false},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(input->hitTest(Vec2(probe.x, probe.y), scene->getDefaultCamera(), nullptr), probe.hit);
    }
}

TEST_F(TextFieldTest, NegativeMaximumLengthRefusesEverything) {
    ui::TextField* input = field();
    input->setMaxLengthEnabled(true);
    input->setMaxLength(-3);
    // A negative limit is stored as 0, which means no characters, not no limit.
    EXPECT_EQ(input->getMaxLength(), 0);
    input->attachWithIME();
    type("abc");
    EXPECT_EQ(input->getString(), "");
}

TEST_F(TextFieldTest, HostileTypedText) {
    ui::TextField* input = field();
    input->attachWithIME();
    type("ok");
    // C3 opens a two-byte character, but 28 is not a continuation byte (80..BF), so the pair is
    // invalid UTF-8.
    type("\xC3\x28 bad");
    type(std::string("a\0b", 3));
    type(std::string(1 << 20, 'x'));
    EXPECT_EQ(input->getString().substr(0, 2), "ok");
    // The invalid pair must not be stored; whether the rest of that insertion is kept is left
    // open.
    EXPECT_EQ(input->getString().find("\xC3\x28"), std::string::npos);
}

}  // namespace
}  // namespace test
}  // namespace lark
