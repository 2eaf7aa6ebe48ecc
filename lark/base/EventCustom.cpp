/*
 * Builds a custom event from its name, starting with a null payload.
 */
#include "lark/base/EventCustom.h"

namespace lark {

EventCustom::EventCustom(const std::string& eventName)
    : Event(Type::CUSTOM), _userData(nullptr), _eventName(eventName) {}

EventCustom::~EventCustom() = default;

}  // namespace lark
