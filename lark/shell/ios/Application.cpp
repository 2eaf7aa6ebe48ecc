/*
 * Registers the process-wide application object, launches the game and answers language, device
 * and version queries. run() calls the game's launch hook and, on success, hands over to
 * DirectorCaller, which paces the frames. Language queries cut the preferred locale down to its
 * language code, then map it to an enum value or copy it into a small buffer.
 */
#include "lark/shell/ios/Application.h"

#include <cstddef>

#include "lark/platform/standin/AppServices.h"
#include "lark/shell/ios/DirectorCaller.h"

namespace lark {

namespace {

Application* s_sharedApplication = nullptr;

}  // namespace

Application::Application() {
    s_sharedApplication = this;
}

Application::~Application() {
    // Only the registered object clears the pointer, so destroying an older application leaves its
    // replacement registered.
    if (s_sharedApplication == this) {
        s_sharedApplication = nullptr;
    }
}

Application* Application::getInstance() {
    return s_sharedApplication;
}

int Application::run() {
    if (applicationDidFinishLaunching()) {
        DirectorCaller::getInstance()->startMainLoop();
    }
    return 0;
}

void Application::setAnimationInterval(float interval) {
    // This also starts the display link if it was stopped, so a launch hook that sets the interval
    // has it running before run() recreates it.
    DirectorCaller::getInstance()->setAnimationInterval(static_cast<double>(interval));
}

std::string Application::languageCodeOf(const std::string& localeIdentifier) {
    // The language is the first component; the script and the region follow.
    return localeIdentifier.substr(0, localeIdentifier.find_first_of("-_"));
}

LanguageType Application::languageTypeOf(const std::string& code) {
    static const struct {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
        {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
        {"bg", LanguageType::BULGARIAN},
    };
    // The match is exact and case-sensitive; a code without an entry, such as "fil", falls through
    // to English.
    for (const auto& language : kLanguages) {
        if (code == language.code) {
            return language.type;
        }
    }
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage() {
    return languageTypeOf(languageCodeOf(standin::AppServices::getInstance()->getPreferredLanguage()));
}

const char* Application::getCurrentLanguageCode() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text
    // behind it.
    static char code[3] = {0, 0, 0};
    const std::string language = languageCodeOf(standin::AppServices::getInstance()->getPreferredLanguage());
    // Three-letter codes do not fit: their first two letters are kept.
    std::size_t i = 0;
    for (; i < 2 && i < language.size(); ++i) {
        code[i] = language[i];
    }
    // Clears letters left by an earlier call as well as setting the terminator: a one-letter code
    // after "en" would otherwise keep the "n".
    for (; i < sizeof(code); ++i) {
        code[i] = '\0';
    }
    return code;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    if (standin::AppServices::getInstance()->getInterfaceIdiom() ==
        standin::AppServices::InterfaceIdiom::TABLET) {
        return Platform::OS_IPAD;
    }
    return Platform::OS_IPHONE;
}

std::string Application::getVersion() {
    return standin::AppServices::getInstance()->getBundleInfo("CFBundleShortVersionString");
}

bool Application::openURL(const std::string& url) {
    return standin::AppServices::getInstance()->openURL(url);
}

void Application::applicationScreenSizeChanged(int /*width*/, int /*height*/) {}

}  // namespace lark
