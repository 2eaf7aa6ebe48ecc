/*
 * Drives the shared IME dispatcher through delegates that write their callbacks to a journal, so a
 * test can compare the exact order of calls. Constructing a delegate is enough to register it for
 * keyboard notifications, while text and deletions go only to the one that is attached. The
 * dispatcher outlives each test, so a test that attaches a delegate must end with none attached,
 * by detaching it or destroying it. Otherwise the next test would begin with a delegate to detach
 * and its expected journal would not match.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lark/platform/IMEDispatcher.h"

namespace lark {
namespace {

// A delegate that notes every call it receives in a journal shared by all
// the delegates of a test, and agrees or refuses as told.
class Field : public IMEDelegate {
public:
    Field(std::string name, std::vector<std::string>* journal) : _name(std::move(name)), _journal(journal) {}

    // The question is noted before the answer is given, so a refusal leaves an entry too.
    bool canAttachWithIME() override {
        note("canAttach");
        return canAttach;
    }
    void didAttachWithIME() override { note("didAttach"); }
    bool canDetachWithIME() override {
        note("canDetach");
        return canDetach;
    }
    void didDetachWithIME() override { note("didDetach"); }
    // Copies exactly length characters, so "abc" with length 2 is noted as "insert ab".
    void insertText(const char* text, std::size_t length) override {
        note("insert " + std::string(text, length));
    }
    void deleteBackward() override { note("delete"); }
    // Leaves no journal entry, so a test can ask who is attached without upsetting the calls it
    // compares.
    std::string getContentText() override { return "content of " + _name; }
    void keyboardWillShow(KeyboardNotificationInfo& /*info*/) override { note("willShow"); }
    void keyboardDidShow(KeyboardNotificationInfo& /*info*/) override { note("didShow"); }
    void keyboardWillHide(KeyboardNotificationInfo& /*info*/) override { note("willHide"); }
    void keyboardDidHide(KeyboardNotificationInfo& info) override {
        note("didHide");
        // Calling an empty std::function throws, and most tests leave this one unset.
        if (onDidHide) {
            onDidHide(info);
        }
    }

    bool canAttach = true;
    bool canDetach = true;
    std::function<void(KeyboardNotificationInfo&)> onDidHide;

private:
    void note(const std::string& what) { _journal->push_back(_name + " " + what); }

    std::string _name;
    // Not owned. Tests declare the journal before the fields, so it is destroyed after them.
    std::vector<std::string>* _journal;
};

IMEDispatcher* dispatcher() {
    return IMEDispatcher::sharedDispatcher();
}

TEST(IMEDispatcherTest, AttachingAsksBothSidesAndTellsThem) {
    std::vector<std::string> journal;
    Field a("a", &journal);
    Field b("b", &journal);

    EXPECT_TRUE(a.attachWithIME());
    EXPECT_TRUE(b.attachWithIME());
    // Both sides must agree before either is told: a is asked to leave, b is asked to join, and
    // only then does a hear didDetach and b didAttach.
    EXPECT_EQ(journal, (std::vector<std::string>{"a canAttach", "a didAttach", "a canDetach", "b canAttach",
                                                 "a didDetach", "b didAttach"}));
    journal.clear();
    EXPECT_TRUE(b.detachWithIME());
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_EQ(dispatcher()->getContentText(), "");
    EXPECT_EQ(journal, (std::vector<std::string>{"b canDetach", "b didDetach"}));
}

TEST(IMEDispatcherTest, AFirstDelegateThatRefusesToDetachStaysAttached) {
    std::vector<std::string> journal;
    Field first("first", &journal);
    Field second("second", &journal);
    ASSERT_TRUE(first.attachWithIME());
    first.canDetach = false;

    EXPECT_FALSE(second.attachWithIME());
    // Inserting text shows who really holds the attachment, beyond what the return value says.
    dispatcher()->dispatchInsertText("x", 1);
    EXPECT_EQ(journal.back(), "first insert x");

    // Refused by the newcomer: the first stays too.
    first.canDetach = true;
    second.canAttach = false;
    EXPECT_FALSE(second.attachWithIME());
    EXPECT_EQ(dispatcher()->getContentText(), "content of first");
    EXPECT_TRUE(first.detachWithIME());
}

TEST(IMEDispatcherTest, AttachingTheAttachedDelegateAsksNothing) {
    std::vector<std::string> journal;
    Field field("f", &journal);
    ASSERT_TRUE(field.attachWithIME());
    journal.clear();
    // A refusal set here would turn the result false if the dispatcher asked again, so true proves
    // that it did not ask.
    field.canAttach = false;
    EXPECT_TRUE(field.attachWithIME());
    EXPECT_TRUE(journal.empty());
    field.canDetach = true;
    EXPECT_TRUE(field.detachWithIME());
}

TEST(IMEDispatcherTest, ADelegateRefusesByDefault) {
    // Overrides nothing, so the answers come from the base class.
    class Plain : public IMEDelegate {};
    Plain plain;
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_EQ(plain.getContentText(), "");
    EXPECT_FALSE(dispatcher()->attachDelegateWithIME(nullptr));
}

TEST(IMEDispatcherTest, OnlyUsefulTextReachesTheAttachedDelegate) {
    std::vector<std::string> journal;
    Field idle("idle", &journal);
    Field field("f", &journal);
    dispatcher()->dispatchInsertText("lost", 4);
    dispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(dispatcher()->getContentText(), "");
    ASSERT_TRUE(field.attachWithIME());
    journal.clear();

    // Zero length and null text are both dropped; the third call passes on two of its three
    // characters.
    dispatcher()->dispatchInsertText("abc", 0);
    dispatcher()->dispatchInsertText(nullptr, 3);
    dispatcher()->dispatchInsertText("abc", 2);
    dispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(journal, (std::vector<std::string>{"f insert ab", "f delete"}));
    EXPECT_TRUE(field.detachWithIME());
}

TEST(IMEDispatcherTest, DestroyingTheAttachedDelegateDetachesSilently) {
    std::vector<std::string> journal;
    Field other("other", &journal);
    auto field = std::make_unique<Field>("f", &journal);
    ASSERT_TRUE(field->attachWithIME());
    journal.clear();

    field.reset();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(dispatcher()->getContentText(), "");
    // Would reach a destroyed object if the dispatcher still kept its pointer.
    dispatcher()->dispatchInsertText("x", 1);
    EXPECT_TRUE(journal.empty());
    // Nothing attached: the next one attaches without a detach.
    EXPECT_TRUE(other.attachWithIME());
    EXPECT_EQ(journal, (std::vector<std::string>{"other canAttach", "other didAttach"}));
    EXPECT_TRUE(other.detachWithIME());
}

TEST(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
    std::vector<std::string> journal;
    Field oldest("oldest", &journal);
    Field middle("middle", &journal);
    Field newest("newest", &journal);
    // Registering again keeps the place.
    dispatcher()->addDelegate(&oldest);
    KeyboardNotificationInfo info;

    // Nobody is attached here. A second registration that moved oldest would put it first, and one
    // that duplicated it would note it twice.
    dispatcher()->dispatchKeyboardWillShow(info);
    dispatcher()->dispatchKeyboardDidShow(info);
    EXPECT_EQ(journal, (std::vector<std::string>{"newest willShow", "middle willShow", "oldest willShow",
                                                 "newest didShow", "middle didShow", "oldest didShow"}));
}

TEST(IMEDispatcherTest, ADelegateMayDestroyAnotherWhileBeingTold) {
    std::vector<std::string> journal;
    auto victim = std::make_unique<Field>("victim", &journal);
    // Built after the victim, so it is told first and the victim is gone before its own turn
    // comes.
    Field killer("killer", &journal);
    killer.onDidHide = [&victim](KeyboardNotificationInfo&) { victim.reset(); };
    KeyboardNotificationInfo info;

    // This round shows that the victim is registered and gets told, so its missing didHide can
    // only come from its destruction.
    dispatcher()->dispatchKeyboardWillHide(info);
    dispatcher()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(journal, (std::vector<std::string>{"killer willHide", "victim willHide", "killer didHide"}));
}

}  // namespace
}  // namespace lark
