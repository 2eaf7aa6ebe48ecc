// jsb.MessageManager.captureScreen on the headless GL context: the script
// function receives (success, image, path) at the end of the next frame,
// the image only without a file name, the path only with one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/net/MessageManager.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_lark_zarel_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// Runs captures without drawing a scene: set-up paints the view once, and frameUntil then fires
// the after-draw event by hand, which is where a pending capture reads the view.
class CaptureScreenScriptTest : public test::DirectorGLTest {
protected:
    void SetUp() override {
        test::DirectorGLTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked here before GL or the director is used.
        if (IsSkipped() || HasFatalFailure()) return;
        _savedWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(_dir.path() + "/");
        ScriptingCore* host = ScriptingCore::getInstance();
        host->addRegistrationCallback(register_all_lark);
        host->addRegistrationCallback(register_all_lark_zarel);
        host->start();
        ASSERT_TRUE(host->isLive());
        ScriptEngineManager::getInstance()->setScriptEngine(host);
        // A manager of this test's director (the process-wide one keeps the
        // scheduler of the first director it met), as the script global mm.
        _manager = new MessageManager(Director::getInstance()->getScheduler());
        JSContext* cx = host->getGlobalContext();
        JS::RootedObject global(cx, host->getGlobalObject());
        // Wrapping the manager and setting the global need a current realm, and the rooted handles
        // keep the values valid if the collector runs meanwhile.
        JSAutoRealm realm(cx, global);
        JS::RootedValue manager(cx);
        jsbg_to_ref(cx, _manager, "MessageManager", &manager);
        ASSERT_TRUE(JS_SetProperty(cx, global, "mm", manager));
        // Red over the whole view.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        // TearDown also runs after a skipped set-up; without a context none of the state below was
        // changed.
        if (context != nullptr) {
            // Scheduled work is dropped first so that nothing can call into the manager or the
            // host while they go. The pool is then cleared and the manager released while the
            // script host still exists.
            Director::getInstance()->getScheduler()->unscheduleAll();
            PoolManager::getInstance()->getCurrentPool()->clear();
            // Null when set-up stopped before creating the manager, for example because the host
            // was not live.
            if (_manager != nullptr) _manager->release();
            ScriptingCore::destroyInstance();
            FileUtils::getInstance()->setWritablePath(_savedWritable);
        }
        test::DirectorGLTest::TearDown();
    }

    bool eval(const std::string& source) { return ScriptingCore::getInstance()->evaluateString(source); }
    std::string evalToString(const std::string& expression) {
        ScriptingCore* host = ScriptingCore::getInstance();
        JSContext* cx = host->getGlobalContext();
        JS::RootedObject global(cx, host->getGlobalObject());
        JSAutoRealm realm(cx, global);
        JS::RootedValue result(cx);
        // String() turns null, numbers and booleans into comparable text. Because of the
        // parentheses the argument must be an expression, not a statement.
        if (!host->evaluateScript("String(" + expression + ")", &result, cx, global) || !result.isString()) {
            return "<failed>";
        }
        JS::RootedString text(cx, result.toString());
        JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, text);
        // The text is copied into the returned string before the encoded buffer is freed; a failed
        // encoding gives a null buffer.
        return utf8 ? utf8.get() : "<failed>";
    }

    // Frames end (the capture point), then the scheduler runs, until the
    // script expression holds (at most 10 s).
    bool frameUntil(const std::string& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the first frame, so one that already holds runs none. An
        // expression that throws yields "<failed>", which counts as not yet true, and the wait
        // ends at the deadline with false.
        while (evalToString(condition) != "true") {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Director::EVENT_AFTER_DRAW);
            // The manager was built on this scheduler, so work it queues there needs this update
            // to run. No time passes in it.
            Director::getInstance()->getScheduler()->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    test::TempDir _dir{"netjs-capture"};
    std::string _savedWritable;
    // Holds the reference from new, given back in TearDown; the script global mm refers to the
    // same object.
    MessageManager* _manager = nullptr;
};

TEST_F(CaptureScreenScriptTest, WithoutAFileNameTheScriptGetsTheImage) {
    // The image is tested before its size is read, so a missing one shows up in the result instead
    // of throwing inside the callback. JSON.stringify makes an empty path visible as two quotes,
    // where join would show null and "" alike.
    ASSERT_TRUE(
        eval("var shot = null; mm.captureScreen("
             "function (ok, image, path) { shot = [ok, image && image.getWidth(),"
             " image && image.getHeight(), JSON.stringify(path)]; }, '');"));
    ASSERT_TRUE(frameUntil("shot !== null"));
    const std::string size = std::to_string(test::kSurfaceSize);
    EXPECT_EQ(evalToString("shot.join(' ')"), "true " + size + " " + size + " \"\"");
}

TEST_F(CaptureScreenScriptTest, WithAFileNameTheScriptGetsThePathWritten) {
    ASSERT_TRUE(
        eval("var shot = null; mm.captureScreen("
             "function (ok, image, path) { shot = [ok, image, path]; }, 'shot.png');"));
    ASSERT_TRUE(frameUntil("shot !== null"));
    const std::string path = _dir.path() + "/shot.png";
    // The two spaces are intended: join writes a null image as nothing, leaving the separators on
    // both sides of it.
    EXPECT_EQ(evalToString("shot.join(' ')"), "true  " + path);
    // The callback alone would not prove that the file was written, so its size is checked on
    // disk.
    EXPECT_GT(std::filesystem::file_size(path), 0u);
}

}  // namespace
}  // namespace lark
