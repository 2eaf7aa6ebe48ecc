// The platform's web view (stand-in): a headless browser that loads but
// draws nothing.
//
// Before each load it asks its delegate whether to start; a load then
// finishes or fails on a later turn of the main run loop: pages from http
// and https through libcurl on a worker thread (bounded by a timeout, a
// status of 400 or above fails), file URLs from disk (a directory or a
// missing file fails), HTML text and data at once, "about:blank" empty.
// Other schemes (javascript: among them) are never run: they fail. A URL
// that is no URL (empty, control characters, NUL, spaces, non-ASCII)
// fails without a failing URL. A new load, stopLoading or the view's end
// cancels the one in flight: it reports nothing. Finished loads form the
// back and forward history. Scripts to evaluate are recorded, never run.
// A journal records what the view was asked. Main thread only (the workers
// only hand their results over).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lark/platform/standin/Subview.h"

namespace lark {
namespace standin {

class WebView;

struct WebViewError {
    std::string description;
    // The URL that failed; empty when the error carries none.
    std::string failingURL;
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(WebView& /*view*/, const std::string& /*url*/) { return true; }
    virtual void webViewDidFinishLoad(WebView& /*view*/) {}
    virtual void webViewDidFailLoad(WebView& /*view*/, const WebViewError& /*error*/) {}
};

class WebView : public Subview {
public:
    static constexpr double kDefaultTimeoutSeconds = 60.0;

    WebView() : Subview({"UIWebView", "UIView"}) {}
    ~WebView() override;

    WebViewDelegate* getDelegate() const { return _delegate; }
    void setDelegate(WebViewDelegate* delegate) { _delegate = delegate; }

    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                  const std::string& baseURL);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const { return _historyIndex > 0; }
    bool canGoForward() const { return _historyIndex + 1 < _history.size(); }
    bool isLoading() const { return _loading; }
    // Recorded; the stand-in runs no scripts and answers "".
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // The URL of the page shown (the current request's), "" before any.
    const std::string& getCurrentURL() const { return _currentURL; }
    // The bytes of the page shown.
    const std::string& getPageContent() const { return _pageContent; }
    const std::vector<std::string>& getEvaluatedScripts() const { return _evaluatedScripts; }
    const std::vector<std::string>& getJournal() const { return _journal; }

    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }
    bool bounces() const { return _bounces; }
    void setBounces(bool bounces) { _bounces = bounces; }
    void setTimeoutSeconds(double seconds) { _timeoutSeconds = seconds; }

    // The scheme of a URL text ("http" of "http://a"), "" when it has none.
    static std::string schemeOf(const std::string& url);

private:
    struct Load;
    enum class Navigation { New, Back, Forward, Reload };

    // Asks the delegate, then loads; `historyIndex` is where the page lands
    // in the history for back/forward.
    void navigate(const std::string& url, Navigation navigation);
    void start(const std::shared_ptr<Load>& load);
    void fetchOnWorker(const std::shared_ptr<Load>& load);
    void deliverSoon(const std::shared_ptr<Load>& load);
    void deliver(const std::shared_ptr<Load>& load);
    void cancelCurrent();
    void joinFinishedWorkers(bool all);

    WebViewDelegate* _delegate = nullptr;
    std::shared_ptr<Load> _current;
    bool _loading = false;
    std::string _currentURL;
    std::string _pageContent;
    std::vector<std::string> _history;
    std::size_t _historyIndex = 0;
    std::vector<std::string> _evaluatedScripts;
    std::vector<std::string> _journal;
    bool _scalesPageToFit = false;
    bool _bounces = true;
    double _timeoutSeconds = kDefaultTimeoutSeconds;
    struct Worker {
        std::thread thread;
        std::shared_ptr<Load> load;
    };
    std::vector<Worker> _workers;
};

}  // namespace standin
}  // namespace lark
