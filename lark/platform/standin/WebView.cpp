/*
 * Loads one page at a time and reports the outcome to the delegate from the main run loop. A
 * request becomes a Load that replaces the one in flight and is filled at once or, for http and
 * https, on a worker thread. Either way it is marked finished and queued, and deliver() later
 * turns it into the page shown, the history position and a delegate call. `_current` names the
 * Load that still counts; others reaching deliver() are dropped. Threads stay in `_workers` until
 * joined, and the view must outlive them because they use it to queue results.
 */
#include "lark/platform/standin/WebView.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

#include "lark/base/CaughtWork.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ThreadStart.h"
#include "lark/platform/standin/FileURL.h"
#include "lark/platform/standin/RunLoop.h"

namespace lark {
namespace standin {

// Shared by the view, the worker entry and the queued delivery, so a cancelled load stays valid
// until the last of them lets go.
struct WebView::Load {
    std::string url;
    Navigation navigation = Navigation::New;
    std::size_t targetIndex = 0;
    // Set on the main thread and polled by the worker during the transfer.
    std::atomic<bool> cancelled{false};
    // Set last, after the result fields: the atomic store is what makes those plain fields
    // readable on another thread.
    std::atomic<bool> finished{false};
    double timeoutSeconds = WebView::kDefaultTimeoutSeconds;
    // Written by whoever performs the load before `finished`, read on the
    // main thread after it.
    bool succeeded = false;
    std::string content;
    std::string finalURL;
    WebViewError error;
};

namespace {

// Pages above this size fail instead of filling memory.
constexpr std::size_t kMaxPageBytes = 64u << 20;

// Several workers may arrive here together; the static's initialization runs once and makes the
// others wait for its result.
bool initWebViewCurlOnce() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// What the platform's URL parser accepts as URL text: printable ASCII
// without spaces, at least one character.
bool isURLText(const std::string& url) {
    if (url.empty()) {
        return false;
    }
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

// A callback that throws (an allocation failure) ends the load, which
// then fails with libcurl's write error.
std::size_t collectWebViewBody(char* data, std::size_t size, std::size_t count, void* target) {
    return callbackCaught(
        std::size_t{0},
        [data, size, count, target]() -> std::size_t {
            auto* body = static_cast<std::string*>(target);
            const std::size_t bytes = size * count;
            // Checked before appending, so the body never exceeds the limit: 67108864 bytes still
            // fit, one more returns 0. A count other than the one offered makes libcurl stop the
            // transfer.
            if (body->size() + bytes > kMaxPageBytes) {
                return 0;
            }
            body->append(data, bytes);
            return bytes;
        },
        [](const char* cause) { log("WebView: receiving a page failed: %s", cause); });
}

// A nonzero answer makes libcurl abort. The error this leaves in the load is not reported, since a
// cancelled load is not delivered.
int abortCancelledWebViewTransfer(void* load, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return callbackCaught(
        1, [load] { return static_cast<std::atomic<bool>*>(load)->load() ? 1 : 0; }, [](const char*) {});
}

}  // namespace

// The order matters. Cancelling first lets running transfers stop early, joining then ensures that
// no worker can queue another delivery, and only after that does removing the queued ones leave
// nothing that refers to this view.
WebView::~WebView() {
    cancelCurrent();
    joinFinishedWorkers(true);
    RunLoop::getMain()->cancelPerforms(this);
}

// The scheme must start with a letter and keeps its case: "about:blank" has its colon at 5 and
// gives "about", while "1a:b" and text without a colon give "".
std::string WebView::schemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return std::string();
    }
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return std::string();
        }
    }
    return url.substr(0, colon);
}

void WebView::loadRequest(const std::string& url) {
    _journal.push_back("loadRequest " + url);
    navigate(url, Navigation::New);
}

void WebView::navigate(const std::string& url, Navigation navigation) {
    auto load = std::make_shared<Load>();
    load->url = url;
    load->navigation = navigation;
    load->targetIndex = _historyIndex;
    // The index is unsigned, so going back from 0 would wrap; goBack() and goForward() check the
    // bounds before they call.
    if (navigation == Navigation::Back) {
        load->targetIndex = _historyIndex - 1;
    } else if (navigation == Navigation::Forward) {
        load->targetIndex = _historyIndex + 1;
    }
    // The delegate is not asked about such text, but the failure still arrives on a later turn
    // like any other. Only the description is set, which leaves the failing URL empty.
    if (!isURLText(url)) {
        cancelCurrent();
        log("WebView: \"%.64s\" is no URL", url.c_str());
        load->error.description = "bad URL";
        load->finished = true;
        _current = load;
        _loading = true;
        deliverSoon(load);
        return;
    }
    // A refusal returns before cancelCurrent(), so a load already in flight carries on.
    if (_delegate != nullptr && !_delegate->webViewShouldStartLoad(*this, url)) {
        return;
    }
    cancelCurrent();
    _current = load;
    _loading = true;
    start(load);
}

// Every outcome goes through deliverSoon(), so the delegate hears of no result from inside the
// call that asked for the load.
void WebView::start(const std::shared_ptr<Load>& load) {
    const std::string scheme = schemeOf(load->url);
    std::string path;
    if (scheme == "http" || scheme == "https") {
        joinFinishedWorkers(false);
        // Copied into the load so that the worker does not read a member the main thread may
        // change.
        load->timeoutSeconds = _timeoutSeconds;
        Worker worker{std::thread(), load};
        std::string cause;
        if (ThreadStart::start(
                worker.thread, "WebView", [this, load] { fetchOnWorker(load); },
                // A fetch that throws (an allocation failure) fails as a
                // page that cannot be fetched.
                [this, load](const char* thrown) {
                    load->error = {std::string("loading failed: ") + thrown, load->url};
                    load->finished = true;
                    if (!load->cancelled) deliverSoon(load);
                },
                &cause)) {
            _workers.push_back(std::move(worker));
            return;
        }
        // Fails as a page that cannot be fetched.
        log("WebView: cannot start a thread to load %s: %s", printableName(load->url).c_str(), cause.c_str());
        load->error = {"cannot start a thread: " + cause, load->url};
        load->finished = true;
        deliverSoon(load);
        return;
    }
    if (load->url == "about:blank") {
        load->succeeded = true;
        load->finalURL = load->url;
    } else if (scheme == "file" && filePathOfURL(load->url, path)) {
        struct stat status {};
        std::ifstream file;
        // Checked before opening: a directory can open as a stream without being readable, and
        // opening a pipe could block the main thread.
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            file.open(path, std::ios::binary);
        }
        std::ostringstream content;
        if (file.is_open()) {
            content << file.rdbuf();
        }
        // Tests the file, not `content`: inserting an empty file sets the fail bit on `content`,
        // yet an empty file is a valid empty page.
        if (file.is_open() && !file.bad()) {
            load->succeeded = true;
            load->content = content.str();
            load->finalURL = load->url;
        } else {
            load->error.description = "no file";
        }
    } else {
        // javascript: and every other scheme: never run.
        load->error.description = "unsupported URL";
    }
    if (!load->succeeded) {
        load->error.failingURL = load->url;
    }
    load->finished = true;
    deliverSoon(load);
}

// Runs on the worker thread and touches only the load, apart from queueing the delivery at the
// end.
void WebView::fetchOnWorker(const std::shared_ptr<Load>& load) {
    CURL* handle = initWebViewCurlOnce() ? curl_easy_init() : nullptr;
    if (handle == nullptr) {
        load->error = {"no HTTP client", load->url};
    } else {
        curl_easy_setopt(handle, CURLOPT_URL, load->url.c_str());
        // Keeps libcurl from using signals for timeouts, which does not work in a program with
        // several threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
        // Limits the whole transfer, redirects included: 60.0 seconds become 60000 ms.
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(load->timeoutSeconds * 1000.0));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectWebViewBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &load->content);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, abortCancelledWebViewTransfer);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &load->cancelled);
        const CURLcode code = curl_easy_perform(handle);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
        // The text belongs to the handle, so it is copied before the cleanup below. After
        // redirects it names the last URL reached.
        load->finalURL = effective != nullptr ? effective : load->url;
        if (code != CURLE_OK) {
            load->error = {curl_easy_strerror(code), load->url};
        } else if (status >= 400) {
            load->error = {"HTTP status " + std::to_string(status), load->url};
        } else {
            load->succeeded = true;
        }
        curl_easy_cleanup(handle);
    }
    load->finished = true;
    if (!load->cancelled) {
        deliverSoon(load);
    }
}

// Called from workers and the main thread alike. The view is passed as the owner so that the
// destructor can withdraw what is still queued.
void WebView::deliverSoon(const std::shared_ptr<Load>& load) {
    RunLoop::getMain()->performOnNextTurn(this, [this, load] { deliver(load); });
}

void WebView::deliver(const std::shared_ptr<Load>& load) {
    // A load may be cancelled or replaced after it was queued; this is where such a late result is
    // dropped.
    if (load != _current || load->cancelled) {
        return;
    }
    // Cleared before the delegate is called, so that a load it starts from the callback is not
    // overwritten here.
    _current.reset();
    _loading = false;
    joinFinishedWorkers(false);
    // A failure leaves the page shown, its URL and the history as they were.
    if (!load->succeeded) {
        if (_delegate != nullptr) {
            _delegate->webViewDidFailLoad(*this, load->error);
        }
        return;
    }
    _currentURL = load->finalURL;
    _pageContent = load->content;
    switch (load->navigation) {
        // A new page drops the entries ahead of the current one: with a, b, c and index 0, loading
        // d leaves a, d and index 1.
        case Navigation::New:
            if (!_history.empty()) {
                _history.resize(_historyIndex + 1);
            }
            _history.push_back(_currentURL);
            _historyIndex = _history.size() - 1;
            break;
        case Navigation::Back:
        case Navigation::Forward:
            // The position moves only now, so a back or forward load that fails or is cancelled
            // does not shift it.
            _historyIndex = load->targetIndex;
            break;
        case Navigation::Reload:
            break;
    }
    if (_delegate != nullptr) {
        _delegate->webViewDidFinishLoad(*this);
    }
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    loadData(html, "text/html", "utf-8", baseURL);
}

// The data is complete at once but is still delivered on a later turn, as a new history entry. The
// MIME type and encoding go only into the journal.
void WebView::loadData(const std::string& data, const std::string& mimeType,
                       const std::string& textEncodingName, const std::string& baseURL) {
    _journal.push_back("loadData " + mimeType + " " + textEncodingName + " " + baseURL);
    const std::string url = baseURL.empty() ? std::string("about:blank") : baseURL;
    if (_delegate != nullptr && !_delegate->webViewShouldStartLoad(*this, url)) {
        return;
    }
    cancelCurrent();
    auto load = std::make_shared<Load>();
    load->url = url;
    load->succeeded = true;
    load->content = data;
    load->finalURL = url;
    load->finished = true;
    _current = load;
    _loading = true;
    deliverSoon(load);
}

// Does not wait: the worker ends by itself and stays in `_workers` until a later join.
void WebView::cancelCurrent() {
    if (_current != nullptr) {
        _current->cancelled = true;
        _current.reset();
    }
    _loading = false;
}

void WebView::stopLoading() {
    _journal.push_back("stopLoading");
    cancelCurrent();
}

// Uses the URL the page finally came from, so a redirected page is reloaded from its target.
// Before the first page only the journal changes.
void WebView::reload() {
    _journal.push_back("reload");
    if (!_currentURL.empty()) {
        navigate(_currentURL, Navigation::Reload);
    }
}

// The index moves on delivery, so a second call before then asks for the same entry again.
void WebView::goBack() {
    _journal.push_back("goBack");
    if (canGoBack()) {
        navigate(_history[_historyIndex - 1], Navigation::Back);
    }
}

void WebView::goForward() {
    _journal.push_back("goForward");
    if (canGoForward()) {
        navigate(_history[_historyIndex + 1], Navigation::Forward);
    }
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    _journal.push_back("evaluate");
    _evaluatedScripts.push_back(script);
    return std::string();
}

// With `all` false only threads whose load is finished are joined, so the wait is at most for
// their last steps; with true it lasts until every transfer has ended.
void WebView::joinFinishedWorkers(bool all) {
    for (auto it = _workers.begin(); it != _workers.end();) {
        if (all || it->load->finished) {
            it->thread.join();
            it = _workers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace standin
}  // namespace lark
