/*
 * Answers questions about language, bundle values and URLs from one process-wide object. Values
 * set by the program win, and the language otherwise falls back to the environment. A URL must
 * pass a shape check before it reaches the installed opener or, without one, the journal.
 */
#include "lark/platform/standin/AppServices.h"

#include <cctype>
#include <cstdlib>

namespace lark {
namespace standin {

AppServices* AppServices::getInstance() {
    static AppServices services;
    return &services;
}

std::string AppServices::localeIdentifierFromPosix(const std::string& posixLocale) {
    // language[_territory][.codeset][@modifier]
    std::string name = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    // The codeset and modifier are already cut off here, so "C.UTF-8" arrives as "C" and ".UTF-8"
    // arrives empty; both give "en".
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en";
    }
    for (char& c : name) {
        if (c == '_') {
            c = '-';
        }
    }
    return name;
}

std::string AppServices::getPreferredLanguage() const {
    if (!_languageOverride.empty()) {
        return _languageOverride;
    }
    // LC_ALL is asked before LANG, and a variable that is set but empty counts as unset.
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return localeIdentifierFromPosix(value);
        }
    }
    return "en";
}

std::string AppServices::getBundleInfo(const std::string& key) const {
    const auto found = _bundleInfo.find(key);
    return found != _bundleInfo.end() ? found->second : std::string();
}

bool AppServices::isWellFormedURL(const std::string& url) {
    const std::size_t colon = url.find(':');
    // Rejects a missing colon, an empty scheme and an empty rest: ":x" and "mailto:" fail, "a:b"
    // passes this test.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) {
        return false;
    }
    if (std::isalpha(static_cast<unsigned char>(url[0])) == 0) {
        return false;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    for (const char c : url) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            return false;
        }
    }
    return true;
}

bool AppServices::openURL(const std::string& url) {
    if (!isWellFormedURL(url)) {
        return false;
    }
    // The opener's answer is the result, and a URL given to it is not journalled, even when it
    // refuses.
    if (_urlOpener) {
        return _urlOpener(url);
    }
    _openedURLs.push_back(url);
    return true;
}

}  // namespace standin
}  // namespace lark
