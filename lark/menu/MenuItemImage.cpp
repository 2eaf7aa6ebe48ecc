/*
 * Turns file names and sprite frames into Sprite nodes and passes them to MenuItemSprite, which
 * keeps them and switches between them. The creates that take file names lead to
 * initWithNormalImage, while the frame setters replace one image at a time. A null node stands for
 * an absent image along the whole path.
 */
#include "lark/menu/MenuItemImage.h"

#include "lark/scene/Sprite.h"

namespace lark {

namespace {

// An empty name gives null without asking Sprite to load anything.
Node* spriteOfFile(const std::string& file) {
    return file.empty() ? nullptr : Sprite::create(file);
}

Node* spriteOfFrame(SpriteFrame* frame) {
    // Each call makes a new sprite, so one frame can serve several images of an item although a
    // node can have only one parent.
    return frame != nullptr ? Sprite::createWithSpriteFrame(frame) : nullptr;
}

}  // namespace

MenuItemImage* MenuItemImage::create() {
    return createAutoreleased<MenuItemImage>();
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage) {
    return create(normalImage, selectedImage, disabledImage, Callback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const Callback& callback) {
    return create(normalImage, selectedImage, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const Callback& callback) {
    return createAutoreleased<MenuItemImage>(&MenuItemImage::initWithNormalImage, normalImage, selectedImage,
                                             disabledImage, callback);
}

bool MenuItemImage::init() {
    // Empty names still go through the full initialisation, which sets the callback, the enabled
    // state and the colour and opacity cascading.
    return initWithNormalImage(std::string(), std::string(), std::string(), Callback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const Callback& callback) {
    return initWithNormalSprite(spriteOfFile(normalImage), spriteOfFile(selectedImage),
                                spriteOfFile(disabledImage), callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    // A null frame removes the normal image, but the item keeps its previous content size.
    setNormalImage(spriteOfFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(spriteOfFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(spriteOfFrame(frame));
}

}  // namespace lark
