/*
 * Keeps the key code and direction private for the befriended keyboard listener.
 */
#include "lark/base/EventKeyboard.h"

namespace lark {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

EventKeyboard::~EventKeyboard() = default;

}  // namespace lark
