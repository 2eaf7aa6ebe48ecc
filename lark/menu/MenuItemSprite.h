// A menu item that shows one of three images: normal, selected while
// pressed, disabled while disabled (any node; each may be absent).
//
// The images are children anchored at (0, 0); the item takes the normal
// image's size. Without a selected image the normal one stays on show
// while pressed; without a disabled image the normal one shows while
// disabled. Main thread only.
#pragma once

#include "lark/menu/MenuItem.h"

namespace lark {

class MenuItemSprite : public MenuItem {
public:
    // Autoreleased.
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage = nullptr);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, const Callback& callback);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                  const Callback& callback);

    MenuItemSprite();
    ~MenuItemSprite() override;

    // A disabled item shows no pressed image.
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // Added after MenuItem's operations: shows the images of the enabled
    // state (normal) or the disabled one.
    virtual void updateImagesVisibility();

    // Always true.
    bool initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                              const Callback& callback);

    // Each replaces one image (null removes it); the old one is removed
    // with cleanup. An image that already has a parent (including one that
    // plays another part of this item) is refused with a log line.
    // setSelectedImage and setDisabledImage do nothing when given the
    // normal image.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    MenuItemSprite(const MenuItemSprite&) = delete;
    MenuItemSprite& operator=(const MenuItemSprite&) = delete;

protected:
    // Retained besides being children, so an image removed behind the
    // item's back is never a dangling pointer.
    Node* _normalImage;
    Node* _selectedImage;
    Node* _disabledImage;
};

}  // namespace lark
