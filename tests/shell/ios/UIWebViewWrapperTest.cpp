// The web-view wrapper on the headless web view: the script-interface
// scheme, navigation decisions, base URLs, pages from a peer on 127.0.0.1
// and from disk, history, scripts recorded, and hostile URLs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/platform/standin/WebView.h"
#include "lark/shell/ios/UIWebViewWrapper.h"
#include "tests/network/NetworkPeerDir.h"
#include "tests/shell/ios/NativeViewFixture.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// The three callbacks write into one list, as "finish", "fail" or "js" followed by the URL, so a
// test can check both which callback ran and in what order. Loads finish only while the run loop
// turns, so tests start a load, wait for a number of events and then read the web view.
class UIWebViewWrapperTest : public test::NativeViewFixture {
protected:
    void SetUp() override {
        test::NativeViewFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        _wrapper = UIWebViewWrapper::webViewWrapper();
        // The callbacks hold a plain pointer to the fixture and write to its list, so the wrapper
        // must not outlive it.
        _wrapper->didFinishLoading = [this](const std::string& url) { events.push_back("finish " + url); };
        _wrapper->didFailLoading = [this](const std::string& url) { events.push_back("fail " + url); };
        _wrapper->onJsCallback = [this](const std::string& url) { events.push_back("js " + url); };
    }

    void TearDown() override {
        // Released here and not with the members: `events` is declared after the wrapper and would
        // be destroyed first, while the callbacks still point to it.
        _wrapper.reset();
        test::NativeViewFixture::TearDown();
    }

    // Turns the run loop until `count` callbacks arrived.
    bool waitForEvents(std::size_t count, double seconds = 10.0) {
        // The count is the total since the test began, not the number of new events, so successive
        // waits pass 1, 2, 3. More events than asked for also end the wait.
        return turnUntil([this, count] { return events.size() >= count; }, seconds);
    }

    // The port comes from the running process, so building a URL also starts the peer if it was
    // not started before.
    std::string peerURL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(peer().port()) + path;
    }

    // The process is started by the first call and then shared by the later tests of this program.
    // Tests that never ask for it do not need python3.
    static test::PeerProcess& peer() {
        static test::PeerProcess process({"python3", test::networkPeerDir() + "/http_peer.py"}, 300);
        return process;
    }

    std::unique_ptr<UIWebViewWrapper> _wrapper;
    std::vector<std::string> events;
};

TEST_F(UIWebViewWrapperTest, TheSchemeReachesTheCallbackWholeAndIsNeverLoaded) {
    _wrapper->setJavascriptInterfaceScheme("app");
    _wrapper->loadUrl("app://close?reason=done");
    // The callback has run by the time loadUrl() returns, with no turn of the run loop in between.
    EXPECT_EQ(events, (std::vector<std::string>{"js app://close?reason=done"}));
    // One turn, so that a load queued by mistake would start and be seen by the checks below.
    standin::RunLoop::getMain()->runOnce();
    EXPECT_FALSE(_wrapper->getWebView()->isLoading());
    EXPECT_EQ(_wrapper->getWebView()->getCurrentURL(), "");
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(UIWebViewWrapperTest, ShouldStartLoadingDecidesOtherURLs) {
    std::vector<std::string> asked;
    // Its answer decides the load: false for "/refused/", which then gives neither a finish nor a
    // fail, and true for "/allowed/".
    _wrapper->shouldStartLoading = [&asked](const std::string& url) {
        asked.push_back(url);
        return url.find("allowed") != std::string::npos;
    };
    _wrapper->loadHTMLString("<p>x</p>", "/refused/");
    _wrapper->loadHTMLString("<p>y</p>", "/allowed/");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(asked, (std::vector<std::string>{"/refused/", "/allowed/"}));
    EXPECT_EQ(events, (std::vector<std::string>{"finish /allowed/"}));
    EXPECT_EQ(_wrapper->getWebView()->getPageContent(), "<p>y</p>");
}

TEST_F(UIWebViewWrapperTest, BaseURLsArePlacedUnderTheResourcesWithSpacesEscaped) {
    // The expected paths need the root that only the Apple class offers, so the test stops if
    // another kind of FileUtils is installed.
    auto* files = dynamic_cast<FileUtilsApple*>(FileUtils::getInstance());
    ASSERT_NE(files, nullptr);
    const std::string root = files->getResourceRootPath();
    // A relative path goes under the root and an absolute one stays where it is. The closing slash
    // is added only when missing: "/abs" becomes "/abs/", while "/abs/a b/" keeps the single one
    // it has.
    const std::pair<std::string, std::string> cases[] = {
        {"img/my page", root + "/img/my%20page/"},
        {"", root + "/"},
        {"/abs/a b/", "/abs/a%20b/"},
        {"/abs", "/abs/"},
        // Only spaces are escaped.
        {"/a%b#c?d", "/a%b#c?d/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UIWebViewWrapper::fixedBaseURL(c.first), c.second) << c.first;
    }
}

TEST_F(UIWebViewWrapperTest, LoadDataBeforeAnyOtherLoadDoesNothing) {
    _wrapper->loadData("bytes", "text/plain", "utf-8", "base");
    EXPECT_EQ(_wrapper->getWebView(), nullptr);
    EXPECT_TRUE(_surface->getSubviews().empty());
    // Setting a frame creates the web view, so the same loadData() call now has something to load
    // into.
    _wrapper->setFrameWithX(1, 2, 30, 40);
    _wrapper->loadData("bytes", "text/plain", "utf-8", "/base");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0], "finish /base/");
    EXPECT_EQ(_wrapper->getWebView()->getJournal().back(), "loadData text/plain utf-8 /base/");
}

TEST_F(UIWebViewWrapperTest, TheWebViewIsPlacedOnTheSurfaceViewOnFirstNeed) {
    // Asking about history or stopping a load must not create the web view. The frame set below is
    // what does.
    EXPECT_FALSE(_wrapper->canGoBack());
    _wrapper->stopLoading();
    EXPECT_EQ(_wrapper->getWebView(), nullptr);
    _wrapper->setFrameWithX(10, 20, 300, 200);
    ASSERT_EQ(_surface->getSubviews().size(), 1u);
    EXPECT_EQ(_surface->getSubviews()[0].get(), _wrapper->getWebView());
    EXPECT_TRUE(_wrapper->getWebView()->getFrame().equals(Rect(10, 20, 300, 200)));
    _wrapper->setVisible(false);
    _wrapper->setBounces(false);
    _wrapper->setScalesPageToFit(true);
    EXPECT_TRUE(_wrapper->getWebView()->isHidden());
    EXPECT_FALSE(_wrapper->getWebView()->bounces());
    EXPECT_TRUE(_wrapper->getWebView()->scalesPageToFit());
    _wrapper.reset();
    EXPECT_TRUE(_surface->getSubviews().empty());
}

TEST_F(UIWebViewWrapperTest, PagesFromThePeerFinishAndA404OrASilentPeerFails) {
    ASSERT_TRUE(peer().running());
    // Creates the web view without loading, because the timeout has to be set on it before the
    // first request.
    _wrapper->setupWebView();
    // Short enough for the silent page to fail well inside the 10 s that waitForEvents() allows.
    _wrapper->getWebView()->setTimeoutSeconds(1.5);
    _wrapper->loadUrl(peerURL("/small"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0], "finish " + peerURL("/small"));
    EXPECT_EQ(_wrapper->getWebView()->getPageContent(), "ok");

    // The server does answer this one, but an error status counts as a failed load and not as a
    // page.
    _wrapper->loadUrl(peerURL("/status/404"));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events[1], "fail " + peerURL("/status/404"));

    _wrapper->loadUrl(peerURL("/silent"));
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(events[2], "fail " + peerURL("/silent"));
    // The page shown is still the last one that finished.
    EXPECT_EQ(_wrapper->getWebView()->getCurrentURL(), peerURL("/small"));
}

TEST_F(UIWebViewWrapperTest, HistoryGoesBackAndForward) {
    ASSERT_TRUE(peer().running());
    for (const char* path : {"/small", "/echo/a", "/echo/b"}) {
        _wrapper->loadUrl(peerURL(path));
        // Each page must finish before the next is asked for, because a new load replaces one that
        // is still pending.
        ASSERT_TRUE(waitForEvents(events.size() + 1));
    }
    EXPECT_TRUE(_wrapper->canGoBack());
    EXPECT_FALSE(_wrapper->canGoForward());
    // From the third page back to the second. Going back loads the page again, so it brings a
    // fourth event.
    _wrapper->goBack();
    ASSERT_TRUE(waitForEvents(4));
    EXPECT_EQ(events.back(), "finish " + peerURL("/echo/a"));
    EXPECT_TRUE(_wrapper->canGoForward());
    _wrapper->goForward();
    ASSERT_TRUE(waitForEvents(5));
    EXPECT_EQ(events.back(), "finish " + peerURL("/echo/b"));
    // Loads the same entry again without adding one, so there is still nothing to go forward to.
    _wrapper->reload();
    ASSERT_TRUE(waitForEvents(6));
    EXPECT_EQ(events.back(), "finish " + peerURL("/echo/b"));
    EXPECT_FALSE(_wrapper->canGoForward());
}

TEST_F(UIWebViewWrapperTest, FilesLoadFromDiskAndDirectoriesOrMissingFilesFail) {
    test::TempDir dir;
    // The space in the name shows that the file URL is escaped while the file on disk is still
    // found.
    const std::string page = dir / "my page.html";
    test::writeFile(page, "<h1>local</h1>");
    _wrapper->loadFile(page);
    ASSERT_TRUE(waitForEvents(1));
    const std::string pageURL = UIWebViewWrapper::fileURLOfPath(page);
    EXPECT_NE(pageURL.find("my%20page.html"), std::string::npos);
    EXPECT_EQ(events[0], "finish " + pageURL);
    EXPECT_EQ(_wrapper->getWebView()->getPageContent(), "<h1>local</h1>");

    _wrapper->loadFile(dir.path());
    _wrapper->loadFile(dir / "missing.html");
    ASSERT_TRUE(waitForEvents(2));
    // The directory's load was replaced by the next one before it reported.
    EXPECT_EQ(events[1], "fail " + UIWebViewWrapper::fileURLOfPath(dir / "missing.html"));
    // One more turn, in case the replaced load reports late.
    standin::RunLoop::getMain()->runOnce();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(UIWebViewWrapperTest, ScriptsAreRecordedAndJavascriptURLsNeverRun) {
    // The web view is created by this call, and the script is kept in a list to be read back.
    _wrapper->evaluateJS("document.title = 'x'");
    EXPECT_EQ(_wrapper->getWebView()->getEvaluatedScripts(),
              (std::vector<std::string>{"document.title = 'x'"}));
    _wrapper->loadUrl("javascript:alert(1)");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0], "fail javascript:alert(1)");
    EXPECT_EQ(_wrapper->getWebView()->getEvaluatedScripts().size(), 1u);
}

TEST_F(UIWebViewWrapperTest, HostileURLsFailQuietly) {
    ASSERT_TRUE(peer().running());
    std::vector<std::string> asked;
    _wrapper->shouldStartLoading = [&asked](const std::string& url) {
        asked.push_back(url);
        return true;
    };
    // The length is given because the text holds a zero byte. Without it the string would end
    // after the "a", at 18 characters instead of 20, and be an ordinary URL.
    _wrapper->loadUrl(std::string("http://127.0.0.1/a\0b", 20));
    _wrapper->loadUrl("");
    // No URL: nobody is asked and no failing URL is reported.
    standin::RunLoop::getMain()->runOnce();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(events.empty());

    // A path with 65536 letters. Whether it finishes or fails is left open: the test asks only for
    // one question and at least one report.
    const std::string longURL = peerURL("/echo/" + std::string(64 * 1024, 'q'));
    _wrapper->loadUrl(longURL);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(UIWebViewWrapperTest, ReleasingTheWrapperCancelsWhatIsPending) {
    ASSERT_TRUE(peer().running());
    // Two loads are started and neither is given a turn of the loop, so both the replaced and the
    // current one are open at release.
    _wrapper->loadHTMLString("<p/>", "/x/");
    _wrapper->loadUrl(peerURL("/silent"));
    _wrapper.reset();
    // Counted before the loop turns, since a turn would run whatever was left and hide it.
    EXPECT_EQ(standin::RunLoop::getMain()->getPendingPerformCount(), 0u);
    standin::RunLoop::getMain()->runOnce();
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace lark
