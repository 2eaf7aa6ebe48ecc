// The debug console's reach into the director's GL view: simulated touches
// and the design resolution. The client installs it once at start-up.
#pragma once

#include <cstdint>

#include "lark/scene/ConsoleViewAccess.h"

namespace lark {

class GLView;

class GLViewConsoleAccess : public ConsoleViewAccess {
public:
    // Installs the process-wide access (idempotent).
    static void install();

    void handleTouchBegin(intptr_t id, float x, float y) override;
    void handleTouchMove(intptr_t id, float x, float y) override;
    void handleTouchEnd(intptr_t id, float x, float y) override;
    void setDesignResolutionSize(float width, float height, int policy) override;
    int getResolutionPolicy() const override;

private:
    // The director's view when it is a GLView; null (and a log line) when
    // there is none.
    static GLView* view();
};

}  // namespace lark
