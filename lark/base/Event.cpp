/*
 * Starts each event unstopped and without a target, whatever its type.
 */
#include "lark/base/Event.h"

namespace lark {

Event::Event(Type type) : _type(type), _isStopped(false), _currentTarget(nullptr) {}

Event::~Event() = default;

}  // namespace lark
