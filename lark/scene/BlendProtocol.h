// The interface of nodes whose drawing blends with what is below them
// through a settable GL blend function (coloured layers, labels).
#pragma once

#include "lark/base/math/BlendFunc.h"

namespace lark {

class BlendProtocol {
public:
    // The order of the operations is fixed: the script bindings rely on it.
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace lark
