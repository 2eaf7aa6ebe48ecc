// The attribute component: values set in code, values of its parsed file,
// and the descriptions that name that file, in both forms.
#include <gtest/gtest.h>

#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/ObjectFactory.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Value.h"
#include "lark/studio/ComAttribute.h"
#include "lark/studio/SceneComponentData.h"
#include "tests/studio/ComponentDescriptionFixtures.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

// Exercises the attribute component through its typed getters, which look first at values set in
// code, then at the parsed file, and last at the default passed in. Tests reach the file either by
// calling parse directly or by handing loadSettings a description that names it. Each test gets a
// fresh fixture, and the autorelease pool is cleared after it while the search path member is
// still alive, so objects left in the pool do not carry over into the next test.
class ComAttributeTest : public ::testing::Test {
protected:
    void TearDown() override { lark::PoolManager::getInstance()->getCurrentPool()->clear(); }

    ScopedFixtureSearchPath searchPath;
};

TEST_F(ComAttributeTest, TheFactoryMakesOneNamedLKComAttribute) {
    // The class is registered as "ComAttribute", while the component's own name starts out as
    // "LKComAttribute"; the two are not interchangeable.
    auto* attribute =
        dynamic_cast<ComAttribute*>(lark::ObjectFactory::getInstance()->createObject("ComAttribute"));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->getName(), "LKComAttribute");
    EXPECT_EQ(attribute->getInt("anything", 4), 4);
}

TEST_F(ComAttributeTest, AnIntegerSetInCodeReadsAsFloatAndAsText) {
    ComAttribute* attribute = ComAttribute::create();
    attribute->setInt("level", 3);
    EXPECT_EQ(attribute->getInt("level"), 3);
    EXPECT_EQ(attribute->getFloat("level"), 3.0f);
    EXPECT_EQ(attribute->getString("level"), lark::Value(3).asString());
    EXPECT_EQ(attribute->getString("level"), "3");
    EXPECT_TRUE(attribute->getBool("level"));

    // The key is the same throughout, so each setter replaces the previous value along with its
    // type. The text "12" then reads back as the integer 12.
    attribute->setString("level", "12");
    EXPECT_EQ(attribute->getInt("level"), 12);
    attribute->setBool("level", false);
    EXPECT_EQ(attribute->getString("level"), "false");
    attribute->setFloat("level", 0.5f);
    EXPECT_EQ(attribute->getFloat("level"), 0.5f);
}

TEST_F(ComAttributeTest, ValuesSetInCodeComeBeforeTheFile) {
    ComAttribute* attribute = ComAttribute::create();
    ASSERT_TRUE(attribute->parse(lark::test::fixturePath("studio/attributes.json")));
    const struct Case {
        const char* key;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asString;
    } fromFile[] = {
        {"hp", 12, 12.0f, false, "default"},   {"speed", 2, 2.5f, false, "default"},
        {"alive", 0, 0.0f, true, "default"},   {"title", 0, 0.0f, false, "knight"},
        {"both", 99, 99.0f, false, "default"}, {"missing", -1, -1.0f, true, "default"},
    };
    // The defaults of -1 and true tell a missing key apart from one of another type. "title" holds
    // text and gives 0 as a number, not -1, and "hp" gives false as a boolean, not true. Only
    // getString falls back to its default on a type mismatch. The fraction is dropped for
    // integers, so 2.5 reads as 2.
    for (const Case& c : fromFile) {
        EXPECT_EQ(attribute->getInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(attribute->getFloat(c.key, -1.0f), c.asFloat) << c.key;
        EXPECT_EQ(attribute->getBool(c.key, true), c.asBool) << c.key;
        EXPECT_EQ(attribute->getString(c.key, "default"), c.asString) << c.key;
    }
    attribute->setInt("both", 7);
    EXPECT_EQ(attribute->getInt("both"), 7);
    // A value set in code is converted to text, whereas the number 99 from the file gave "default"
    // for the same key above.
    EXPECT_EQ(attribute->getString("both"), "7");
}

TEST_F(ComAttributeTest, AFileThatDoesNotParseLeavesOnlyTheValuesAndDefaults) {
    lark::test::TempDir dir("attributes");
    const std::string broken = dir.write("broken.json", "{\"hp\": ");
    ComAttribute* attribute = ComAttribute::create();
    attribute->setInt("set", 1);
    // A good file is parsed first so that "hp" would read 12. The -1 after the failed parse shows
    // that the old file's values are dropped and not kept, while "set", which came from code,
    // survives.
    ASSERT_TRUE(attribute->parse(lark::test::fixturePath("studio/attributes.json")));
    LogCapture log;
    EXPECT_FALSE(attribute->parse(broken));
    EXPECT_TRUE(log.contains("broken.json"));
    EXPECT_EQ(attribute->getInt("hp", -1), -1);
    EXPECT_EQ(attribute->getInt("set", -1), 1);
    EXPECT_FALSE(attribute->parse(dir.path() + "/no-such-file.json"));
    EXPECT_EQ(attribute->getInt("hp", -1), -1);
}

// The attribute component's binary file data is child 3, where the audio
// component keeps something else.
TEST_F(ComAttributeTest, DescriptionsNameTheFileInBothForms) {
    const struct Case {
        const char* name;
        Form form;
        // Expected result of loadSettings. When the named file is missing the result is false, yet
        // the component still takes the name "stats" from the description, so a failure does not
        // mean that nothing changed.
        bool result;
        const char* componentName;
        int hp;
    } cases[] = {
        {"attribute", Form::Json, true, "stats", 12},
        {"attribute", Form::Binary, true, "stats", 12},
        {"attribute_missing_file", Form::Json, false, "stats", -1},
        {"attribute_missing_file", Form::Binary, false, "stats", -1},
        // An audio description's child 3 is its volume, no file data.
        {"audio_effect", Form::Binary, false, "LKComAttribute", -1},
        {"audio_frame_resource", Form::Json, false, "LKComAttribute", -1},
    };
    for (const Case& c : cases) {
        ComponentDescriptionFixture description(c.name, c.form);
        ComAttribute* attribute = ComAttribute::create();
        EXPECT_EQ(attribute->loadSettings(description.data()), c.result) << c.name << " " << formName(c.form);
        EXPECT_EQ(attribute->getName(), c.componentName) << c.name << " " << formName(c.form);
        EXPECT_EQ(attribute->getInt("hp", -1), c.hp) << c.name << " " << formName(c.form);
    }
    ComAttribute* attribute = ComAttribute::create();
    // Holds no description in either form, which has to give false as well.
    SceneComponentData none;
    EXPECT_FALSE(attribute->loadSettings(&none));
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
