// Custom command: a callback run in queue order.
#include "lark/renderer/CustomCommand.h"

namespace lark {

CustomCommand::CustomCommand() {
    _type = Type::CUSTOM;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalOrder, const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
}

void CustomCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
}

void CustomCommand::execute() {
    if (func) {
        func();
    }
}

}  // namespace lark
