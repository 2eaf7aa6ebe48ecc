// Notifications to scripts: dropped until command 5 names a function, then
// delivered on the main queue as one JSON string argument written by
// RapidJSON, whatever the values hold; the function is found by its
// property path and never evaluated; those raised on other threads keep
// their order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/RootViewController.h"
#include "app/ios/shell/ScriptNotifier.h"
#include "tests/app/shell/ShellFixture.h"

namespace lark {
namespace test {
namespace {

class NotificationTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ZODudovozi::setUIViewController(&_controller, &_target);
        startBridgeHost();
    }

    // What the script makes of each received text: JSON.parse'd code and vals.
    std::string parsedValues(int index) {
        return evalToString("JSON.parse(received[" + std::to_string(index) + "]).vals");
    }

    // Raises a notification of `code` per value and checks that the script
    // received each, in order, with its code and the value intact.
    void expectEachArrivesIntact(int code, const std::vector<std::string>& values) {
        ASSERT_EQ(ZODudovozi::jsCall(std::string("5#@$collect")), std::optional<std::string>(""));
        for (const std::string& value : values) {
            ZODudovozi::callback(code, value);
        }
        drainMain();
        ASSERT_EQ(evalToString("received.length"), std::to_string(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(evalToString("JSON.parse(received[" + std::to_string(i) + "]).code"),
                      std::to_string(code));
            EXPECT_EQ(parsedValues(static_cast<int>(i)), values[i]);
        }
    }

    IOSSDKFuncs _target;
    RootViewController _controller{960, 640};
};

TEST_F(NotificationTest, DroppedUntilCommandFiveNamesAFunction) {
    ZODudovozi::callback(141);
    EXPECT_EQ(pelu::MainDispatchQueue::main().pendingCount(), 0u);
    EXPECT_EQ(evalToString("jsCall('5#@$collect')"), "");
    ZODudovozi::callback(141);
    EXPECT_EQ(evalToString("received.length"), "0");
    drainMain();
    EXPECT_EQ(received(), std::vector<std::string>{"{\"code\":\"141\",\"vals\":\"\"}"});
}

TEST_F(NotificationTest, AnyValuesArriveIntactAsOneJsonString) {
    std::string everyByte;
    for (int c = 1; c < 128; ++c) {
        everyByte += static_cast<char>(c);
    }
    const std::vector<std::string> values = {
        "say \"hi\"",      "back\\\"); globalThis.hacked = 1; (\"",
        "line\nbreak\r\n", "sep\xE2\x80\xA8para\xE2\x80\xA9",
        everyByte,         "中文 é 😀",
    };
    expectEachArrivesIntact(213, values);
    EXPECT_EQ(evalToString("typeof hacked"), "undefined");
}

// Long values are scanned for bytes to escape many at a time: one such byte
// anywhere in them, at the start, inside or at the end of a block, is
// found; bytes of other characters (0x80 and above, 0x1f's neighbour 0x20)
// are not mistaken for one.
TEST_F(NotificationTest, AByteToEscapeIsFoundAnywhereInALongValue) {
    std::vector<std::string> values;
    for (const char special : {'"', '\\', '\n', '\x01', '\x1f'}) {
        for (std::size_t at : {0, 7, 8, 15, 16, 17, 31, 39}) {
            std::string value(40, 'a');
            value[at] = special;
            values.push_back(value);
        }
    }
    std::string wide;
    for (int i = 0; i < 20; ++i) {
        wide += "\xC3\xA9 ";
    }
    values.push_back(wide);
    expectEachArrivesIntact(171, values);
}

TEST_F(NotificationTest, BytesThatAreNotUtf8ArriveAsNull) {
    ZODudovozi::jsCall(std::string("5#@$collect"));
    std::string high;
    for (int c = 128; c < 256; ++c) {
        high += static_cast<char>(c);
    }
    ZODudovozi::callback(171, high);
    ZODudovozi::callback(171, "ok\xC0\xAF");
    drainMain();
    EXPECT_EQ(parsedValues(0), "(null)");
    EXPECT_EQ(parsedValues(1), "(null)");
}

TEST_F(NotificationTest, TheNameIsAPropertyPathNeverEvaluated) {
    ASSERT_TRUE(
        eval("var game = { seen: [], native: { on: function (json) { game.seen.push(this === game.native); } "
             "} };"));
    ZODudovozi::jsCall(std::string("5#@$game.native.on"));
    ZODudovozi::callback(101);
    drainMain();
    EXPECT_EQ(evalToString("game.seen.join()"), "true");

    for (const char* name : {"collect(1);globalThis.ran=1;collect", "game..on", "game.native.missing",
                             "nothing", "game.seen.length"}) {
        ZODudovozi::jsCall(std::string("5#@$") + name);
        ZODudovozi::callback(101);
        drainMain();
    }
    EXPECT_EQ(evalToString("typeof ran"), "undefined");
    EXPECT_EQ(evalToString("received.length"), "0");
}

TEST_F(NotificationTest, ALaterCommandFiveRedirectsWhatIsNotYetDelivered) {
    ASSERT_TRUE(eval("var other = []; function second(json) { other.push(json); }"));
    ZODudovozi::jsCall(std::string("5#@$collect"));
    ZODudovozi::callback(101);
    ZODudovozi::jsCall(std::string("5#@$second"));
    // Command 5 without a name leaves the name as it was.
    ZODudovozi::jsCall(std::string("5"));
    drainMain();
    EXPECT_EQ(evalToString("received.length"), "0");
    EXPECT_EQ(evalToString("other.length"), "1");
}

TEST_F(NotificationTest, RaisedDuringACommandArrivesAfterItsReply) {
    ZODudovozi::jsCall(std::string("5#@$collect"));
    EXPECT_EQ(evalToString("(function () { var r = jsCall('54'); return r + ':' + received.length; })()"),
              ":0");
    drainMain();
    EXPECT_EQ(received(),
              std::vector<std::string>{"{\"code\":\"171\",\"vals\":\"1,upload voice error params.\"}"});
}

TEST_F(NotificationTest, OtherThreadsKeepTheirOrderAndArriveOnTheMainThread) {
    ZODudovozi::jsCall(std::string("5#@$collect"));
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                ZODudovozi::callback(1000 + t, std::to_string(i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    drainMain();
    ASSERT_EQ(evalToString("received.length"), std::to_string(kThreads * kEach));
    // Within each thread, in the order raised.
    EXPECT_EQ(evalToString("(function () { var next = {}; for (var i = 0; i < received.length; ++i) {"
                           "  var n = JSON.parse(received[i]); var c = n.code;"
                           "  if ((next[c] || 0) != Number(n.vals)) return 'out of order ' + c;"
                           "  next[c] = Number(n.vals) + 1; } return 'ordered'; })()"),
              "ordered");
}

// Notifications raised in a burst share one queued block, yet each still
// runs where a block of its own would have: after the blocks queued before
// it, before those queued after it, and after a delayed block that came due
// in between.
TEST_F(NotificationTest, NotificationsKeepTheirPlaceAmongOtherMainQueueBlocks) {
    ZODudovozi::jsCall(std::string("5#@$collect"));
    pelu::MainDispatchQueue& queue = pelu::MainDispatchQueue::main();
    const auto mark = [this](const char* text) {
        return [this, text] { eval(std::string("received.push('") + text + "')"); };
    };
    queue.after(std::chrono::milliseconds(5), mark("late"));
    queue.after(std::chrono::milliseconds(20), mark("later"));
    ZODudovozi::callback(1, "a");
    ZODudovozi::callback(2, "b");
    queue.async(mark("block"));
    ZODudovozi::callback(3, "c");
    advance(std::chrono::milliseconds(10));
    // "late" has come due: what is raised now runs after it.
    ZODudovozi::callback(4, "d");
    ZODudovozi::callback(5, "e");
    drainMain();
    advance(std::chrono::milliseconds(20));
    ZODudovozi::callback(6, "f");
    drainMain();
    std::vector<std::string> order;
    for (const std::string& text : received()) {
        order.push_back(text.front() == '{' ? evalToString("JSON.parse('" + text + "').vals") : text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "block", "c", "late", "d", "e", "later", "f"}));
}

// Raised on other threads while the main thread drains: none is left
// behind in a batch that already ran, and each thread's order holds.
TEST_F(NotificationTest, RaisedWhileTheMainThreadDrainsNoneIsLeftBehind) {
    ASSERT_TRUE(
        eval("var next = {}, wrong = 0, count = 0; function tally(json) { var n = JSON.parse(json);"
             " if ((next[n.code] || 0) != Number(n.vals)) ++wrong; next[n.code] = Number(n.vals) + 1;"
             " ++count; }"));
    ZODudovozi::jsCall(std::string("5#@$tally"));
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &running] {
            for (int i = 0; i < kEach; ++i) {
                ZODudovozi::callback(2000 + t, std::to_string(i));
            }
            --running;
        });
    }
    while (running > 0) {
        drainMain();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    drainMain();
    EXPECT_EQ(evalToString("count"), std::to_string(kThreads * kEach));
    EXPECT_EQ(evalToString("wrong"), "0");
    EXPECT_EQ(pelu::MainDispatchQueue::main().pendingCount(), 0u);
}

// A notification raised while a burst is being delivered (by the script
// function itself) waits for the next drain, as a block queued then would.
TEST_F(NotificationTest, RaisedWhileABurstIsDeliveredArrivesAtTheNextDrain) {
    ASSERT_TRUE(
        eval("var echoed = 0; function echo(json) { received.push(json);"
             " if (echoed++ === 0) jsCall('54'); }"));
    ZODudovozi::jsCall(std::string("5#@$echo"));
    ZODudovozi::callback(1, "a");
    ZODudovozi::callback(2, "b");
    drainMain();
    EXPECT_EQ(evalToString("received.length"), "2");
    drainMain();
    EXPECT_EQ(evalToString("received.length"), "3");
    EXPECT_EQ(evalToString("JSON.parse(received[2]).code"), "171");
}

// A notification written where it was raised is handed to one script
// string: plain ASCII (taken over as it is), other UTF-8 and text to escape
// alike; a copy keeps its own text.
TEST_F(NotificationTest, AWrittenNotificationIsHandedOverOnceAndCopiesKeepTheirOwn) {
    ZODudovozi::jsCall(std::string("5#@$collect"));
    const std::vector<std::string> values = {"", "plain 0,ok", std::string(3000, 'x'), "\xC3\xA9t\xC3\xA9",
                                             "a\"b\n"};
    std::vector<std::string> expected;
    for (const std::string& value : values) {
        SCOPED_TRACE(value.substr(0, 16));
        pelu::NotificationJson json(171, value);
        pelu::NotificationJson copy(json);
        EXPECT_EQ(json.text(), pelu::ScriptNotifier::jsonText(171, value));
        EXPECT_EQ(copy.text(), json.text());
        EXPECT_EQ(json.size(), json.text().size());
        EXPECT_TRUE(pelu::ScriptNotifier::deliverJson("collect", json));
        EXPECT_EQ(json.text(), "");
        EXPECT_TRUE(pelu::ScriptNotifier::deliverJson("collect", copy));
        expected.insert(expected.end(), 2, pelu::ScriptNotifier::jsonText(171, value));
    }
    EXPECT_EQ(received(), expected);
}

TEST_F(NotificationTest, JsonIsWrittenByRapidJson) {
    EXPECT_EQ(pelu::ScriptNotifier::jsonText(-7, "a\"b\\c\n\x01"),
              "{\"code\":\"-7\",\"vals\":\"a\\\"b\\\\c\\n\\u0001\"}");
    // Values with nothing to escape, around the eight-byte steps.
    for (const char* clean :
         {"", "a", "1234567", "12345678", "123456789", "é 中 😀 \x7f", "long run of text"}) {
        EXPECT_EQ(pelu::ScriptNotifier::jsonText(141, clean),
                  std::string("{\"code\":\"141\",\"vals\":\"") + clean + "\"}");
    }
    const std::vector<std::pair<std::string, std::string>> dirty = {{"1234567\"", "1234567\\\""},
                                                                    {"12345678\\", "12345678\\\\"},
                                                                    {"\x1f"
                                                                     "2345678",
                                                                     "\\u001F2345678"},
                                                                    {"123456789\t", "123456789\\t"}};
    for (const auto& entry : dirty) {
        EXPECT_EQ(pelu::ScriptNotifier::jsonText(1, entry.first),
                  "{\"code\":\"1\",\"vals\":\"" + entry.second + "\"}");
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
