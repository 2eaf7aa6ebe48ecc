// The input overlay: attached at launch preparation, raised above the
// keyboard (or left at rest under an emoji keyboard), reporting 211 before
// each change, 213 on OK (twice, with the keyboard's own) and 216 then 213
// on Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/RootViewController.h"
#include "tests/app/shell/ShellFixture.h"

namespace lark {
namespace test {
namespace {

// A test sends command text through ZODudovozi::jsCall, a number and its fields joined by "#@$",
// runs the main queue with settle, acts on the overlay's own views, settles again and compares
// what the script function collect received.
class OverlayTest : public ShellTest {
protected:
    // Command 5 comes last because it names collect, which startBridgeHost defines together with
    // the received array that collect fills.
    void SetUp() override {
        ShellTest::SetUp();
        ZODudovozi::setUIViewController(&_controller, &_target);
        _target.doBeforeInit();
        startBridgeHost();
        ZODudovozi::jsCall(std::string("5#@$collect"));
    }

    // The keyboard's notifications and what they report, until all is said.
    void settle() {
        // The condition does the work. One round may queue more for the next, so the loop ends
        // when a drain reports zero, and the limit of 10 keeps work that requeues itself from
        // hanging the test.
        for (int i = 0; i < 10 && drainMain() > 0; ++i) {
        }
    }

    pelu::ZRKeyBoard2& overlay() { return pelu::ZRKeyBoard2::ZRInstance(); }

    // The values are not escaped, so they must hold no quotation marks: 211 and hi give
    // {"code":"211","vals":"hi"}.
    static std::string notification(int code, const std::string& values) {
        return "{\"code\":\"" + std::to_string(code) + "\",\"vals\":\"" + values + "\"}";
    }

    // ZODudovozi is given the addresses of both members, so TearDown resets it while they still
    // exist.
    IOSSDKFuncs _target;
    RootViewController _controller{1024, 768};
};

TEST_F(OverlayTest, AttachedHiddenAtRest) {
    EXPECT_TRUE(overlay().viewToolbar().state.hidden);
    EXPECT_TRUE(overlay().btnBg().state.hidden);
    // At rest the toolbar's top is at 768 - 150 = 618, and the field is 1024 - 150 = 874 wide.
    EXPECT_EQ(overlay().viewToolbar().state.frame.origin.y, 768 - 150);
    EXPECT_EQ(overlay().textField().state.frame.size.width, 1024 - 150);
    EXPECT_EQ(overlay().textField().tag, 110);
    EXPECT_EQ(overlay().btnDone().title, "确定");
    EXPECT_EQ(overlay().btnCancel().title, "取消");
    EXPECT_EQ(overlay().viewToolbar().items, (std::vector<std::string>{"textField", "done", "cancel"}));
}

TEST_F(OverlayTest, ShownAboveTheKeyboardAndTypedInto) {
    pelu::SystemKeyboard::setHeight(300);
    ZODudovozi::jsCall(std::string("1000#@$hi"));
    settle();
    EXPECT_TRUE(overlay().textField().isFirstResponder());
    EXPECT_FALSE(overlay().viewToolbar().state.hidden);
    EXPECT_FALSE(overlay().btnBg().state.hidden);
    EXPECT_EQ(overlay().keyboardy(), 300);
    // With the keyboard up the top moves to 768 - 300 - 48 = 420.
    EXPECT_EQ(overlay().viewToolbar().state.frame.origin.y, 768 - 300 - 48);
    overlay().textField().insertText("a");
    overlay().textField().insertText("中");
    overlay().textField().deleteBackward();
    EXPECT_EQ(overlay().textField().text(), "hia");
    settle();
    // Each 211 carries the text before its change: hi before a, hia before 中, hia中 before the
    // deletion. The final hia is therefore in the field but in no report.
    EXPECT_EQ(received(), (std::vector<std::string>{notification(211, "hi"), notification(211, "hia"),
                                                    notification(211, "hia中")}));
}

TEST_F(OverlayTest, EmojiKeyboardLeavesTheToolbarAtRest) {
    pelu::SystemKeyboard::setPrimaryLanguage("emoji");
    ZODudovozi::jsCall(std::string("1000#@$x"));
    settle();
    EXPECT_FALSE(overlay().viewToolbar().state.hidden);
    EXPECT_EQ(overlay().viewToolbar().state.frame.origin.y, 768 - 150);
}

TEST_F(OverlayTest, OkReportsTwiceAndEmptiesTheField) {
    ZODudovozi::jsCall(std::string("1000#@$done text"));
    settle();
    overlay().btnDone().tap();
    // The field is checked before the queue runs: tapping OK empties it and gives up the focus at
    // once, while the reports are read after settle.
    EXPECT_EQ(overlay().textField().text(), "");
    EXPECT_FALSE(overlay().textField().isFirstResponder());
    settle();
    EXPECT_EQ(received(), (std::vector<std::string>{notification(213, "done text"), notification(213, "")}));
    EXPECT_TRUE(overlay().viewToolbar().state.hidden);
    EXPECT_EQ(overlay().keyboardy(), 0);
    EXPECT_EQ(overlay().viewToolbar().state.frame.origin.y, 768 - 150);
}

TEST_F(OverlayTest, CancelReportsThenTheKeyboardReportsTheKeptText) {
    ZODudovozi::jsCall(std::string("1000#@$kept"));
    settle();
    overlay().btnCancel().tap();
    settle();
    // Unlike OK, Cancel leaves the field filled, so the keyboard's 213 carries kept instead of an
    // empty text.
    EXPECT_EQ(received(), (std::vector<std::string>{notification(216, ""), notification(213, "kept")}));
    EXPECT_EQ(overlay().textField().text(), "kept");
}

TEST_F(OverlayTest, ReturnAndLineFeedFinishLikeOk) {
    ZODudovozi::jsCall(std::string("1000#@$a"));
    settle();
    overlay().textField().insertText("\n");
    settle();
    EXPECT_EQ(overlay().textField().text(), "");
    ZODudovozi::jsCall(std::string("1000#@$b"));
    settle();
    overlay().textField().pressReturn();
    settle();
    // The line feed is typed input, so a 211 with a precedes its two 213 reports. pressReturn
    // changes no text first, so b has no 211.
    EXPECT_EQ(received(),
              (std::vector<std::string>{notification(211, "a"), notification(213, "a"), notification(213, ""),
                                        notification(213, "b"), notification(213, "")}));
}

TEST_F(OverlayTest, TouchOutsideAndCloseKeyboardEndInput) {
    ZODudovozi::jsCall(std::string("1000#@$bg"));
    settle();
    overlay().btnBg().tap();
    settle();
    ZODudovozi::jsCall(std::string("1000#@$closed"));
    settle();
    ZODudovozi::jsCall(std::string("76"));
    settle();
    // A tap on the background reports twice, as OK does, but command 76 reports once, with the
    // text still in place.
    EXPECT_EQ(received(), (std::vector<std::string>{notification(213, "bg"), notification(213, ""),
                                                    notification(213, "closed")}));
    // Without an initial text nothing is shown.
    ZODudovozi::jsCall(std::string("1000"));
    settle();
    EXPECT_FALSE(overlay().textField().isFirstResponder());
}

}  // namespace
}  // namespace test
}  // namespace lark
