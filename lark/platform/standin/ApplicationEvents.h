// The application's life-cycle events as the system sends them to the
// application delegate (stand-in): the window backend turns focus changes,
// minimising, restoring and closing into them, and the program installs
// the one handler that hears them. Without a handler they are dropped.
// Main thread only.
#pragma once

#include <functional>

namespace lark {
namespace standin {

enum class ApplicationEvent {
    WillResignActive,
    DidBecomeActive,
    DidEnterBackground,
    WillEnterForeground,
    WillTerminate
};

class ApplicationEvents {
public:
    using Handler = std::function<void(ApplicationEvent event)>;

    static void setHandler(Handler handler);
    static void post(ApplicationEvent event);
};

// What a window's text input reaches instead of the GL surface while a
// native text field of the program holds the keyboard.
class NativeTextInput {
public:
    struct Client {
        std::function<bool()> isActive;
        std::function<void(const char* utf8)> insertText;
        std::function<void()> deleteBackward;
        std::function<void()> pressReturn;
    };

    // An empty client removes it.
    static void install(Client client);
    // The installed client when it holds the keyboard now; null otherwise.
    static const Client* active();
};

}  // namespace standin
}  // namespace lark
