// What the application object asks of the system (stand-in): the user's
// preferred language, the device's interface idiom, the bundle's
// information values and opening URLs.
//
// The preferred language comes from the environment: LC_ALL, else LANG
// (e.g. "pt_BR.UTF-8" gives the locale identifier "pt-BR"); setters replace
// any of these for tests. URLs go to the installed opener (the window
// backend installs the desktop's); without one a well-formed URL is noted
// in a journal and counts as handed over. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lark {
namespace standin {

class AppServices {
public:
    enum class InterfaceIdiom { UNSPECIFIED, PHONE, TABLET };
    using UrlOpener = std::function<bool(const std::string& url)>;

    static AppServices* getInstance();

    // First preferred locale identifier, language-region ("en" when unset).
    std::string getPreferredLanguage() const;
    // Replaces the environment's answer; empty restores it.
    void setPreferredLanguage(const std::string& localeIdentifier) { _languageOverride = localeIdentifier; }

    InterfaceIdiom getInterfaceIdiom() const { return _idiom; }
    void setInterfaceIdiom(InterfaceIdiom idiom) { _idiom = idiom; }

    // Empty when the key is absent.
    std::string getBundleInfo(const std::string& key) const;
    void setBundleInfo(const std::string& key, const std::string& value) { _bundleInfo[key] = value; }
    void clearBundleInfo() { _bundleInfo.clear(); }

    bool openURL(const std::string& url);
    void setUrlOpener(UrlOpener opener) { _urlOpener = std::move(opener); }
    const std::vector<std::string>& getOpenedURLs() const { return _openedURLs; }
    void clearOpenedURLs() { _openedURLs.clear(); }

    // "scheme:rest" with a scheme of a letter then letters, digits, + - .
    static bool isWellFormedURL(const std::string& url);
    // "pt_BR.UTF-8" -> "pt-BR"; "C" and "POSIX" -> "en".
    static std::string localeIdentifierFromPosix(const std::string& posixLocale);

private:
    AppServices() = default;

    std::string _languageOverride;
    InterfaceIdiom _idiom = InterfaceIdiom::PHONE;
    std::map<std::string, std::string> _bundleInfo;
    UrlOpener _urlOpener;
    std::vector<std::string> _openedURLs;
};

}  // namespace standin
}  // namespace lark
