/*
 * Keeps up to three image nodes as children and switches between them by visibility alone. The
 * image setters, unselected and setEnabled all finish in updateImagesVisibility, which decides
 * from _enabled and the presence of a disabled image. Only selected brings up the pressed image,
 * and unselected takes it away again.
 */
#include "lark/menu/MenuItemSprite.h"

namespace lark {

namespace {

void show(Node* image, bool visible) {
    if (image != nullptr) {
        image->setVisible(visible);
    }
}

}  // namespace

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, Node* disabledImage) {
    return create(normalImage, selectedImage, disabledImage, Callback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, const Callback& callback) {
    return create(normalImage, selectedImage, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                       const Callback& callback) {
    return createAutoreleased<MenuItemSprite>(&MenuItemSprite::initWithNormalSprite, normalImage,
                                              selectedImage, disabledImage, callback);
}

MenuItemSprite::MenuItemSprite() : _normalImage(nullptr), _selectedImage(nullptr), _disabledImage(nullptr) {}

MenuItemSprite::~MenuItemSprite() {
    // Each slot holds its own reference besides the child list's, so each is released here.
    for (Node* image : {_normalImage, _selectedImage, _disabledImage}) {
        if (image != nullptr) {
            image->release();
        }
    }
}

bool MenuItemSprite::initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                          const Callback& callback) {
    initWithCallback(callback);
    // The normal image goes first because the other two setters compare their argument with it:
    // the same node given twice is quietly skipped instead of being refused with a log line.
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    // Tests the field, not the argument, since an image that already has a parent is refused and
    // never reaches the slot.
    if (_normalImage != nullptr) {
        setContentSize(_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    // Passing the current image again ends here; replaceChildSlot would refuse it, as this item is
    // already its parent.
    if (image == _normalImage ||
        !replaceChildSlot(&_normalImage, image, "MenuItemSprite::setNormalImage", "image")) {
        return;
    }
    // Removing the normal image leaves the content size as it was.
    if (image != nullptr) {
        setContentSize(image->getContentSize());
    }
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (image == _normalImage ||
        !replaceChildSlot(&_selectedImage, image, "MenuItemSprite::setSelectedImage", "image")) {
        return;
    }
    // Hides the new image unless the current state calls for it; a node is visible by default and
    // would otherwise be drawn together with the normal one.
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == _normalImage ||
        !replaceChildSlot(&_disabledImage, image, "MenuItemSprite::setDisabledImage", "image")) {
        return;
    }
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    if (!_enabled) {
        return;
    }
    MenuItem::selected();
    // Without a normal image a press changes no visibility.
    if (_normalImage == nullptr) {
        return;
    }
    show(_disabledImage, false);
    if (_selectedImage != nullptr) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

// Has no enabled check: an item disabled during a press must still drop its selected state, and
// the update picks the right images for either state.
void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled != enabled) {
        // The base call stores _enabled, which the update reads, so it has to come first.
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

void MenuItemSprite::updateImagesVisibility() {
    if (_enabled) {
        show(_normalImage, true);
        show(_selectedImage, false);
        show(_disabledImage, false);
    } else if (_disabledImage != nullptr) {
        show(_normalImage, false);
        show(_selectedImage, false);
        show(_disabledImage, true);
    } else {
        // Disabled without a disabled image: the normal one stands in for it.
        show(_normalImage, true);
        show(_selectedImage, false);
    }
}

}  // namespace lark
