// What the debug console needs of the GL view beyond GLViewProtocol:
// simulated touches, the design resolution and its policy.
//
// The shell installs an implementation over its GL view
// (GLViewConsoleAccess::install, which the client calls at start-up);
// nothing is installed by static initialisation. Until one is installed
// the console's touch and resolution commands answer that no view is
// there. Main thread only.
#pragma once

#include <cstdint>

namespace lark {

class ConsoleViewAccess {
public:
    // Not owned: it must outlive its installation. Null uninstalls.
    static void install(ConsoleViewAccess* access);
    static ConsoleViewAccess* getInstalled();

    virtual ~ConsoleViewAccess() = default;

    // One touch with this id at (x, y) in view points.
    virtual void handleTouchBegin(intptr_t id, float x, float y) = 0;
    virtual void handleTouchMove(intptr_t id, float x, float y) = 0;
    virtual void handleTouchEnd(intptr_t id, float x, float y) = 0;

    // Policies as the GL view numbers them (0 exact fit .. 4 fixed width).
    virtual void setDesignResolutionSize(float width, float height, int policy) = 0;
    virtual int getResolutionPolicy() const = 0;
};

}  // namespace lark
