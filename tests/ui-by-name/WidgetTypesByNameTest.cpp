// Every widget class an editor file may name comes from the object factory
// by that name. This binary names no widget class: the classes reach it
// only through registerWidgetTypes, as they reach a statically linked
// editor reader.
#include <gtest/gtest.h>

#include <string>

#include "lark/base/ObjectFactory.h"
#include "lark/scene/Node.h"
#include "lark/ui/WidgetTypes.h"
#include "tests/support/DirectorGLTest.h"

namespace lark {
namespace {

class WidgetTypesByNameTest : public test::DirectorGLTest {};

TEST_F(WidgetTypesByNameTest, EachRegisteredNameGivesItsClass) {
    ui::registerWidgetTypes();
    // name, the description the object gives
    const std::pair<const char*, const char*> kinds[] = {
        {"Layout", "Layout"},           {"Button", "Button"}, {"CheckBox", "CheckBox"},
        {"RadioButton", "RadioButton"}, {"Slider", "Slider"}, {"ImageView", "ImageView"},
        {"LoadingBar", "LoadingBar"},   {"Text", "Label"},    {"TextBMFont", "TextBMFont"},
        {"TextAtlas", "TextAtlas"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        Ref* made = ObjectFactory::getInstance()->createObject(kind.first);
        auto* node = dynamic_cast<Node*>(made);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getDescription(), kind.second);
    }
    // Registering again changes nothing.
    ui::registerWidgetTypes();
    EXPECT_NE(ObjectFactory::getInstance()->createObject("Button"), nullptr);
}

}  // namespace
}  // namespace lark
