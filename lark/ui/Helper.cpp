/*
 * Answers questions about widgets, text and rectangles without keeping any state between calls.
 * The three searches share one tree walk and differ in the test they hand it. The text and
 * rectangle functions work on values and return an empty result when their input cannot be used.
 */
#include "lark/ui/Helper.h"

#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/StringUtils.h"
#include "lark/scene/Director.h"
#include "lark/ui/Widget.h"
#include "lark/ui/WidgetSearchOrder.h"

namespace lark {
namespace ui {

Widget* Helper::seekWidgetByTag(Widget* root, int32_t tag) {
    return walkWidgetsInSearchOrder(root, [tag](const Widget* widget) { return widget->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return walkWidgetsInSearchOrder(root,
                                    [&name](const Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int32_t tag) {
    return walkWidgetsInSearchOrder(root,
                                    [tag](const Widget* widget) { return widget->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                             std::string::size_type length) {
    std::u32string characters;
    // Working in UTF-32 counts code points, not bytes: start 1 and length 3 of "héllo" give "éll",
    // which is four bytes. A start equal to the character count returns here, as substr would
    // accept it and one beyond would throw. A length past the end is cut by substr.
    if (!StringUtils::UTF8ToUTF32(text, characters) || start >= characters.size()) {
        return "";
    }
    std::string result;
    if (!StringUtils::UTF32ToUTF8(characters.substr(start, length), result)) {
        return "";
    }
    return result;
}

// Each axis is judged alone, by its length and not its origin. For a 40 by 40 texture, insets at
// (10, 10) sized 50 by 20 become (20, 10) sized 1 by 20.
Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
    float x = capInsets.origin.x;
    float y = capInsets.origin.y;
    float width = capInsets.size.width;
    float height = capInsets.size.height;
    if (textureSize.width < width) {
        x = textureSize.width / 2.0f;
        width = textureSize.width > 0.0f ? 1.0f : 0.0f;
    }
    if (textureSize.height < height) {
        y = textureSize.height / 2.0f;
        height = textureSize.height > 0.0f ? 1.0f : 0.0f;
    }
    return Rect(x, y, width, height);
}

Rect Helper::convertBoundingBoxToScreen(Node* node) {
    Director* director = Director::getInstance();
    const GLViewProtocol* view = director->getOpenGLView();
    if (node == nullptr || view == nullptr) {
        log("Helper::convertBoundingBoxToScreen: %s", node == nullptr ? "no node" : "no GL view");
        return Rect::ZERO;
    }
    const Size& frame = view->getFrameSize();
    const float scaleX = view->getScaleX();
    const float scaleY = view->getScaleY();
    const Size& window = director->getWinSize();
    const Size& size = node->getContentSize();
    const Vec2 leftBottom = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 rightTop = node->convertToWorldSpace(Vec2(size.width, size.height));
    // Positions are measured from the centres of window and frame, which coincide. With a 960 by
    // 640 frame, a 480 by 320 window and scale 2, a node from (140, 210) to (240, 260) gives left
    // 480 - 200 = 280, top 320 - 200 = 120 and size 200 by 100.
    const float left = frame.width / 2.0f + (leftBottom.x - window.width / 2.0f) * scaleX;
    // Screen y grows downward, so the upper corner gives the top and the offset is subtracted.
    const float top = frame.height / 2.0f - (rightTop.y - window.height / 2.0f) * scaleY;
    return Rect(left, top, (rightTop.x - leftBottom.x) * scaleX, (rightTop.y - leftBottom.y) * scaleY);
}

}  // namespace ui
}  // namespace lark
