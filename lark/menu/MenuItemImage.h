// A sprite menu item whose images are sprites made from image files or
// sprite frames. Main thread only.
#pragma once

#include <string>

#include "lark/menu/MenuItemSprite.h"

namespace lark {

class SpriteFrame;

class MenuItemImage : public MenuItemSprite {
public:
    // Autoreleased; create() has no images yet.
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage = "");
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const Callback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const Callback& callback);

    MenuItemImage() = default;

    // No images, no callback.
    bool init() override;

    // Each non-empty file name becomes a sprite (a file that cannot be
    // loaded gives no image, with the sprite's log line); always true.
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const Callback& callback);

    // Each image becomes a new sprite showing the frame (null: no image).
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

    MenuItemImage(const MenuItemImage&) = delete;
    MenuItemImage& operator=(const MenuItemImage&) = delete;
};

}  // namespace lark
