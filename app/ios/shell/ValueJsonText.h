// A value of the document model written as compact JSON text, the way the
// platform's JSON writer takes objects: the top is a dictionary or a list;
// texts are UTF-8; dictionary keys are texts (written in sorted order, so
// the same value always gives the same text); numbers are finite; a null
// value is JSON null. Containers nest at most kMaxJsonNestingDepth deep,
// as deep as the property-list reader and writer let them, so a value of a
// property list always converts and a deeper one cannot exhaust the stack of
// the thread that writes it. Anything else is not JSON, or too deep, and
// gives no text (and a log line). Any thread.
#pragma once

#include <optional>
#include <string>

#include "lark/base/Value.h"
#include "lark/platform/PlistReader.h"

namespace pelu {

// Containers within containers: the top one is at depth 1.
constexpr int kMaxJsonNestingDepth = lark::PlistReader::kMaxNestingDepth;

std::optional<std::string> valueToJsonText(const lark::Value& value);

}  // namespace pelu
