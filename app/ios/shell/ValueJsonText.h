// A value of the document model written as compact JSON text, the way the
// platform's JSON writer takes objects: the top is a dictionary or a list;
// texts are UTF-8; dictionary keys are texts (written in sorted order, so
// the same value always gives the same text); numbers are finite; a null
// value is JSON null. Anything else is not JSON and gives no text. Any
// thread.
#pragma once

#include <optional>
#include <string>

#include "lark/base/Value.h"

namespace pelu {

std::optional<std::string> valueToJsonText(const lark::Value& value);

}  // namespace pelu
