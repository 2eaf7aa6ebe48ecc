// Whether the application is active (stand-in for the platform's
// application state and its become-active / resign-active notifications).
//
// Active means in the foreground and not interrupted. Observers hear every
// change. A desktop process starts active; tests and the window backend
// switch it. Main thread only.
#pragma once

#include <functional>
#include <map>

namespace lark {
namespace standin {

class ApplicationState {
public:
    using Observer = std::function<void(bool active)>;

    static bool isActive();
    // Notifies the observers when the state changes.
    static void setActive(bool active);

    // Returns a handle for removeObserver.
    static int addObserver(Observer observer);
    static void removeObserver(int handle);
};

}  // namespace standin
}  // namespace lark
