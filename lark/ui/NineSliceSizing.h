// The size rule of the widgets with a nine-slice option (button, image
// view, progress bar, slider): while nine-slicing, a widget keeps the size
// given to it (a nine-sliced image has no natural size to follow) and
// refuses to follow its renderer; turning nine-slice off restores the
// setting it had before.
#pragma once

namespace lark {
namespace ui {

class Widget;

namespace nine_slice_sizing {

// After the nine-slice flag changed to `nineSliceOn`: on, the widget stops
// following its renderer and `previousIgnoreSize` remembers whether it
// did; off, it takes that setting back.
void follow(Widget* widget, bool nineSliceOn, bool* previousIgnoreSize);

// Whether the widget may take `ignore` as its ignore-size setting; a taken
// setting is remembered in `previousIgnoreSize`.
bool accepts(bool nineSliceOn, bool ignore, bool* previousIgnoreSize);

}  // namespace nine_slice_sizing

}  // namespace ui
}  // namespace lark
