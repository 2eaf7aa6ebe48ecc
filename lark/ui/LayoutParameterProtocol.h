// Anything a layout can place: it answers with its current layout
// parameter (null when it has none).
#pragma once

namespace lark {
namespace ui {

class LayoutParameter;

class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

}  // namespace ui
}  // namespace lark
