// Menu items: the activation callback and the image item's frames.
#include "lark/builder/ConcreteLoaders.h"
#include "lark/menu/MenuItem.h"
#include "lark/menu/MenuItemImage.h"

namespace larkbuilder {

LKB_DEFINE_LOADER_CREATE(MenuItemImageLoader)

void MenuItemLoader::applySelector(lark::Node* node, lark::Node* parent, const std::string& name,
                                   const LKBSelectorBinding* value, LKBReader* reader) {
    // Other names are passed on first, even with a null value, so that an unknown name is still
    // logged when its callback was not resolved.
    if (!isNamed(name, "block")) {
        NodeLoader::applySelector(node, parent, name, value, reader);
        return;
    }
    // Null arrives when parseSelector() found no handler; the item then keeps whatever callback it
    // has.
    if (value == nullptr || value->handler == nullptr || value->target == nullptr) {
        return;
    }
    // By value: the item does not keep its target alive.
    const LKBMenuHandler handler = value->handler;
    // The binding is a local of applySelectorProperty() and is gone after this call, so the
    // closure must hold copies of its two members and not the pointer to it.
    lark::Ref* target = value->target;
    static_cast<lark::MenuItem*>(node)->setCallback(
        [handler, target](lark::Ref* sender) { (target->*handler)(sender); });
}

void MenuItemLoader::applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                               LKBReader* reader) {
    if (isNamed(name, "isEnabled")) {
        static_cast<lark::MenuItem*>(node)->setEnabled(value);
    } else {
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

lark::Node* MenuItemImageLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return lark::MenuItemImage::create();
}

void MenuItemImageLoader::applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                                           lark::SpriteFrame* value, LKBReader* reader) {
    auto* item = static_cast<lark::MenuItemImage*>(node);
    if (isNamed(name, "normalSpriteFrame")) {
        // The null test sits inside the name's branch: a frame that could not be read leaves the
        // item's present frame in place, and the known name is not passed on to be logged as
        // unexpected. The other two states work the same way.
        if (value != nullptr) {
            item->setNormalSpriteFrame(value);
        }
    } else if (isNamed(name, "selectedSpriteFrame")) {
        if (value != nullptr) {
            item->setSelectedSpriteFrame(value);
        }
    } else if (isNamed(name, "disabledSpriteFrame")) {
        if (value != nullptr) {
            item->setDisabledSpriteFrame(value);
        }
    } else {
        MenuItemLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

}  // namespace larkbuilder
