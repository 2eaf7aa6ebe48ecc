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

template <typename Class>
bool is(const lark::ui::Widget* widget) {
    return dynamic_cast<const Class*>(widget) != nullptr;
}

}  // namespace

int64_t WidgetHeapWeight::classKiB(const lark::ui::Widget* widget) {
    using namespace lark::ui;
    if (widget == nullptr) {
        return 0;
    }
    // Derived classes before their bases: list and page views are scroll
    // views, which are layouts.
    if (is<ScrollView>(widget)) return 23;
    if (is<Layout>(widget)) return UiReadBudget::kPanelKiB;
    if (is<Slider>(widget)) return 11;
    if (is<AbstractCheckButton>(widget) || is<Button>(widget)) return 10;
    if (is<TextField>(widget)) return 9;
    if (is<TextAtlas>(widget) || is<TextBMFont>(widget) || is<Text>(widget)) return 5;
    if (is<ImageView>(widget) || is<LoadingBar>(widget) || is<RichText>(widget)) return 3;
    return kLightestKiB;
}

int64_t WidgetHeapWeight::of(const lark::ui::Widget* widget) {
    return widget != nullptr ? _classKiB.of(widget, classKiB) : 0;
}

}  // namespace larkstudio
