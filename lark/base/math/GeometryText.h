// Readers of the brace-and-comma text forms of property lists, sprite
// sheets and editor files: a point or size "{x,y}" and a rectangle
// "{{x,y},{w,h}}". Malformed text gives the zero value.
//
// Text before the first "{" and after the closing brace is ignored, spaces
// may lead a number, and numbers keep at most seven decimals.
#pragma once

#include <string>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {

Vec2 pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);
Rect rectFromString(const std::string& text);

}  // namespace lark
