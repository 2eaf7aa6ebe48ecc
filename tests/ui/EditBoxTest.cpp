// The edit box over a text-widget companion double: the delegate's order,
// keyboard avoidance, end actions, the idle labels, and a box destroyed
// while its companion is still editing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/platform/IMEDispatcher.h"
#include "lark/platform/ios/EditBoxCompanion.h"
#include "lark/text/Label.h"
#include "lark/ui/EditBox.h"
#include "lark/ui/EditBoxImplIOS.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/ui/TextEntryTestSupport.h"

namespace lark {
namespace test {
namespace {

// Edits like the native widget: opening begins editing, typing commits the
// whole text, return and closing end it with the return type's action.
class CompanionDouble : public EditBoxCompanion {
public:
    // Neither pointer is owned. The client has to outlive this object, because the destructor may
    // still call it.
    CompanionDouble(EditBoxCompanionClient* client, std::vector<std::string>* journal)
        : _client(client), _journal(journal) {}
    // Destruction in the middle of editing reports an end, which is what lets a test see whether a
    // dying box passes it on. The flag is cleared before the call, so a closeKeyboard() made from
    // inside it does nothing.
    ~CompanionDouble() override {
        if (_editing) {
            _editing = false;
            _client->dispatchEditingEnded(_text, 0);
        }
    }

    void setInputMode(int) override {}
    void setInputFlag(int) override {}
    void setReturnType(int type) override { _returnType = type; }
    void setFont(const std::string& name, float size) override {
        // The size is cut to a whole number, so 12.0 is noted as "font Arial 12".
        _journal->push_back("font " + name + " " + std::to_string(static_cast<int>(size)));
    }
    void setTextColor(const Color4B&) override {}
    void setPlaceholderFont(const std::string&, float) override {}
    void setPlaceholderTextColor(const Color4B&) override {}
    void setPlaceHolder(const std::string&) override {}
    // Text set from the box's side is stored without a dispatch. Only type() reports a change.
    void setText(const std::string& text) override { _text = text; }
    void setTextHorizontalAlignment(int) override {}
    std::string text() const override { return _text; }
    void setVisible(bool) override {}
    std::string getDefaultFontName() const override { return "Helvetica"; }
    void updateFrame(const Rect&) override {}
    // There is no check for editing already under way, so a second call reports a second
    // beginning.
    void openKeyboard() override {
        _editing = true;
        _client->dispatchEditingBegan();
    }
    // Does nothing unless editing, so one editing session is not ended twice by closing. The
    // action is 0 whatever the return type.
    void closeKeyboard() override {
        if (_editing) {
            _editing = false;
            _client->dispatchEditingEnded(_text, 0);
        }
    }
    bool isEditState() const override { return _editing; }
    // Only the distance is noted, cut to a whole number, and nothing is really moved or timed.
    void doAnimationWhenKeyboardMoveWithDuration(float, float distance) override {
        _journal->push_back("move " + std::to_string(static_cast<int>(distance)));
    }

    // Appends, then reports the whole text and not just the addition: typing "h" and then "i"
    // reports "h" and "hi".
    void type(const std::string& text) {
        _text += text;
        _client->dispatchTextChanged(_text);
    }
    void pressReturn() {
        _editing = false;
        // Return type 5 ends with action 1, types 2 and 4 with action 3, and the rest, including
        // the initial 0, with action 0. The next-key test depends on the first of these.
        const int action = _returnType == 5 ? 1 : (_returnType == 2 || _returnType == 4) ? 3 : 0;
        _client->dispatchEditingEnded(_text, action);
    }
    // Changes the text without telling the client, so a box can learn of it only by asking text().
    void setRawText(const std::string& text) { _text = text; }

private:
    EditBoxCompanionClient* _client;
    std::vector<std::string>* _journal;
    std::string _text;
    bool _editing = false;
    int _returnType = 0;
};

// Writes to the same journal as the companion double, so the order between delegate calls and
// companion calls can be checked. It does not note which box called, so tests with two boxes must
// clear the journal between them.
class JournalDelegate : public ui::EditBoxDelegate {
public:
    explicit JournalDelegate(std::vector<std::string>* journal) : _journal(journal) {}
    void editBoxEditingDidBegin(ui::EditBox*) override { _journal->push_back("began"); }
    void editBoxEditingDidEnd(ui::EditBox*) override { _journal->push_back("did-end"); }
    void editBoxTextChanged(ui::EditBox*, const std::string& text) override {
        _journal->push_back("changed " + text);
    }
    void editBoxReturn(ui::EditBox*) override { _journal->push_back("return"); }
    void editBoxEditingDidEndByAction(ui::EditBox*, EndAction action) override {
        _journal->push_back("action " + std::to_string(static_cast<int>(action)));
    }

private:
    std::vector<std::string>* _journal;
};

class EditBoxTest : public TextEntryGLTest {
protected:
    void SetUp() override {
        TextEntryGLTest::SetUp();
        // When the base set-up was skipped or failed, the rest of the fixture cannot be relied on,
        // so no factory is installed.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        setEditBoxCompanionFactory([this](const Rect&, EditBoxCompanionClient* client) {
            auto companion = std::make_unique<CompanionDouble>(client, &journal);
            // The plain pointer is taken before ownership moves to the caller. It names the newest
            // companion and is valid only while that companion lives.
            last = companion.get();
            return std::unique_ptr<EditBoxCompanion>(std::move(companion));
        });
    }
    void TearDown() override {
        // The factory holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        setEditBoxCompanionFactory(nullptr);
        TextEntryGLTest::TearDown();
    }

    // Returns null after a non-fatal failure, which is why callers assert the result before using
    // it.
    ui::EditBox* box(float x, float y, float width = 200.0f, float height = 40.0f) {
        ui::EditBox* made = ui::EditBox::create(Size(width, height), fixturePath("ui/nine-cells.png"));
        if (made == nullptr) {
            ADD_FAILURE() << "no edit box";
            return nullptr;
        }
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(x, y));
        made->setDelegate(&delegate);
        scene->addChild(made);
        step();
        // Setting up the box may note fonts, so the journal is emptied here and each test starts
        // from its own actions.
        journal.clear();
        return made;
    }

    std::vector<std::string> journal;
    JournalDelegate delegate{&journal};
    CompanionDouble* last = nullptr;
};

// The tap opens the keyboard through the box itself. The ending then reaches the delegate as three
// calls in a fixed order: the action, the plain end and the return.
TEST_F(EditBoxTest, DelegateSeesBeganChangedThenTheThreeEnds) {
    ui::EditBox* input = box(100.0f, 100.0f);
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->getText(), "");
    began(150.0f, 120.0f);
    ended(150.0f, 120.0f);
    last->type("h");
    last->type("i");
    last->pressReturn();
    EXPECT_EQ(journal, (std::vector<std::string>{"began", "changed h", "changed hi", "action 0", "did-end",
                                                 "return"}));
    EXPECT_STREQ(input->getText(), "hi");
}

TEST_F(EditBoxTest, NextKeyEndsWithToNext) {
    ui::EditBox* input = box(100.0f, 100.0f);
    ASSERT_NE(input, nullptr);
    input->setReturnType(ui::EditBox::KeyboardReturnType::NEXT_KEY);
    input->openKeyboard();
    last->pressReturn();
    EXPECT_EQ(journal, (std::vector<std::string>{"began", "action 1", "did-end", "return"}));
}

TEST_F(EditBoxTest, KeyboardAvoidanceMovesByTheOverlapAndBack) {
    KeyboardNotificationInfo keyboard;
    // The keyboard covers the window from y = 0 to y = 300. A box at 305 needs no move. One at 270
    // is overlapped by 30 and moves by 34, which is 4 more than the overlap; 305 clears the
    // keyboard even with those 4 added.
    keyboard.end = Rect(0.0f, 0.0f, kTextEntryWindowWidth, 300.0f);
    keyboard.duration = 0.25f;

    ui::EditBox* above = box(100.0f, 305.0f);
    ASSERT_NE(above, nullptr);
    above->openKeyboard();
    journal.clear();
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(keyboard);
    EXPECT_EQ(journal, std::vector<std::string>{});
    // The first box is taken out so that it does not answer the next notification as well.
    above->removeFromParent();

    ui::EditBox* below = box(100.0f, 270.0f);
    ASSERT_NE(below, nullptr);
    below->openKeyboard();
    journal.clear();
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(keyboard);
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillHide(keyboard);
    EXPECT_EQ(journal, (std::vector<std::string>{"move 34", "move -34"}));
}

TEST_F(EditBoxTest, ObjectReplacementCharactersAreRemoved) {
    ui::EditBox* input = box(100.0f, 100.0f);
    ASSERT_NE(input, nullptr);
    // EF BF BC is the UTF-8 form of U+FFFC. The literal is split because the "c" of "ct" would
    // otherwise be read as another hex digit of the escape.
    last->setRawText(
        "di\xEF\xBF\xBC"
        "ct\xEF\xBF\xBC");
    EXPECT_STREQ(input->getText(), "dict");
}

TEST_F(EditBoxTest, PasswordLabelShowsOneDotPerCharacter) {
    ui::EditBox* input = box(100.0f, 100.0f);
    ASSERT_NE(input, nullptr);
    input->setInputFlag(ui::EditBox::InputFlag::PASSWORD_TEXT);
    // Three characters of two bytes each: six bytes must give three dots, so counting bytes would
    // fail.
    input->setText("\xC3\xA9\xC3\xA0\xC3\xBC");
    auto* impl = static_cast<ui::EditBoxImplIOS*>(input->getImpl());
    EXPECT_EQ(impl->getLabel()->getString(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
    EXPECT_TRUE(impl->getLabel()->isVisible());
    EXPECT_FALSE(impl->getPlaceholderLabel()->isVisible());
}

TEST_F(EditBoxTest, LabelFontIsTwoThirdsOfTheHeight) {
    ui::EditBox* input = box(100.0f, 100.0f, 200.0f, 60.0f);
    ASSERT_NE(input, nullptr);
    auto* impl = static_cast<ui::EditBoxImplIOS*>(input->getImpl());
    // 60 x 2 / 3 = 40, for the text and the placeholder alike.
    EXPECT_FLOAT_EQ(impl->getLabel()->getSystemFontSize(), 40.0f);
    EXPECT_FLOAT_EQ(impl->getPlaceholderLabel()->getSystemFontSize(), 40.0f);
}

TEST_F(EditBoxTest, NullFontNamesAreIgnored) {
    ui::EditBox* input = box(100.0f, 100.0f);
    ASSERT_NE(input, nullptr);
    input->setFont(nullptr, 12);
    input->setFontName(nullptr);
    input->setPlaceholderFont(nullptr, 12);
    input->setPlaceholderFontName(nullptr);
    // The double notes only setFont(), so for the two placeholder calls the test shows just that
    // null does no harm.
    EXPECT_EQ(journal, std::vector<std::string>{});
    input->setFont("fonts/Arial.ttf", 12);
    // The companion gets the bare font name, with the folder and the extension taken off.
    EXPECT_EQ(journal, std::vector<std::string>{"font Arial 12"});
}

TEST_F(EditBoxTest, UnloadableBackgroundMakesNoBox) {
    // Calls create() directly, since box() would count the null result as a failure.
    EXPECT_EQ(ui::EditBox::create(Size(100.0f, 40.0f), "no/such/background.png"), nullptr);
}

TEST_F(EditBoxTest, NoCallbackReachesABoxBeingDestroyed) {
    ui::EditBox* input = box(100.0f, 100.0f);
    ASSERT_NE(input, nullptr);
    input->openKeyboard();
    journal.clear();
    // This reference keeps the box and its companion alive past the removal from the scene, so
    // `last` can still be used.
    input->retain();
    input->removeFromParentAndCleanup(true);
    journal.clear();
    // Puts the companion back into editing, so that its destructor has an end to report while the
    // box is being destroyed.
    last->openKeyboard();
    journal.clear();
    input->release();
    EXPECT_EQ(journal, std::vector<std::string>{});
}

}  // namespace
}  // namespace test
}  // namespace lark
