// A key going down or up. Only scripts create these on this platform; the
// key-code numbers are whatever the script side's "parseKeyCode" produces,
// so the engine never interprets them.
#pragma once

#include <cstdint>

#include "lark/base/Event.h"

namespace lark {

class EventKeyboard : public Event {
public:
    // Opaque: any 32-bit value the scripts hand over is a valid key code.
    enum class KeyCode : int32_t {};

    EventKeyboard(KeyCode keyCode, bool isPressed);
    ~EventKeyboard() override;

private:
    KeyCode _keyCode;
    bool _isPressed;

    friend class EventListenerKeyboard;
};

}  // namespace lark
