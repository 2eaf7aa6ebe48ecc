// A layer that also answers the older colour-and-opacity interface, every
// entry forwarding to the node's own operations. Main thread only.
#pragma once

#include <cstdint>
#include <new>

#include "lark/base/math/Color.h"
#include "lark/scene/Layer.h"
#include "lark/scene/NodeRGBA.h"

namespace lark {

// Both bases declare this set of operations, and each override here answers for the protocol by
// calling the Layer version. The class adds no fields, so a caller holding a __RGBAProtocol and
// one holding the Layer read and change the same state.
class __LayerRGBA : public Layer, public __RGBAProtocol {
public:
    static __LayerRGBA* create() { return createAutoreleased<__LayerRGBA>(); }

    __LayerRGBA() = default;
    ~__LayerRGBA() override = default;

    // The explicit Layer:: matters here and in the methods below: an unqualified call would pick
    // this override again and recurse without end.
    void setColor(const Color3B& color) override { Layer::setColor(color); }
    const Color3B& getColor() const override { return Layer::getColor(); }
    const Color3B& getDisplayedColor() const override { return Layer::getDisplayedColor(); }
    uint8_t getDisplayedOpacity() const override { return Layer::getDisplayedOpacity(); }
    uint8_t getOpacity() const override { return Layer::getOpacity(); }
    void setOpacity(uint8_t opacity) override { Layer::setOpacity(opacity); }
    void setOpacityModifyRGB(bool value) override { Layer::setOpacityModifyRGB(value); }
    bool isOpacityModifyRGB() const override { return Layer::isOpacityModifyRGB(); }
    bool isCascadeColorEnabled() const override { return Layer::isCascadeColorEnabled(); }
    void setCascadeColorEnabled(bool enabled) override { Layer::setCascadeColorEnabled(enabled); }
    // The parent's colour is passed on untouched; combining it with the node's own is left to
    // Layer, as with the opacity below.
    void updateDisplayedColor(const Color3B& parentColor) override {
        Layer::updateDisplayedColor(parentColor);
    }
    bool isCascadeOpacityEnabled() const override { return Layer::isCascadeOpacityEnabled(); }
    void setCascadeOpacityEnabled(bool enabled) override { Layer::setCascadeOpacityEnabled(enabled); }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        Layer::updateDisplayedOpacity(parentOpacity);
    }
};

}  // namespace lark
