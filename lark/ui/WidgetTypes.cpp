#include "lark/ui/WidgetTypes.h"

#include "lark/base/ObjectFactory.h"
#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/PageView.h"
#include "lark/ui/RadioButton.h"
#include "lark/ui/RichText.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "lark/ui/TextField.h"

namespace lark {
namespace ui {

void registerWidgetTypes() {
    // Each record registers itself as it is made; a name registered
    // already keeps its first creator.
    ObjectFactory::TInfo("Layout", &Layout::createInstance);
    ObjectFactory::TInfo("ScrollView", &ScrollView::createInstance);
    ObjectFactory::TInfo("ListView", &ListView::createInstance);
    ObjectFactory::TInfo("PageView", &PageView::createInstance);

    // The controls: buttons, check and radio buttons, slider, images,
    // progress bar and the text widgets.
    ObjectFactory::TInfo("Button", &Button::createInstance);
    ObjectFactory::TInfo("CheckBox", &CheckBox::createInstance);
    ObjectFactory::TInfo("RadioButton", &RadioButton::createInstance);
    ObjectFactory::TInfo("Slider", &Slider::createInstance);
    ObjectFactory::TInfo("ImageView", &ImageView::createInstance);
    ObjectFactory::TInfo("LoadingBar", &LoadingBar::createInstance);
    ObjectFactory::TInfo("Text", &Text::createInstance);
    ObjectFactory::TInfo("TextBMFont", &TextBMFont::createInstance);
    ObjectFactory::TInfo("TextAtlas", &TextAtlas::createInstance);

    // Text entry and rich text.
    ObjectFactory::TInfo("TextField", &TextField::createInstance);
    ObjectFactory::TInfo("RichText", &RichText::createInstance);
}

}  // namespace ui
}  // namespace lark
