// The platform half of a web-view widget: a web view placed on the GL
// surface view the first time an operation needs it, positioned in the
// surface view's points (origin top left), and its navigation turned into
// the owner's four callbacks.
//
// Before each load the URL's scheme is compared with the script-interface
// scheme: such a URL goes whole to onJsCallback and is never loaded;
// otherwise shouldStartLoading (when set) decides. Data and HTML loads use
// a fixed base URL: relative ones are placed under the resource directory,
// spaces become "%20" and a "/" ends it. Releasing the wrapper detaches
// the web view, so no load still in flight reaches the callbacks.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lark/platform/standin/WebView.h"

namespace lark {

class UIWebViewWrapper : public standin::WebViewDelegate {
public:
    static std::unique_ptr<UIWebViewWrapper> webViewWrapper();
    UIWebViewWrapper() = default;
    ~UIWebViewWrapper() override;
    UIWebViewWrapper(const UIWebViewWrapper&) = delete;
    UIWebViewWrapper& operator=(const UIWebViewWrapper&) = delete;

    std::function<bool(const std::string& url)> shouldStartLoading;
    std::function<void(const std::string& url)> didFinishLoading;
    std::function<void(const std::string& url)> didFailLoading;
    std::function<void(const std::string& url)> onJsCallback;

    // Creates the web view when absent, with this wrapper as its delegate,
    // and places it on the surface view when it has no superview.
    void setupWebView();
    standin::WebView* getWebView() const { return _uiWebView.get(); }
    const std::string& getJsScheme() const { return _jsScheme; }

    void setVisible(bool visible);
    void setBounces(bool bounces);
    void setFrameWithX(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme);
    // Nothing while the web view does not exist yet.
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadUrl(const std::string& url);
    void loadFile(const std::string& path);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    void evaluateJS(const std::string& script);
    void setScalesPageToFit(bool scales);

    // The base URL rule above.
    static std::string fixedBaseURL(const std::string& baseURL);
    // "file://" and the path, with what a URL cannot hold percent-encoded.
    static std::string fileURLOfPath(const std::string& path);

    // Web-view delegate.
    bool webViewShouldStartLoad(standin::WebView& view, const std::string& url) override;
    void webViewDidFinishLoad(standin::WebView& view) override;
    void webViewDidFailLoad(standin::WebView& view, const standin::WebViewError& error) override;

private:
    std::shared_ptr<standin::WebView> _uiWebView;
    std::string _jsScheme;
};

}  // namespace lark
