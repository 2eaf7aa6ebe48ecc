/*
 * Keeps the process-wide OpenAL output choice in one function-local static, built as the default
 * on first use; setting replaces its contents, so references handed out earlier see the new
 * choice.
 */
#include "lark/audio/ios/standin/OpenALOutput.h"

#include <utility>

namespace lark {
namespace experimental {
namespace standin {
namespace {

OpenALOutput& slot() {
    static OpenALOutput output = defaultOpenALOutput();
    return output;
}

}  // namespace

OpenALOutput defaultOpenALOutput() {
    OpenALOutput output;
    output.openDevice = [] { return alcOpenDevice(nullptr); };
    return output;
}

void setOpenALOutput(OpenALOutput output) {
    slot() = std::move(output);
}

const OpenALOutput& currentOpenALOutput() {
    return slot();
}

}  // namespace standin
}  // namespace experimental
}  // namespace lark
