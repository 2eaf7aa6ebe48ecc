/*
 * Moves a widget between following its renderer's size and keeping its own, with the earlier
 * setting held in a bool the caller owns.
 */
#include "lark/ui/NineSliceSizing.h"

#include "lark/ui/Widget.h"

namespace lark {
namespace ui {
namespace nine_slice_sizing {

void follow(Widget* widget, bool nineSliceOn, bool* previousIgnoreSize) {
    if (nineSliceOn) {
        const bool ignoredBefore = widget->isIgnoreContentAdaptWithSize();
        // Saved only after this call: a widget that asks accepts here gets false stored over it.
        widget->ignoreContentAdaptWithSize(false);
        *previousIgnoreSize = ignoredBefore;
    } else {
        widget->ignoreContentAdaptWithSize(*previousIgnoreSize);
    }
}

bool accepts(bool nineSliceOn, bool ignore, bool* previousIgnoreSize) {
    if (nineSliceOn && ignore) {
        return false;
    }
    *previousIgnoreSize = ignore;
    return true;
}

}  // namespace nine_slice_sizing

}  // namespace ui
}  // namespace lark
