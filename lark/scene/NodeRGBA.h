// The older colour-and-opacity interface and the node that implements it.
//
// __RGBAProtocol lets code that predates the colour cascade on every node
// drive colour and opacity through one interface pointer; __NodeRGBA is a
// plain node that answers it with the node's own operations (the cascade
// rules are the node's). Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Color.h"
#include "lark/scene/Node.h"

namespace lark {

class __RGBAProtocol {
public:
    // The order of the operations is fixed: the script bindings rely on it.
    virtual ~__RGBAProtocol() = default;
    virtual void setColor(const Color3B& color) = 0;
    virtual const Color3B& getColor() const = 0;
    virtual const Color3B& getDisplayedColor() const = 0;
    virtual uint8_t getDisplayedOpacity() const = 0;
    virtual uint8_t getOpacity() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() const = 0;
    virtual bool isCascadeColorEnabled() const = 0;
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    virtual void updateDisplayedColor(const Color3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() const = 0;
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    virtual void updateDisplayedOpacity(uint8_t parentOpacity) = 0;
};

class __NodeRGBA : public Node, public __RGBAProtocol {
public:
    static __NodeRGBA* create();

    __NodeRGBA() = default;
    ~__NodeRGBA() override = default;

    // Node's operations, which also answer the protocol.
    void setColor(const Color3B& color) override { Node::setColor(color); }
    const Color3B& getColor() const override { return Node::getColor(); }
    const Color3B& getDisplayedColor() const override { return Node::getDisplayedColor(); }
    uint8_t getDisplayedOpacity() const override { return Node::getDisplayedOpacity(); }
    uint8_t getOpacity() const override { return Node::getOpacity(); }
    void setOpacity(uint8_t opacity) override { Node::setOpacity(opacity); }
    void setOpacityModifyRGB(bool value) override { Node::setOpacityModifyRGB(value); }
    bool isOpacityModifyRGB() const override { return Node::isOpacityModifyRGB(); }
    bool isCascadeColorEnabled() const override { return Node::isCascadeColorEnabled(); }
    void setCascadeColorEnabled(bool enabled) override { Node::setCascadeColorEnabled(enabled); }
    void updateDisplayedColor(const Color3B& parentColor) override {
        Node::updateDisplayedColor(parentColor);
    }
    bool isCascadeOpacityEnabled() const override { return Node::isCascadeOpacityEnabled(); }
    void setCascadeOpacityEnabled(bool enabled) override { Node::setCascadeOpacityEnabled(enabled); }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        Node::updateDisplayedOpacity(parentOpacity);
    }
};

}  // namespace lark
