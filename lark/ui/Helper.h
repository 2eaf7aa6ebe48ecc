// Functions shared by the widgets, the editor readers and the scripts:
// searching a widget tree, a substring of UTF-8 text counted in characters,
// cap insets kept within a texture, the screen rectangle of a node, and the
// layout pass that refreshes layout components down a tree.
//
// Implementation: Helper.cpp (searches, text, rectangles), HelperLayout.cpp
// (the layout pass and its process-wide switch). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"

namespace lark {

class Node;

namespace ui {

class Widget;

class Helper {
public:
    // The first widget of the tree under root (root included, a node before
    // its children, children in order) whose tag, name or action tag
    // matches; null when none does or root is null. Children that are not
    // widgets are not searched, nor is anything below them
    // (WidgetSearchOrder.h). For many action tags under one root, an
    // ActionTagIndex finds the same widgets in one walk.
    static Widget* seekWidgetByTag(Widget* root, int32_t tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int32_t tag);

    // At most `length` characters from character `start` on; "" when the
    // text is not valid UTF-8 or start lies past its last character.
    static std::string getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                                std::string::size_type length);

    // The insets, except that an axis larger than the texture gets the
    // texture's middle pixel (1 wide, 0 for an empty texture).
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    // The node's content rectangle in the frame's pixels, origin top left,
    // y growing downward; Rect::ZERO (with a log line) without a node or a
    // GL view.
    static Rect convertBoundingBoxToScreen(Node* node);

    // Refreshes the layout components of root's children, each of which
    // goes on with its own children; nothing while the layout pass is off.
    static void doLayout(Node* root);
    // Turns the layout pass on or off for the whole process.
    static void changeLayoutSystemActiveState(bool active);
};

}  // namespace ui
}  // namespace lark
