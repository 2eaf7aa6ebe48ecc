// The speech service's result text: {"ws":[{"cw":[{"w":"..."}, ...]}, ...]};
// the recognised text is every "w" of every group and candidate in order.
#pragma once

#include <optional>
#include <string>

namespace pelu {

class RecognitionResultParser {
public:
    // Null text gives null; text that is not JSON, or JSON of another shape,
    // gives what it holds of the shape (often ""). Nesting depth does not
    // matter: the parse does not recurse.
    static std::optional<std::string> stringFromJson(const std::string* text);
};

}  // namespace pelu
