/*
 * Finds the heap bytes a UI read charges for a widget by testing its class against a fixed series
 * of types, where the first match decides. `of` keeps the result for each class in a memo and runs
 * the tests of classWeight through it.
 */
#include "lark/studio/readers/WidgetHeapWeight.h"

#include "lark/studio/UiReadBudget.h"
#include "lark/ui/AbstractCheckButton.h"
#include "lark/ui/Button.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/Layout.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/RichText.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "lark/ui/TextField.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

namespace {

// True for derived classes too, not just for an exact match, so the order of the tests in
// classWeight decides the result.
template <typename Class>
bool is(const lark::ui::Widget* widget) {
    return dynamic_cast<const Class*>(widget) != nullptr;
}

constexpr int64_t kKiB = 1024;

}  // namespace

WidgetHeapWeight::Weight WidgetHeapWeight::classWeight(const lark::ui::Widget* widget) {
    using namespace lark::ui;
    if (widget == nullptr) {
        return Weight{};
    }
    // Derived classes before their bases: list and page views are scroll
    // views, which are layouts.
    if (is<ScrollView>(widget)) return {24 * kKiB, "a scroll view"};
    if (is<Layout>(widget)) return {UiReadBudget::kPanelBytes, "a panel"};
    if (is<Slider>(widget)) return {12 * kKiB, "a slider"};
    if (is<AbstractCheckButton>(widget)) return {11 * kKiB, "a check box"};
    if (is<Button>(widget)) return {11 * kKiB, "a button"};
    if (is<TextField>(widget)) return {8 * kKiB, "a text field"};
    if (is<Text>(widget)) return {8 * kKiB, "a text"};
    if (is<TextAtlas>(widget) || is<TextBMFont>(widget)) return {4 * kKiB, "a label"};
    if (is<ImageView>(widget)) return {4 * kKiB, "an image view"};
    if (is<LoadingBar>(widget)) return {4 * kKiB, "a loading bar"};
    if (is<RichText>(widget)) return {4 * kKiB, "a rich text"};
    return {kLightestBytes, "a widget"};
}

const WidgetHeapWeight::Weight& WidgetHeapWeight::of(const lark::ui::Widget* widget) {
    static const Weight none;
    // Null never reaches the memo: it gets the static zero weight, which outlives the call as the
    // returned reference requires.
    return widget != nullptr ? _classWeight.of(widget, classWeight) : none;
}

}  // namespace larkstudio
