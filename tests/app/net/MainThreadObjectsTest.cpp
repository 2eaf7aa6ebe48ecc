// Every engine object of a connection (messages in and out, the managers,
// the worker's companion) is made and destroyed on the main thread: a script
// host unbinds script objects when their native object dies, and only the
// main thread may do that. A JavaScript engine stand-in notes the thread of
// every destruction it is told of.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "app/net/MessageIn.h"
#include "app/net/MessageManager.h"
#include "app/net/MessageOut.h"
#include "app/net/SocketManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "tests/app/net/NetTestSupport.h"

namespace {

using lark::zarel::SocketManager;

class ThreadNotingEngine : public lark::ScriptEngineProtocol {
public:
    lark::ScriptType scriptType() override { return lark::kScriptTypeJavascript; }
    int sendScriptEvent(lark::ScriptEventRecord*) override { return 0; }
    void onNativeObjectDestroyed(lark::Ref*) override {
        std::lock_guard<std::mutex> guard(lock);
        threads.push_back(std::this_thread::get_id());
    }

    std::mutex lock;
    std::vector<std::thread::id> threads;
};

class MainThreadObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new ThreadNotingEngine();
        lark::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override { lark::ScriptEngineManager::getInstance()->removeScriptEngine(); }

    void expectAllOnMainThread(size_t atLeast) {
        std::lock_guard<std::mutex> guard(engine->lock);
        EXPECT_GE(engine->threads.size(), atLeast);
        for (const std::thread::id& thread : engine->threads) EXPECT_EQ(thread, std::this_thread::get_id());
    }

    ThreadNotingEngine* engine = nullptr;
    lark::test::FrameLoop loop;
};

TEST_F(MainThreadObjectsTest, SocketManagerMessagesLiveAndDieOnTheMainThread) {
    lark::test::PeerProcess* peer = lark::test::sharedGamePeer("echo");
    ASSERT_TRUE(peer->running());
    auto* manager = new SocketManager(loop.scheduler());
    int open = 0;
    int received = 0;
    manager->setCallback([&open](SocketManager*, int32_t status) { open += status == 1; },
                         [&received](SocketManager*, MessageIn*) { ++received; });
    manager->create("127.0.0.1", peer->port());
    ASSERT_TRUE(loop.runUntil([&open] { return open == 1; }));
    for (int i = 0; i < 100; ++i) manager->send(manager->getMessageOut(i));
    ASSERT_TRUE(loop.runUntil([&received] { return received == 100; }));
    // Some echoes are still on their way when the manager goes.
    for (int i = 0; i < 100; ++i) manager->send(manager->getMessageOut(i));
    manager->release();
    expectAllOnMainThread(200);
}

TEST_F(MainThreadObjectsTest, MessageManagerMessagesLiveAndDieOnTheMainThread) {
    lark::test::PeerProcess* peer = lark::test::sharedGamePeer("echo");
    ASSERT_TRUE(peer->running());
    auto* manager = new MessageManager(loop.scheduler());
    int result = -1;
    int received = 0;
    manager->setCallback([&result](MessageManager*, int32_t value) { result = value; });
    manager->addSocketHandler(3, [&received](MessageIn*) { ++received; });
    manager->create("127.0.0.1", peer->port());
    ASSERT_TRUE(loop.runUntil([&result] { return result == 1; }));
    for (int i = 0; i < 50; ++i) manager->send(manager->getMessageOut(3));
    ASSERT_TRUE(loop.runUntil([&received] { return received == 50; }));
    manager->release();
    expectAllOnMainThread(100);
}

}  // namespace
