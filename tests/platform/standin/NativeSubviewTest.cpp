// Native views over a stand-in surface: shared subviews moving between
// superviews, and the text field and text view on their own (responder
// rules, the delegate's say, Return, deleting a surrogate pair, the text
// view's change notification).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/platform/standin/NotificationCenter.h"
#include "lark/platform/standin/Surface.h"
#include "lark/platform/standin/TextField.h"
#include "lark/platform/standin/TextView.h"

namespace lark {
namespace {

class PlainSurface : public standin::Surface {
public:
    PlainSurface() : Surface(Rect(0, 0, 100, 100)) {}
};

// Records the order in which a text input consults it. Entries ending in a question mark are
// questions it answers; "changed" is a plain notice. A change is logged as location, length and
// replacement size in UTF-16 units, so "change? 1,2+0" deletes two units from position 1.
class JournalTextDelegate : public standin::TextInputDelegate {
public:
    bool textInputShouldBeginEditing(standin::TextInputView&) override {
        journal.push_back("begin?");
        return allowBegin;
    }
    bool textInputShouldEndEditing(standin::TextInputView&) override {
        journal.push_back("end?");
        return allowEnd;
    }
    bool textInputShouldReturn(standin::TextInputView&) override {
        journal.push_back("return?");
        return false;
    }
    bool textInputShouldChange(standin::TextInputView&, std::size_t location, std::size_t length,
                               const std::u16string& replacement) override {
        journal.push_back("change? " + std::to_string(location) + "," + std::to_string(length) + "+" +
                          std::to_string(replacement.size()));
        return true;
    }
    void textInputDidChange(standin::TextInputView&) override { journal.push_back("changed"); }

    bool allowBegin = true;
    bool allowEnd = true;
    std::vector<std::string> journal;
};

TEST(NativeSubviewTest, ASharedViewMovesBetweenSuperviewsAndOutlivesThem) {
    auto field = std::make_shared<standin::TextField>();
    {
        PlainSurface first;
        PlainSurface second;
        first.addSubview(field);
        EXPECT_EQ(field->getSuperview(), &first);
        // Adding to a second surface must also take the field out of the first, so that it is not
        // listed under two superviews.
        second.addSubview(field);
        EXPECT_TRUE(first.getSubviews().empty());
        EXPECT_EQ(second.getSubviews().size(), 1u);
        EXPECT_EQ(field->getSuperview(), &second);
        // Adding again keeps one entry.
        second.addSubview(field);
        EXPECT_EQ(second.getSubviews().size(), 1u);
        // Adding null must be harmless; the checks below still have to hold afterwards.
        second.addSubview(nullptr);
    }
    // Both surfaces are gone here. The field's pointer to its superview must have been cleared, or
    // it would dangle, and the surfaces' shared references released, leaving the test's own as the
    // last one.
    EXPECT_EQ(field->getSuperview(), nullptr);
    EXPECT_EQ(field.use_count(), 1);
}

TEST(NativeSubviewTest, FirstResponderNeedsASuperviewAndTheDelegatesConsent) {
    PlainSurface surface;
    auto field = std::make_shared<standin::TextField>();
    JournalTextDelegate delegate;
    field->setDelegate(&delegate);
    // Without a superview the field refuses before asking the delegate. That is why the journal at
    // the end holds two "begin?" entries for three attempts.
    EXPECT_FALSE(field->becomeFirstResponder());
    surface.addSubview(field);
    delegate.allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    delegate.allowBegin = true;
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(surface.getFirstResponderSubview(), field.get());
    delegate.allowEnd = false;
    // A delegate that refuses leaves the field as first responder, so a later attempt has to ask
    // again and gives the second "end?".
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    delegate.allowEnd = true;
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(surface.getFirstResponderSubview(), nullptr);
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"begin?", "begin?", "end?", "end?"}));
}

TEST(NativeSubviewTest, AFieldAsksOnReturnAndDeletesAWholeSurrogatePair) {
    PlainSurface surface;
    auto field = std::make_shared<standin::TextField>();
    JournalTextDelegate delegate;
    field->setDelegate(&delegate);
    int editingChanged = 0;
    field->setEditingChangedHandler([&editingChanged](standin::TextField&) { ++editingChanged; });
    surface.addSubview(field);
    field->becomeFirstResponder();
    // The four escaped bytes are one character in UTF-8 but two units in UTF-16, so with the "a"
    // the delegate is told of a replacement of size 3.
    field->insertText("a\xF0\x9F\x98\x80");
    field->insertText("\n");
    field->deleteBackward();
    EXPECT_EQ(field->getText(), "a");
    // The insertion and the deletion count. The line break was turned into the delegate's return
    // question and changed no text.
    EXPECT_EQ(editingChanged, 2);
    EXPECT_EQ(delegate.journal,
              (std::vector<std::string>{"begin?", "change? 0,0+3", "return?", "change? 1,2+0"}));
    // Typing reaches only a first responder.
    field->resignFirstResponder();
    field->insertText("x");
    EXPECT_EQ(field->getText(), "a");
}

TEST(NativeSubviewTest, ATextViewTakesLineBreaksAndPostsItsChanges) {
    PlainSurface surface;
    auto view = std::make_shared<standin::TextView>();
    JournalTextDelegate delegate;
    view->setDelegate(&delegate);
    surface.addSubview(view);
    view->becomeFirstResponder();
    int posted = 0;
    // The address of `posted` serves as the observer's identity. The handler captures locals by
    // reference and the default centre outlives this test, so the observer is removed before they
    // go out of scope.
    standin::NotificationCenter::getDefault()->addObserver(
        &posted, standin::kUITextViewTextDidChangeNotification,
        [&posted, &view](const standin::Notification& note) {
            EXPECT_EQ(note.object, view.get());
            ++posted;
        });
    view->insertText("a");
    view->insertText("\n");
    standin::NotificationCenter::getDefault()->removeObserver(&posted);
    EXPECT_EQ(view->getText(), "a\n");
    // Unlike the field, the text view treats the line break as ordinary text, so both insertions
    // post.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(view->getPlaceholder(), "");
    EXPECT_EQ(view->getPlaceholderLabel(), nullptr);
    EXPECT_EQ(delegate.journal.back(), "changed");
}

}  // namespace
}  // namespace lark
