// The widget classes an editor file may name, entered in the object factory
// before main. This file is built into every program that uses the widgets
// (lark_ui_linked), never into the layer's archive: nothing refers to these
// records, and a linker keeps no archive member nothing refers to. A name
// asked for before its registration would never be made by name, so all of
// them are here, ahead of any request.
#include "lark/base/ObjectFactory.h"
#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/PageView.h"
#include "lark/ui/RadioButton.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "lark/ui/TextField.h"

namespace lark {
namespace ui {
namespace {

using TInfo = ObjectFactory::TInfo;

const TInfo kButtonType("Button", &Button::createInstance);
const TInfo kCheckBoxType("CheckBox", &CheckBox::createInstance);
const TInfo kImageViewType("ImageView", &ImageView::createInstance);
const TInfo kLayoutType("Layout", &Layout::createInstance);
const TInfo kListViewType("ListView", &ListView::createInstance);
const TInfo kLoadingBarType("LoadingBar", &LoadingBar::createInstance);
const TInfo kPageViewType("PageView", &PageView::createInstance);
const TInfo kRadioButtonType("RadioButton", &RadioButton::createInstance);
const TInfo kScrollViewType("ScrollView", &ScrollView::createInstance);
const TInfo kSliderType("Slider", &Slider::createInstance);
const TInfo kTextType("Text", &Text::createInstance);
const TInfo kTextAtlasType("TextAtlas", &TextAtlas::createInstance);
const TInfo kTextBMFontType("TextBMFont", &TextBMFont::createInstance);
const TInfo kTextFieldType("TextField", &TextField::createInstance);

}  // namespace
}  // namespace ui
}  // namespace lark
