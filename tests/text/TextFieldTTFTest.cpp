// The text field: typed text and deletions through the input method,
// placeholder, password marks (and masks too long to show, never built),
// the cursor and its control keys, a delegate that refuses, and texts that
// are not UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/IMEDispatcher.h"
#include "lark/text/TextFieldTTF.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

class TextFieldTTFTest : public test::TextGLTest {
protected:
    TextFieldTTF* field(const std::string& font = test::kDejaVuSans) {
        TextFieldTTF* made = TextFieldTTF::textFieldWithPlaceHolder("type here", font, 16);
        EXPECT_NE(made, nullptr);
        return made;
    }

    static void type(const std::string& text) {
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
    }

    // What the label shows, as opposed to the entered text.
    static const std::string& shown(TextFieldTTF* f) { return f->Label::getString(); }
};

class Refusing : public TextFieldDelegate {
public:
    bool onTextFieldInsertText(TextFieldTTF*, const char*, size_t) override { return refuseInsert; }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t length) override {
        lastDeleted.assign(text, length);
        return refuseDelete;
    }
    bool refuseInsert = false;
    bool refuseDelete = false;
    std::string lastDeleted;
};

TEST_F(TextFieldTTFTest, ThePlaceholderShowsInItsColourWhileEmpty) {
    TextFieldTTF* f = field();
    EXPECT_EQ(f->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(shown(f), "type here");
    EXPECT_EQ(f->Label::getTextColor(), Color4B(127, 127, 127, 255));
    ASSERT_TRUE(f->attachWithIME());
    type("hi");
    EXPECT_EQ(f->getString(), "hi");
    EXPECT_EQ(shown(f), "hi");
    EXPECT_EQ(f->Label::getTextColor(), Color4B(255, 255, 255, 255));
    EXPECT_TRUE(f->detachWithIME());
}

TEST_F(TextFieldTTFTest, SecureEntryShowsOneMarkPerCharacter) {
    TextFieldTTF* f = field();
    f->setSecureTextEntry(true);
    ASSERT_TRUE(f->attachWithIME());
    type(u8"h\u00e9llo");
    EXPECT_EQ(f->getString().size(), 6u);
    EXPECT_EQ(f->getCharCount(), 5);
    EXPECT_EQ(shown(f), u8"\u2022\u2022\u2022\u2022\u2022");
    f->detachWithIME();
}

TEST_F(TextFieldTTFTest, AMaskNoLabelCanShowIsNeverBuilt) {
    // 8,000 characters under a style of 8,000 bullets: a mask of 192 MB,
    // which the label would refuse. The field keeps showing what it showed.
    TextFieldTTF* f = field();
    f->setSecureTextEntry(true);
    f->setString("abc");
    std::string bullets;
    for (int i = 0; i < 8000; ++i) bullets += u8"\u2022";
    test::LogCapture log;
    test::HeapPeak peak;
    f->setPasswordTextStyle(bullets);
    f->setString(std::string(8000, 'x'));
    EXPECT_LT(peak.bytes(), 8 << 20);
    EXPECT_TRUE(log.contains("longer than a field can show"));
    EXPECT_EQ(shown(f), u8"\u2022\u2022\u2022");
    EXPECT_EQ(f->getString(), std::string(8000, 'x'));
    // A style that fits is shown again.
    f->setPasswordTextStyle("*");
    EXPECT_EQ(shown(f), std::string(8000, '*'));
}

TEST_F(TextFieldTTFTest, ALineBreakEndsTheInputAndDetaches) {
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->attachWithIME());
    type("ab\ncd");
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_FALSE(f->isAttachedWithIME());
}

TEST_F(TextFieldTTFTest, DeletingBackwardsRemovesAWholeCharacter) {
    TextFieldTTF* f = field();
    Refusing delegate;
    f->setDelegate(&delegate);
    ASSERT_TRUE(f->attachWithIME());
    type(u8"a\u00e9");
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(delegate.lastDeleted, u8"\u00e9");
    EXPECT_EQ(f->getString(), "a");
    delegate.refuseDelete = true;
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "a");
    delegate.refuseInsert = true;
    type("x");
    EXPECT_EQ(f->getString(), "a");
    f->setDelegate(nullptr);
    f->detachWithIME();
}

TEST_F(TextFieldTTFTest, TheCursorShowsWhereTheNextCharacterGoes) {
    TextFieldTTF* system = field("Helvetica");
    system->setCursorEnabled(true);
    EXPECT_FALSE(system->isCursorEnabled());

    TextFieldTTF* f = field();
    f->setCursorEnabled(true);
    ASSERT_TRUE(f->attachWithIME());
    // Empty and attached: only the cursor, not the placeholder.
    EXPECT_EQ(shown(f), "\b|");
    type("abc");
    EXPECT_EQ(shown(f), "abc\b|");
    f->controlKey(26);  // left arrow
    f->controlKey(26);
    EXPECT_EQ(f->getCursorPosition(), 1u);
    EXPECT_EQ(shown(f), "a\b|bc");
    type("X");
    EXPECT_EQ(f->getString(), "aXbc");
    EXPECT_EQ(shown(f), "aX\b|bc");
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "abc");
    f->controlKey(23);  // delete
    EXPECT_EQ(f->getString(), "ac");
    f->controlKey(21);  // home
    EXPECT_EQ(f->getCursorPosition(), 0u);
    f->controlKey(24);  // end
    EXPECT_EQ(f->getCursorPosition(), 2u);
    // The cursor is a letter without room of its own.
    Sprite* cursor = f->getLetter(3);
    ASSERT_NE(cursor, nullptr);
    f->controlKey(35);  // return: nothing
    EXPECT_TRUE(f->isAttachedWithIME());
    f->controlKey(6);  // escape
    EXPECT_FALSE(f->isAttachedWithIME());
    EXPECT_EQ(shown(f), "ac");
}

TEST_F(TextFieldTTFTest, TextThatIsNotUTF8IsRefused) {
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->attachWithIME());
    type("ok");
    test::LogCapture log;
    type(std::string("\xC3", 1));
    f->setString(std::string("\xFF\xFE", 2));
    f->setPlaceHolder(std::string("\xED\xA0\x80", 3));
    type(std::string(1 << 20, 'x'));
    EXPECT_TRUE(log.contains("TextFieldTTF::insertText"));
    EXPECT_TRUE(log.contains("TextFieldTTF::setString"));
    EXPECT_EQ(f->getString(), "ok");
    EXPECT_EQ(f->getCharCount(), 2);
    EXPECT_EQ(f->getPlaceHolder(), "type here");
    f->detachWithIME();
}

}  // namespace
}  // namespace lark
