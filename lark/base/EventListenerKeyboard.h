// Keyboard listener: key down goes to onKeyPressed, key up to
// onKeyReleased, with the key code passed on unchanged.
#pragma once

#include <functional>
#include <string>

#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListener.h"

namespace lark {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__lk_keyboard"

    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();

    EventListenerKeyboard();
    ~EventListenerKeyboard() override;
    bool init();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;
};

}  // namespace lark
