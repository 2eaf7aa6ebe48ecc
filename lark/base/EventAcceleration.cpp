/*
 * Zeroes a new sample, and copies a given one into its event, so later changes to the source do
 * not reach it.
 */
#include "lark/base/EventAcceleration.h"

namespace lark {

Acceleration::Acceleration() : x(0.0), y(0.0), z(0.0), timestamp(0.0) {}

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

EventAcceleration::~EventAcceleration() = default;

}  // namespace lark
