// What an image-bearing widget reports about an image it shows: where the
// image came from (0 an image file, 1 a sprite frame name), its file or
// frame name, and the sprite sheet it belongs to (empty when the widget does
// not know it).
#pragma once

#include <cstdint>
#include <string>

namespace lark {
namespace ui {

struct ResourceInfo {
    int32_t type = 0;
    std::string file;
    std::string plist;
};

}  // namespace ui
}  // namespace lark
