// Every class an editor file may name is made by that name from the first
// request on, in a program that never names the class itself, never calls a
// registering function and never refers to the files the classes live in:
// the registrations are in place before main however the program is linked.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <typeinfo>

#include "lark/base/ObjectFactory.h"
#include "lark/base/Ref.h"
#include "tests/support/DirectorGLTest.h"

namespace lark {
namespace {

class NamesBeforeMainTest : public test::DirectorGLTest {};

// Whether the mangled type name ends in this unqualified class name, so
// the test can tell the made class without naming it.
bool isClassNamed(const Ref& object, const std::string& name) {
    const std::string mangled = typeid(object).name();
    const std::string tail = std::to_string(name.size()) + name + "E";
    return mangled.size() >= tail.size() &&
           mangled.compare(mangled.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(NamesBeforeMainTest, AllThirtyEightNamesGiveTheirClassOnTheFirstRequest) {
    const char* const names[] = {
        // widgets
        "Button", "CheckBox", "ImageView", "Layout", "ListView", "LoadingBar", "PageView", "RadioButton",
        "ScrollView", "Slider", "Text", "TextAtlas", "TextBMFont", "TextField",
        // editor property readers
        "ButtonReader", "CheckBoxReader", "GameMapReader", "ImageViewReader", "LayoutReader",
        "ListViewReader", "LoadingBarReader", "NodeReader", "PageViewReader", "ParticleReader",
        "ScrollViewReader", "SingleNodeReader", "SliderReader", "SpriteReader", "TextAtlasReader",
        "TextBMFontReader", "TextFieldReader", "TextReader", "WidgetReader",
        // editor components
        "ComAttribute", "ComAudio", "ComController", "ComExtensionData", "ComRender"};
    ASSERT_EQ(std::size(names), 38u);
    int made = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Ref* object = ObjectFactory::getInstance()->createObject(name);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(isClassNamed(*object, name)) << typeid(*object).name();
        ++made;
    }
    EXPECT_EQ(made, 38);
}

}  // namespace
}  // namespace lark
