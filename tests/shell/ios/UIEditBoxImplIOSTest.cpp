// The edit box's native companion on the stand-in text widgets: maximum
// length in UTF-16 units, composition, end actions, the keyboard tables,
// widget replacement, the placeholder label's fade and the surface view it
// sits on.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lark/platform/ios/EditBoxCompanion.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/KeyboardNotifications.h"
#include "lark/platform/standin/Label.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/platform/standin/TextField.h"
#include "lark/platform/standin/TextView.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/LKUITextInput.h"
#include "lark/shell/ios/UIEditBoxImplIOS_objc.h"
#include "tests/shell/ios/NativeViewFixture.h"

namespace lark {
namespace {

using standin::KeyboardType;
using standin::ReturnKeyType;

// Stands in for the UI edit box: records every dispatch.
class RecordingEditBox : public EditBoxCompanionClient {
public:
    // All callbacks write to one journal, so a test can check their order as well as their
    // content.
    void dispatchEditingBegan() override { journal.push_back("began"); }
    void dispatchTextChanged(const std::string& text) override {
        journal.push_back("changed " + text);
        lastText = text;
    }
    // An empty text leaves two spaces in the entry: "ended  0".
    void dispatchEditingEnded(const std::string& text, int action) override {
        journal.push_back("ended " + text + " " + std::to_string(action));
        endActions.push_back(action);
    }
    // Tests change maxLength between edits and expect the next edit to obey it, so the companion
    // must ask again and not keep an early answer.
    int getMaxLength() const override { return maxLength; }
    void refreshIdleLabel() override { journal.push_back("refresh"); }

    // A negative value means no limit.
    int maxLength = -1;
    std::vector<std::string> journal;
    std::vector<int> endActions;
    std::string lastText;
};

// Puts a companion with a recording client on the base fixture's surface view. It is made after
// the surface and released before it, since its widgets are placed in that view.
class UIEditBoxImplIOSTest : public test::NativeViewFixture {
protected:
    void SetUp() override {
        test::NativeViewFixture::SetUp();
        // The skip in the base SetUp returns from that function only, so control comes back here.
        // Without this check a companion would be built with no surface view.
        if (IsSkipped()) {
            return;
        }
        _companion = createEditBoxCompanion(Rect(10, 20, 200, 30), &_box);
        ASSERT_NE(_companion, nullptr);
        // A plain pointer to the same object, for getters the interface does not offer. It dangles
        // once _companion is reset.
        _native = static_cast<UIEditBoxImplIOS_objc*>(_companion.get());
    }

    void TearDown() override {
        // Released while the surface view and the director still exist, because letting go takes
        // the open widget out of its parent.
        _companion.reset();
        test::NativeViewFixture::TearDown();
    }

    // Fetched anew on each use, because changing the input mode can replace the widget and leave
    // an older pointer dangling.
    standin::TextInputView* widget() const { return _native->getTextInput(); }

    // Opens the keyboard on a single-line field (input mode 6).
    void openSingleLine() {
        // The mode comes first: replacing the widget closes an open one, and the new one would
        // wait for another openKeyboard.
        _companion->setInputMode(6);
        _companion->openKeyboard();
    }

    // Declared before the companion that holds its address, so it is also destroyed after it.
    RecordingEditBox _box;
    std::unique_ptr<EditBoxCompanion> _companion;
    UIEditBoxImplIOS_objc* _native = nullptr;
};

// The state before any setter is called: a hidden multi-line view with font size 20 and empty
// text.
TEST_F(UIEditBoxImplIOSTest, StartsWithAHiddenMultiLineViewAndItsDefaults) {
    EXPECT_NE(dynamic_cast<LKUIMultilineTextField*>(widget()), nullptr);
    EXPECT_TRUE(widget()->isHidden());
    EXPECT_TRUE(widget()->hasClearBackground());
    EXPECT_EQ(widget()->getTextColor(), Color4B::WHITE);
    ASSERT_TRUE(widget()->getFont().has_value());
    EXPECT_FLOAT_EQ(widget()->getFont()->size, 20.0f);
    EXPECT_EQ(_companion->getDefaultFontName(), standin::NativeFont::kSystemFontName);
    // Despite its name this getter returns the stored input flag. Flag 5 is the one that turns
    // capitals off, which agrees with the next check.
    EXPECT_EQ(_native->getDataInputMode(), 5);
    EXPECT_EQ(widget()->getAutocapitalizationType(), AutocapitalizationType::None);
    EXPECT_EQ(_companion->text(), "");
    EXPECT_FALSE(_companion->isEditState());
}

// A change that would pass the maximum is refused whole and not trimmed: with a limit of 2, typing
// "xyz" into an empty field leaves it empty. "ab" plus an emoji is 2 + 2 = 4 units, so a limit of
// 3 refuses it and 4 lets it in.
TEST_F(UIEditBoxImplIOSTest, MaximumLengthChecksEveryChangeInUTF16Units) {
    struct Case {
        int maxLength;
        std::string before;
        std::string typed;
        std::string after;
    };
    const Case cases[] = {
        {5, "abcd", "e", "abcde"},
        {5, "abcde", "f", "abcde"},
        {2, "", "xyz", ""},
        {2, "", "xy", "xy"},
        {-1, "abcdefgh", "ijk", "abcdefghijk"},
        // An emoji is two units.
        {3, "ab", "\xF0\x9F\x98\x80", "ab"},
        {4, "ab", "\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80"},
    };
    openSingleLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " + " + c.typed);
        // Set before the text, so that both the starting text and the typed change are handled
        // under this row's limit.
        _box.maxLength = c.maxLength;
        _companion->setText(c.before);
        widget()->insertText(c.typed);
        EXPECT_EQ(_companion->text(), c.after);
    }
}

TEST_F(UIEditBoxImplIOSTest, TypingDispatchesTheTextAndARefusedKeyDispatchesNothing) {
    _box.maxLength = 2;
    openSingleLine();
    // Keys go in through the surface view, which has to hand them to the open widget. The third
    // would make 3 units against a limit of 2 and leaves no entry; the deletion after it then
    // reports "a".
    _surface->insertText("a");
    _surface->insertText("b");
    _surface->insertText("c");
    _surface->deleteBackward();
    EXPECT_EQ(_box.journal, (std::vector<std::string>{"began", "changed a", "changed ab", "changed a"}));
}

TEST_F(UIEditBoxImplIOSTest, ComposedTextIsCutOnlyAfterCompositionEnds) {
    _box.maxLength = 3;
    openSingleLine();
    widget()->insertText("ab");
    // Drops the entries for opening and for "ab", so the journal shows what composition alone
    // causes.
    _box.journal.clear();
    widget()->setMarkedText("cd");
    // New marked text replaces the old, giving "ab" + "cde", 5 units against a limit of 3. Cutting
    // or reporting now would disturb the unfinished composition, so both wait.
    widget()->setMarkedText("cde");
    EXPECT_EQ(_companion->text(), "abcde");
    EXPECT_TRUE(_box.journal.empty());
    widget()->unmarkText();
    EXPECT_EQ(_companion->text(), "abc");
    // One report, already cut; the client never sees the five-unit text.
    EXPECT_EQ(_box.journal, (std::vector<std::string>{"changed abc"}));
}

// "ab" and the emoji make 4 units, and a cut at 3 would fall between the two halves of the pair.
// The cut steps back to 2 and drops the whole emoji.
TEST_F(UIEditBoxImplIOSTest, TheCutNeverSplitsASurrogatePair) {
    _box.maxLength = 3;
    openSingleLine();
    widget()->insertText("ab");
    widget()->setMarkedText("\xF0\x9F\x98\x80");
    widget()->unmarkText();
    EXPECT_EQ(_companion->text(), "ab");
    EXPECT_EQ(_box.lastText, "ab");
}

// Composition gets past the check on typing, so this shows that the cut at its end also treats a
// negative maximum as no limit.
TEST_F(UIEditBoxImplIOSTest, NegativeMaximumNeverCuts) {
    _box.maxLength = -1;
    openSingleLine();
    widget()->setMarkedText(std::string(5000, 'x'));
    widget()->unmarkText();
    EXPECT_EQ(widget()->getLength(), 5000u);
}

// The same session end is reached in two ways: Return reports the action of the return type, while
// a touch outside reports 0.
TEST_F(UIEditBoxImplIOSTest, ReturnWithTypeNextEndsWithOneThenATouchElsewhereWithZero) {
    _surface->didMoveToWindow();
    _companion->setReturnType(5);
    openSingleLine();
    _surface->insertText("hi");
    // The newline acts as the Return key: it ends editing and is not added to the text, as the
    // entry "ended hi 1" shows.
    _surface->insertText("\n");
    EXPECT_FALSE(widget()->isFirstResponder());
    EXPECT_EQ(_box.endActions, (std::vector<int>{1}));
    EXPECT_EQ(_box.journal.back(), "ended hi 1");

    _companion->openKeyboard();
    // Opening must clear the mark left by the earlier Return, or the touch below would report 1
    // again.
    EXPECT_FALSE(_native->isReturnPressed());
    standin::NotificationCenter::getDefault()->postNotificationName(standin::kUIKeyboardDidShowNotification);
    // The point (5, 5) lies outside the edit box, whose frame starts at (10, 20).
    _surface->deliverTouches(standin::Surface::TouchPhase::BEGAN, {{1, 5.0f, 5.0f, 0.0f, 0.0f}});
    _surface->deliverTouches(standin::Surface::TouchPhase::ENDED, {{1, 5.0f, 5.0f, 0.0f, 0.0f}});
    EXPECT_EQ(_box.endActions, (std::vector<int>{1, 0}));
    EXPECT_FALSE(_companion->isEditState());
}

// Mode 0 alone gives the multi-line view; the others give a single-line field, and the unknown
// mode 42 falls back to the default keyboard. The last row returns to 0 to check the change back
// from field to view.
TEST_F(UIEditBoxImplIOSTest, InputModeTable) {
    struct Case {
        int mode;
        bool multiLine;
        KeyboardType keyboard;
    };
    const Case cases[] = {
        {0, true, KeyboardType::Default},     {1, false, KeyboardType::EmailAddress},
        {2, false, KeyboardType::DecimalPad}, {3, false, KeyboardType::PhonePad},
        {4, false, KeyboardType::URL},        {5, false, KeyboardType::DecimalPad},
        {6, false, KeyboardType::Default},    {42, false, KeyboardType::Default},
        {0, true, KeyboardType::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        _companion->setInputMode(c.mode);
        // Both casts are checked, so the widget must be exactly one of the two kinds.
        EXPECT_EQ(dynamic_cast<standin::TextView*>(widget()) != nullptr, c.multiLine);
        EXPECT_EQ(dynamic_cast<standin::TextField*>(widget()) != nullptr, !c.multiLine);
        EXPECT_EQ(widget()->getKeyboardType(), c.keyboard);
    }
}

// Flag 0 turns on secure entry, 1 turns off autocorrection, and 2, 4 and 5 change the capitals.
// The unknown flag 9 changes nothing on the widget but is still stored.
TEST_F(UIEditBoxImplIOSTest, InputFlagTable) {
    struct Case {
        int flag;
        bool secure;
        standin::AutocorrectionType correction;
        AutocapitalizationType capitals;
    };
    const auto kDefaultCorrection = standin::AutocorrectionType::Default;
    const Case cases[] = {
        {0, true, kDefaultCorrection, AutocapitalizationType::Sentences},
        {1, false, standin::AutocorrectionType::No, AutocapitalizationType::Sentences},
        {2, false, kDefaultCorrection, AutocapitalizationType::Words},
        {3, false, kDefaultCorrection, AutocapitalizationType::Sentences},
        {4, false, kDefaultCorrection, AutocapitalizationType::AllCharacters},
        {5, false, kDefaultCorrection, AutocapitalizationType::None},
        {9, false, kDefaultCorrection, AutocapitalizationType::Sentences},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // A fresh widget for each (the flags a widget was given stay), made
        // under a flag that does nothing (a new widget gets the stored one).
        _companion->setInputFlag(9);
        _native->createSingleLineTextField();
        _native->createMultiLineTextField();
        // A new widget may start with no capitals, in which case the row for flag 5 would pass
        // without the flag doing anything.
        widget()->setAutocapitalizationType(AutocapitalizationType::Sentences);
        _companion->setInputFlag(c.flag);
        EXPECT_EQ(_native->getDataInputMode(), c.flag);
        EXPECT_EQ(widget()->isSecureTextEntry(), c.secure);
        EXPECT_EQ(widget()->getAutocorrectionType(), c.correction);
        EXPECT_EQ(widget()->getAutocapitalizationType(), c.capitals);
    }
}

// Flags add up on a living widget: 0 makes it secure, 1 turns autocorrection off, and 5 undoes
// neither.
TEST_F(UIEditBoxImplIOSTest, SecureEntryAndAutocorrectionStayOnUntilANewWidget) {
    _companion->setInputFlag(0);
    _companion->setInputFlag(1);
    _companion->setInputFlag(5);
    EXPECT_TRUE(widget()->isSecureTextEntry());
    EXPECT_EQ(widget()->getAutocorrectionType(), standin::AutocorrectionType::No);
    // Only the latest flag is stored, so what 0 and 1 did goes away with the old widget.
    _companion->setInputMode(1);
    // The new widget gets the stored flag (5) only.
    EXPECT_FALSE(widget()->isSecureTextEntry());
    EXPECT_EQ(widget()->getAutocorrectionType(), standin::AutocorrectionType::Default);
    EXPECT_EQ(widget()->getAutocapitalizationType(), AutocapitalizationType::None);
}

// The number is stored as given, even when it is unknown or negative, while the widget then shows
// the default key.
TEST_F(UIEditBoxImplIOSTest, ReturnTypeTable) {
    const std::pair<int, ReturnKeyType> cases[] = {
        {0, ReturnKeyType::Default}, {1, ReturnKeyType::Done},     {2, ReturnKeyType::Send},
        {3, ReturnKeyType::Search},  {4, ReturnKeyType::Go},       {5, ReturnKeyType::Next},
        {6, ReturnKeyType::Default}, {-3, ReturnKeyType::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        _companion->setReturnType(c.first);
        EXPECT_EQ(_native->getKeyboardReturnType(), c.first);
        EXPECT_EQ(widget()->getReturnKeyType(), c.second);
    }
    // A new widget gets the stored return type.
    _companion->setReturnType(4);
    _companion->setInputMode(3);
    EXPECT_EQ(widget()->getReturnKeyType(), ReturnKeyType::Go);
}

// Pairs of return type and reported action: 2 and 4 report 3, 5 reports 1, and the rest, including
// the unknown 17, report 0.
TEST_F(UIEditBoxImplIOSTest, EndActionTable) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 0}, {4, 3}, {5, 1}, {17, 0}};
    openSingleLine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        _companion->setReturnType(c.first);
        // Return closed the previous session, so each row opens a new one.
        _companion->openKeyboard();
        // Opening resets the action. Without that, the 3 from type 2 would still be there when
        // type 3 starts.
        EXPECT_EQ(_native->getEndAction(), 0);
        _surface->insertText("\n");
        EXPECT_EQ(_box.endActions.back(), c.second);
        EXPECT_EQ(_native->getEndAction(), c.second);
    }
}

// Values set on the multi-line view must survive its replacement by a single-line field, because
// the caller does not set them again.
TEST_F(UIEditBoxImplIOSTest, ModeZeroToTwoCarriesTextColourPlaceholderAndFont) {
    _companion->setText("12.5");
    _companion->setTextColor(Color4B(10, 20, 30, 255));
    _companion->setPlaceHolder("amount");
    _companion->setFont("Courier", 17.0f);
    std::weak_ptr<standin::Subview> before;
    _companion->setInputMode(2);
    auto* field = dynamic_cast<LKUISingleLineTextField*>(widget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "12.5");
    EXPECT_EQ(field->getTextColor(), Color4B(10, 20, 30, 255));
    EXPECT_EQ(field->getPlaceholder(), "amount");
    EXPECT_EQ(field->getFont(), (standin::NativeFont{"Courier", 17.0f}));
    EXPECT_EQ(field->getKeyboardType(), KeyboardType::DecimalPad);
    EXPECT_EQ(field->getContentVerticalAlignment(), standin::TextField::VerticalAlignment::Center);
    EXPECT_FALSE(field->hasBorder());
    // Without the delegate, edits in the new field would not reach the companion and so not the
    // client either.
    EXPECT_EQ(field->getDelegate(), _native);
}

// The text view shows its placeholder in a label of its own, which can take a font. The
// single-line field has no such label, so there the call must leave the font of the field's text
// alone.
TEST_F(UIEditBoxImplIOSTest, PlaceholderFontReachesOnlyTheTextViewsLabel) {
    _companion->setPlaceHolder("hint");
    _companion->setPlaceholderFont("Georgia", 11.0f);
    _companion->setPlaceholderTextColor(Color4B::RED);
    ASSERT_NE(widget()->getPlaceholderLabel(), nullptr);
    EXPECT_EQ(widget()->getPlaceholderLabel()->getFont(), (standin::NativeFont{"Georgia", 11.0f}));
    EXPECT_EQ(widget()->getPlaceholderLabel()->getTextColor(), Color4B::RED);

    _companion->setInputMode(6);
    // A copy taken before the call. The size of 30 differs from the one in use, so a leak into the
    // field would show.
    const std::optional<standin::NativeFont> font = widget()->getFont();
    _companion->setPlaceholderFont("Georgia", 30.0f);
    EXPECT_EQ(widget()->getPlaceholderLabel(), nullptr);
    EXPECT_EQ(widget()->getFont(), font);
    EXPECT_EQ(widget()->getPlaceholder(), "hint");
}

TEST_F(UIEditBoxImplIOSTest, PaddingIsFiveTimesScaleXOverContentScale) {
    // 800 pixels wide shown as 200 design points: 4 pixels per point;
    // content scale 2: padding 5 x 4 / 2 = 10 points.
    _view->setDesignResolutionSize(200, 150, ResolutionPolicy::EXACT_FIT);
    // The surface is 400 points at scale 2, or 800 pixels, over 200 design points: 4. The
    // rectangles below are worked out from this value, so a different one ends the test.
    ASSERT_FLOAT_EQ(_view->getScaleX(), 4.0f);
    const Rect bounds(0, 0, 200, 30);
    for (int mode : {0, 6}) {
        _companion->setInputMode(mode);
        // Padding of 10 is taken from both sides: the width is 200 - 20 = 180 and the height 30 -
        // 20 = 10.
        const Rect inset = widget()->textRectForBounds(bounds);
        EXPECT_TRUE(inset.equals(Rect(10, 10, 180, 10))) << mode;
        EXPECT_TRUE(widget()->editingRectForBounds(bounds).equals(inset));
    }
}

// Opening puts the widget into the surface view and gives it the focus; closing undoes both. No
// Return was pressed and no text typed, so the last entry has an empty text and action 0.
TEST_F(UIEditBoxImplIOSTest, OpenAddsTheWidgetAsFirstResponderAndCloseRemovesIt) {
    _companion->setVisible(true);
    _companion->openKeyboard();
    ASSERT_EQ(_surface->getSubviews().size(), 1u);
    EXPECT_EQ(_surface->getSubviews()[0].get(), widget());
    EXPECT_TRUE(widget()->isFirstResponder());
    EXPECT_FALSE(widget()->isHidden());
    EXPECT_TRUE(_companion->isEditState());
    _companion->closeKeyboard();
    EXPECT_TRUE(_surface->getSubviews().empty());
    EXPECT_FALSE(widget()->isFirstResponder());
    EXPECT_EQ(_box.journal, (std::vector<std::string>{"began", "refresh", "ended  0"}));
}

// A keyboard distance of 40 must raise the view, that is, lower its y, and a distance of 0 must
// bring it back exactly. How far it rises is left open here.
TEST_F(UIEditBoxImplIOSTest, KeyboardMovementReachesTheSurfaceView) {
    // Fixed so that the check on y does not depend on the orientation; the base TearDown resets
    // the profile.
    DeviceProfile::getInstance()->setOrientation(DeviceProfile::Orientation::Portrait);
    const Rect rest = _surface->getFrame();
    _companion->doAnimationWhenKeyboardMoveWithDuration(0.3f, 40.0f);
    EXPECT_LT(_surface->getFrame().origin.y, rest.origin.y);
    _companion->doAnimationWhenKeyboardMoveWithDuration(0.3f, 0.0f);
    EXPECT_TRUE(_surface->getFrame().equals(rest));
}

TEST_F(UIEditBoxImplIOSTest, BeginningWhileTheKeyboardIsShownRepostsItsShowOnTheNextTurn) {
    _surface->didMoveToWindow();
    standin::NotificationCenter* center = standin::NotificationCenter::getDefault();
    // Posted before the counter is registered, so that the count covers the repost alone.
    center->postNotificationName(standin::kUIKeyboardWillShowNotification);
    center->postNotificationName(standin::kUIKeyboardDidShowNotification);
    int shows = 0;
    // The address of the counter doubles as the observer's key. The callback refers to a local, so
    // it must be removed before the test returns.
    center->addObserver(&shows, standin::kUIKeyboardWillShowNotification,
                        [&shows](const standin::Notification&) { ++shows; });
    _companion->openKeyboard();
    // The repost is deferred, so nothing has arrived when openKeyboard returns; one turn of the
    // run loop delivers it once.
    EXPECT_EQ(shows, 0);
    standin::RunLoop::getMain()->runOnce();
    EXPECT_EQ(shows, 1);
    center->removeObserver(&shows);
}

TEST_F(UIEditBoxImplIOSTest, PlaceholderFadesOverAQuarterSecondOnTheRunLoopClock) {
    double now = 100.0;
    // The fade follows this variable instead of real time, so the test needs no sleeping. The base
    // TearDown takes the clock away again.
    standin::RunLoop::getMain()->setClock([&now] { return now; });
    _companion->setPlaceHolder("type here");
    auto* view = dynamic_cast<LKUIMultilineTextField*>(widget());
    ASSERT_NE(view, nullptr);
    standin::Label* label = view->getPlaceholderLabel();
    // The label stays transparent until the first drawRect, even though the text is empty and a
    // placeholder is set.
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);
    view->drawRect();
    EXPECT_FLOAT_EQ(label->getAlpha(), 1.0f);
    _companion->setText("x");
    EXPECT_FLOAT_EQ(label->getAlpha(), 1.0f);
    now += 0.125;
    // Half of the quarter second has passed: 0.125 / 0.25 leaves an alpha of 0.5.
    EXPECT_NEAR(label->getAlpha(), 0.5f, 1e-4);
    now += 0.125;
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);
    // Emptying the text starts the fade in the other direction, which takes the same quarter
    // second.
    _companion->setText("");
    now += 0.25;
    EXPECT_FLOAT_EQ(label->getAlpha(), 1.0f);
    view->layoutSubviews();
    EXPECT_TRUE(label->isAtBack());
}

TEST_F(UIEditBoxImplIOSTest, HostileTextIsReplacedNeverFatal) {
    // The first literal is split because a hex escape takes all hex digits that follow, so the b
    // would become part of it. The last one gives its length, as the constructor would otherwise
    // stop at the zero byte.
    const std::string cases[] = {
        std::string("a\xFF"
                    "b"),             // a byte that never starts UTF-8
        std::string("\xED\xA0\x80"),  // an encoded lone surrogate
        std::string("\xF0\x9F\x98"),  // a cut four-byte sequence
        std::string("\xC0\xAF"),      // an overlong slash
        std::string("x\0y", 3),
    };
    // Each byte that cannot be decoded becomes one U+FFFD, written EF BF BD: three for the
    // surrogate, three for the cut sequence, two for the overlong slash. The zero byte is valid
    // and stays.
    const std::string expected[] = {
        "a\xEF\xBF\xBD"
        "b",
        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
        "\xEF\xBF\xBD\xEF\xBF\xBD", std::string("x\0y", 3)};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        _companion->setText(cases[i]);
        EXPECT_EQ(_companion->text(), expected[i]) << i;
    }
    // A lone surrogate left in the widget's own UTF-16 text.
    widget()->setUTF16Text(std::u16string(u"a") + char16_t(0xD83D));
    // This text did not pass through setText, so the conversion from UTF-16 on the way out has to
    // replace the unpaired half itself.
    EXPECT_EQ(_companion->text(), "a\xEF\xBF\xBD");
}

// 1 << 20 is 1,048,576 units. Against a limit of 100 the paste is refused as a whole, leaving 0
// and not 100; the same paste then goes in once the limit is negative.
TEST_F(UIEditBoxImplIOSTest, AMebibytePasteIsRefusedOverTheMaximumAndKeptWithout) {
    const std::string paste(1 << 20, 'p');
    openSingleLine();
    _box.maxLength = 100;
    widget()->paste(paste);
    EXPECT_EQ(widget()->getLength(), 0u);
    _box.maxLength = -1;
    widget()->paste(paste);
    EXPECT_EQ(widget()->getLength(), paste.size());
    // The letter takes one byte in UTF-8 and one unit in UTF-16, so the two lengths can be
    // compared directly.
    EXPECT_EQ(_box.lastText.size(), paste.size());
}

TEST_F(UIEditBoxImplIOSTest, TenThousandModeSwitchesKeepOneWidgetAlive) {
    _companion->openKeyboard();
    // A weak pointer, so the test itself does not keep the first widget alive; it expires when the
    // last owner lets go.
    std::weak_ptr<standin::Subview> first = _surface->getSubviews().at(0);
    for (int i = 0; i < 10000; ++i) {
        // Modes 3 and 0 use different widget kinds, so each pass makes a replacement, starting
        // with the first: the companion begins with the multi-line view.
        _companion->setInputMode(i % 2 == 0 ? 3 : 0);
    }
    EXPECT_TRUE(first.expired());
    // Replacing resigns and removes the open widget; the new one waits for
    // the next openKeyboard.
    EXPECT_TRUE(_surface->getSubviews().empty());
    _companion->openKeyboard();
    // Exactly one child after all the switches, so no replaced widget was left behind in the view.
    EXPECT_EQ(_surface->getSubviews().size(), 1u);
}

// NaN and negative sizes are passed through to the widget without a check, and typing must go on
// working.
TEST_F(UIEditBoxImplIOSTest, OddFramesAreStoredAndNothingBreaks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    _companion->updateFrame(Rect(nan, -5.0f, -100.0f, nan));
    _companion->openKeyboard();
    _surface->insertText("ok");
    EXPECT_EQ(_companion->text(), "ok");
    // updateFrame moves the widget only; this getter still returns the rectangle given at
    // creation.
    EXPECT_TRUE(_native->getFrameRect().equals(Rect(10, 20, 200, 30)));
    EXPECT_TRUE(std::isnan(widget()->getFrame().origin.x));
}

// Releasing with the keyboard open must take the widget out of the surface view without sending
// the client an "ended" entry.
TEST_F(UIEditBoxImplIOSTest, ReleasingTheCompanionReportsNothingMore) {
    _companion->openKeyboard();
    _box.journal.clear();
    _companion.reset();
    EXPECT_TRUE(_box.journal.empty());
    EXPECT_TRUE(_surface->getSubviews().empty());
    // A deferred call still waiting in the run loop could reach the destroyed companion on a later
    // turn.
    EXPECT_EQ(standin::RunLoop::getMain()->getPendingPerformCount(), 0u);
}

}  // namespace
}  // namespace lark
