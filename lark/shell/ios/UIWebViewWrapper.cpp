/*
 * Hosts a native web view over the GL surface and passes its navigation on to callbacks the owner
 * may set. Loading HTML, a URL or a file, running a script, setting page scaling and setting a
 * frame create the web view when it is absent; the remaining controls leave it absent and do
 * nothing. Each load then comes back through webViewShouldStartLoad, which diverts
 * script-interface URLs or asks the owner, and ends in the finish or fail callback.
 */
#include "lark/shell/ios/UIWebViewWrapper.h"

#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/platform/ios/ResourceBundle.h"
#include "lark/platform/standin/FileURL.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/NativeViewHost.h"

namespace lark {

std::unique_ptr<UIWebViewWrapper> UIWebViewWrapper::webViewWrapper() {
    return std::make_unique<UIWebViewWrapper>();
}

UIWebViewWrapper::~UIWebViewWrapper() {
    if (_uiWebView != nullptr) {
        // The delegate goes first, so that stopping a load cannot call back into a wrapper that is
        // being destroyed.
        _uiWebView->setDelegate(nullptr);
        _uiWebView->stopLoading();
        _uiWebView->removeFromSuperview();
    }
}

void UIWebViewWrapper::setupWebView() {
    if (_uiWebView == nullptr) {
        _uiWebView = std::make_shared<standin::WebView>();
        _uiWebView->setDelegate(this);
    }
    // Tested apart from creation: if no surface was available the first time, the web view is kept
    // and a later call places it.
    if (_uiWebView->getSuperview() == nullptr) {
        if (standin::Surface* surface = nativeViewHostSurface()) {
            surface->addSubview(_uiWebView);
        }
    }
}

void UIWebViewWrapper::setVisible(bool visible) {
    if (_uiWebView != nullptr) {
        _uiWebView->setHidden(!visible);
    }
}

void UIWebViewWrapper::setBounces(bool bounces) {
    if (_uiWebView != nullptr) {
        _uiWebView->setBounces(bounces);
    }
}

void UIWebViewWrapper::setFrameWithX(float x, float y, float width, float height) {
    if (_uiWebView == nullptr) {
        setupWebView();
    }
    const Rect frame(x, y, width, height);
    const Rect& current = _uiWebView->getFrame();
    // Exactly that frame already: nothing to lay out again.
    if (current.origin.x != frame.origin.x || current.origin.y != frame.origin.y ||
        current.size.width != frame.size.width || current.size.height != frame.size.height) {
        _uiWebView->setFrame(frame);
    }
}

// Only stored; webViewShouldStartLoad reads it at each load, so a change counts from the next one.
// An empty scheme turns the diversion off.
void UIWebViewWrapper::setJavascriptInterfaceScheme(const std::string& scheme) {
    _jsScheme = scheme;
}

// With a resource root of "/app/res", "my pages" becomes "/app/res/my%20pages/", and an empty base
// URL becomes "/app/res/". A path that starts with "/" skips the root but still gets the escaping
// and the closing slash.
std::string UIWebViewWrapper::fixedBaseURL(const std::string& baseURL) {
    std::string url = baseURL;
    if (url.empty() || url[0] != '/') {
        std::string root;
        if (auto* apple = dynamic_cast<FileUtilsApple*>(FileUtils::getInstance())) {
            root = apple->getResourceRootPath();
        } else {
            root = ResourceBundle::defaultRootPath();
        }
        url = root + "/" + url;
    }
    std::string escaped;
    escaped.reserve(url.size());
    for (const char c : url) {
        // Only spaces are replaced, so a "%20" already in the input stays as it is and is not
        // escaped twice.
        if (c == ' ') {
            escaped += "%20";
        } else {
            escaped += c;
        }
    }
    // The closing slash makes the last part count as a directory; without it, relative links would
    // resolve against its parent.
    if (escaped.empty() || escaped.back() != '/') {
        escaped += '/';
    }
    return escaped;
}

std::string UIWebViewWrapper::fileURLOfPath(const std::string& path) {
    return standin::fileURLOfPath(path);
}

void UIWebViewWrapper::loadData(const std::string& data, const std::string& mimeType,
                                const std::string& encoding, const std::string& baseURL) {
    if (_uiWebView == nullptr) {
        return;
    }
    _uiWebView->loadData(data, mimeType, encoding, fixedBaseURL(baseURL));
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL) {
    setupWebView();
    _uiWebView->loadHTMLString(html, fixedBaseURL(baseURL));
}

void UIWebViewWrapper::loadUrl(const std::string& url) {
    setupWebView();
    _uiWebView->loadRequest(url);
}

void UIWebViewWrapper::loadFile(const std::string& path) {
    setupWebView();
    // The path becomes a file URL first, as loadRequest is given URLs; loadUrl passes its argument
    // on unchanged.
    _uiWebView->loadRequest(fileURLOfPath(path));
}

void UIWebViewWrapper::stopLoading() {
    if (_uiWebView != nullptr) {
        _uiWebView->stopLoading();
    }
}

void UIWebViewWrapper::reload() {
    if (_uiWebView != nullptr) {
        _uiWebView->reload();
    }
}

void UIWebViewWrapper::goBack() {
    if (_uiWebView != nullptr) {
        _uiWebView->goBack();
    }
}

void UIWebViewWrapper::goForward() {
    if (_uiWebView != nullptr) {
        _uiWebView->goForward();
    }
}

bool UIWebViewWrapper::canGoBack() const {
    return _uiWebView != nullptr && _uiWebView->canGoBack();
}

bool UIWebViewWrapper::canGoForward() const {
    return _uiWebView != nullptr && _uiWebView->canGoForward();
}

void UIWebViewWrapper::evaluateJS(const std::string& script) {
    setupWebView();
    // The script's result is dropped; a page answers by navigating to a URL with the
    // script-interface scheme.
    _uiWebView->stringByEvaluatingJavaScriptFromString(script);
}

void UIWebViewWrapper::setScalesPageToFit(bool scales) {
    setupWebView();
    _uiWebView->setScalesPageToFit(scales);
}

// The scheme test comes first, so shouldStartLoading does not see script-interface URLs. Such a
// URL is refused even when onJsCallback is unset. An empty URL, or an unset shouldStartLoading,
// lets the load go ahead.
bool UIWebViewWrapper::webViewShouldStartLoad(standin::WebView& /*view*/, const std::string& url) {
    if (!_jsScheme.empty() && standin::WebView::schemeOf(url) == _jsScheme) {
        if (onJsCallback) {
            onJsCallback(url);
        }
        return false;
    }
    if (shouldStartLoading && !url.empty()) {
        return shouldStartLoading(url);
    }
    return true;
}

void UIWebViewWrapper::webViewDidFinishLoad(standin::WebView& view) {
    if (didFinishLoading) {
        didFinishLoading(view.getCurrentURL());
    }
}

void UIWebViewWrapper::webViewDidFailLoad(standin::WebView& /*view*/, const standin::WebViewError& error) {
    // A failure that names no URL is not reported, since the URL is all the callback receives.
    if (didFailLoading && !error.failingURL.empty()) {
        didFailLoading(error.failingURL);
    }
}

}  // namespace lark
