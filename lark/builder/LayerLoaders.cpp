// Layers, coloured and gradient layers, and menus.
#include "lark/builder/ConcreteLoaders.h"
#include "lark/menu/Menu.h"
#include "lark/scene/Layer.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/LayerGradient.h"

namespace larkbuilder {

LKB_DEFINE_LOADER_CREATE(LayerLoader)
LKB_DEFINE_LOADER_CREATE(LayerColorLoader)
LKB_DEFINE_LOADER_CREATE(LayerGradientLoader)
LKB_DEFINE_LOADER_CREATE(MenuLoader)

lark::Node* LayerLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return lark::Layer::create();
}

void LayerLoader::applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                            LKBReader* reader) {
    // The cast is unchecked: a loader that inherits this method must make a Layer or a class
    // derived from it, as the colour and gradient loaders below do.
    auto* layer = static_cast<lark::Layer*>(node);
    if (isNamed(name, "isTouchEnabled")) {
        layer->setTouchEnabled(value);
    } else if (isNamed(name, "isAccelerometerEnabled")) {
        layer->setAccelerometerEnabled(value);
    } else if (!isNamed(name, "isMouseEnabled") && !isNamed(name, "isKeyboardEnabled")) {
        // The mouse and keyboard flags are known names without effect: keeping them from this call
        // stops NodeLoader from storing them as custom properties. Other flags go on, so "visible"
        // still reaches the node and an unknown name becomes a custom property.
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

lark::Node* LayerColorLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return lark::LayerColor::create();
}

void LayerColorLoader::applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                                  const lark::Color3B& value, LKBReader* reader) {
    if (isNamed(name, "color")) {
        // Colour and opacity are set through Node, while the blend function below needs the cast
        // to LayerColor.
        node->setColor(value);
    } else {
        // Handed to LayerLoader rather than straight to NodeLoader, so that whatever layers in
        // general know stays in the chain.
        LayerLoader::applyColor(node, parent, name, value, reader);
    }
}

void LayerColorLoader::applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                                 LKBReader* reader) {
    if (isNamed(name, "opacity")) {
        node->setOpacity(value);
    } else {
        LayerLoader::applyByte(node, parent, name, value, reader);
    }
}

void LayerColorLoader::applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                      const lark::BlendFunc& value, LKBReader* reader) {
    if (isNamed(name, "blendFunc")) {
        static_cast<lark::LayerColor*>(node)->setBlendFunc(value);
    } else {
        LayerLoader::applyBlendFunc(node, parent, name, value, reader);
    }
}

lark::Node* LayerGradientLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return lark::LayerGradient::create();
}

void LayerGradientLoader::applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                                     const lark::Color3B& value, LKBReader* reader) {
    auto* gradient = static_cast<lark::LayerGradient*>(node);
    // A gradient takes its two end colours by their own names. A plain "color" is not matched here
    // and goes on to LayerLoader, past LayerColorLoader.
    if (isNamed(name, "startColor")) {
        gradient->setStartColor(value);
    } else if (isNamed(name, "endColor")) {
        gradient->setEndColor(value);
    } else {
        LayerLoader::applyColor(node, parent, name, value, reader);
    }
}

void LayerGradientLoader::applyByte(lark::Node* node, lark::Node* parent, const std::string& name,
                                    uint8_t value, LKBReader* reader) {
    auto* gradient = static_cast<lark::LayerGradient*>(node);
    // Follows the colours: each end has its own opacity, and a plain "opacity" goes on to
    // LayerLoader.
    if (isNamed(name, "startOpacity")) {
        gradient->setStartOpacity(value);
    } else if (isNamed(name, "endOpacity")) {
        gradient->setEndOpacity(value);
    } else {
        LayerLoader::applyByte(node, parent, name, value, reader);
    }
}

void LayerGradientLoader::applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                         const lark::BlendFunc& value, LKBReader* reader) {
    if (isNamed(name, "blendFunc")) {
        static_cast<lark::LayerGradient*>(node)->setBlendFunc(value);
    } else {
        LayerLoader::applyBlendFunc(node, parent, name, value, reader);
    }
}

void LayerGradientLoader::applyPoint(lark::Node* node, lark::Node* parent, const std::string& name,
                                     const lark::Vec2& value, LKBReader* reader) {
    if (isNamed(name, "vector")) {
        // The pair is used exactly as parsePoint() read it, with no container or resolution scale
        // taken into account. Other points, such as the anchor point, go on down the chain.
        static_cast<lark::LayerGradient*>(node)->setVector(value);
    } else {
        LayerLoader::applyPoint(node, parent, name, value, reader);
    }
}

lark::Node* MenuLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    lark::Menu* menu = lark::Menu::create();
    if (menu != nullptr) {
        // The size is zeroed while the menu is being made, before its properties are read, so a
        // content size in the document can still replace it. A menu that could not be created is
        // passed back as null.
        menu->setContentSize(lark::Size(0.0f, 0.0f));
    }
    return menu;
}

}  // namespace larkbuilder
