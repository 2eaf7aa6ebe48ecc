// The speech service's result text: any bytes give a text no longer than
// the input (the words are copied out of it), at any nesting depth.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/ios/voice/RecognitionResultParser.h"
#include "fuzz/FuzzChecks.h"

namespace lark {
namespace fuzz {

void fuzzRecognitionResult(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> words = pelu::RecognitionResultParser::stringFromJson(&text);
    fuzzCheck(words.has_value(), "RecognitionResult", "a text for any text");
    fuzzCheck(words->size() <= size, "RecognitionResult", "no longer than the input");
    touch(words->data(), words->size());
}

}  // namespace fuzz
}  // namespace lark
