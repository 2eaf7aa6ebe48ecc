// The reader registry: readers by name through the object factory, one
// process-wide instance each, never autoreleased; resource types from text.
#include <gtest/gtest.h>

#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/ObjectFactory.h"
#include "lark/base/PoolManager.h"
#include "lark/studio/readers/ButtonReader.h"
#include "lark/studio/readers/CheckBoxReader.h"
#include "lark/studio/readers/ImageViewReader.h"
#include "lark/studio/readers/LayoutReader.h"
#include "lark/studio/readers/ListViewReader.h"
#include "lark/studio/readers/LoadingBarReader.h"
#include "lark/studio/readers/NodeReaderRegistry.h"
#include "lark/studio/readers/NodeReaders.h"
#include "lark/studio/readers/PageViewReader.h"
#include "lark/studio/readers/ScrollViewReader.h"
#include "lark/studio/readers/SliderReader.h"
#include "lark/studio/readers/TextAtlasReader.h"
#include "lark/studio/readers/TextBMFontReader.h"
#include "lark/studio/readers/TextFieldReader.h"
#include "lark/studio/readers/TextReader.h"

namespace larkstudio {
namespace test {
namespace {

TEST(ReaderRegistryTest, FactoryGivesTheOneInstanceUnreleasedAndUnpooled) {
    lark::ObjectFactory* factory = lark::ObjectFactory::getInstance();
    // Two calls are needed to tell a shared instance from a factory that makes a new object each
    // time. The result must also be the object that getInstance() returns.
    lark::Ref* first = factory->createObject("LayoutReader");
    lark::Ref* second = factory->createObject("LayoutReader");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, LayoutReader::getInstance());
    // A count of exactly 1 means that neither factory call retained the reader on behalf of its
    // caller, so callers have nothing to release.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // If the reader were in the pool, draining the pool would release that single reference and
    // leave the shared instance dangling for later users.
    EXPECT_FALSE(lark::PoolManager::getInstance()->getCurrentPool()->contains(first));
}

TEST(ReaderRegistryTest, EveryReaderNameGivesItsOwnClass) {
    struct Case {
        const char* name;
        lark::Ref* instance;
    };
    // The table pairs each name with the instance taken straight from its class, so a name wired
    // to a related reader, such as "ListViewReader" giving the ScrollViewReader, fails the pointer
    // comparison below.
    const Case cases[] = {
        {"WidgetReader", WidgetReader::getInstance()},
        {"LayoutReader", LayoutReader::getInstance()},
        {"ScrollViewReader", ScrollViewReader::getInstance()},
        {"ListViewReader", ListViewReader::getInstance()},
        {"PageViewReader", PageViewReader::getInstance()},
        {"NodeReader", NodeReader::getInstance()},
        {"SingleNodeReader", SingleNodeReader::getInstance()},
        {"SpriteReader", SpriteReader::getInstance()},
        {"ParticleReader", ParticleReader::getInstance()},
        {"GameMapReader", GameMapReader::getInstance()},
        {"ButtonReader", ButtonReader::getInstance()},
        {"CheckBoxReader", CheckBoxReader::getInstance()},
        {"ImageViewReader", ImageViewReader::getInstance()},
        {"TextBMFontReader", TextBMFontReader::getInstance()},
        {"TextReader", TextReader::getInstance()},
        {"TextFieldReader", TextFieldReader::getInstance()},
        {"TextAtlasReader", TextAtlasReader::getInstance()},
        {"LoadingBarReader", LoadingBarReader::getInstance()},
        {"SliderReader", SliderReader::getInstance()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lark::ObjectFactory::getInstance()->createObject(c.name), c.instance) << c.name;
    }
}

TEST(ReaderRegistryTest, RegistryIsOneObjectAndKeepsFirstRegistrations) {
    // Fetched before the rival registration below, which can test that the first one wins only if
    // the reader's own registration is already in place.
    NodeReaderRegistry* registry = NodeReaderRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(NodeReaderRegistry::getInstance(), registry);
    // A later registration under a reader's name leaves the reader's.
    lark::ObjectFactory::getInstance()->registerType(lark::ObjectFactory::TInfo(
        "LayoutReader", []() -> lark::Ref* { return ListViewReader::getInstance(); }));
    // Had the second registration won, the factory would now return the ListViewReader. The
    // factory is shared by the whole process, so tests that run later also rely on the rival being
    // ignored.
    EXPECT_EQ(lark::ObjectFactory::getInstance()->createObject("LayoutReader"), LayoutReader::getInstance());
    EXPECT_EQ(NodeReaderRegistry::readerTypeNames().front(), "NodeReader");
    // The table in the test above creates readers under 19 names while this list has 18, so the
    // two are not the same set. Adding a reader type to the list means changing this number.
    EXPECT_EQ(NodeReaderRegistry::readerTypeNames().size(), 18u);
}

TEST(ReaderRegistryTest, ResourceTypeFromText) {
    // Only the exact texts "Normal" and "Default" give 0. Other text gives 1, including the empty
    // string and "normal", so the comparison is case-sensitive and unknown names are not an error.
    const std::pair<const char*, int> cases[] = {
        {"Normal", 0}, {"Default", 0}, {"MarkedSubImage", 1}, {"", 1}, {"normal", 1}, {"PlistSubImage", 1},
    };
    for (const auto& c : cases) {
        // The three readers each offer the conversion, and the same table is run through them so
        // that they cannot drift apart.
        EXPECT_EQ(SpriteReader::resourceTypeFromText(c.first), c.second) << c.first;
        EXPECT_EQ(ImageViewReader::resourceTypeFromText(c.first), c.second) << c.first;
        EXPECT_EQ(CheckBoxReader::getInstance()->resourceTypeFromText(c.first), c.second) << c.first;
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
