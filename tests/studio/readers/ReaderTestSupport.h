// What the reader tests share: a headless director of 960 x 640 whose
// autorelease pool is drained after each test, and the two forms of one
// generated description (the JSON value and the binary document's root).
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/ReaderProtocols.h"
#include "lark/ui/Layout.h"
#include "lark/ui/Widget.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/HeadlessDirector.h"

namespace larkstudio {
namespace test {

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { lark::test::startHeadlessDirector(lark::Size(960.0f, 640.0f)); }
    void TearDown() override {
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        lark::test::shutDownDirector();
    }
};

// One description of studio/readers/<directory>/<name> in both forms.
struct DescriptionForms {
    DescriptionForms(const std::string& directory, const std::string& name) {
        const lark::test::Bytes text =
            lark::test::readFixture("studio/readers/" + directory + "/" + name + ".json");
        parseJsonDocument(json, reinterpret_cast<const char*>(text.data()), text.size(), name.c_str());
        const lark::test::Bytes bytes =
            lark::test::readFixture("studio/readers/" + directory + "/" + name + ".lsb");
        EXPECT_TRUE(binary.load(bytes.data(), bytes.size())) << name;
    }
    const BinaryDataNode* root() const { return binary.getRootNode(); }

    rapidjson::Document json;
    BinaryDataDocument binary;
};

// The leaf readers name local resources from the directory of the UI file
// being read; the option fixtures name theirs from the fixtures' root, so a
// test reads them as if from a UI file there (the text is no UI file: the
// reader only takes its directory).
inline void readResourcesFromFixtureRoot() {
    const std::string known = "charmap/digits.png";
    const std::string path = lark::test::fixturePath(known);
    GUIReader::getInstance()->loadJsonUiText("{}", 2, path.substr(0, path.size() - known.size()) + "ui.json");
}

// The leaf widgets load their images: a GL context and a director whose
// texture cache loads files, resources named from the fixtures' root.
class LeafReaderTest : public lark::test::DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        readResourcesFromFixtureRoot();
    }
};

// What the leaf widgets show beyond the common properties: texts, images,
// percents.
void expectSameLeaf(lark::ui::Widget* a, lark::ui::Widget* b);

// Name, tag, transform, size, colours and children, widget by widget.
inline void expectSameTree(lark::ui::Widget* a, lark::ui::Widget* b, const std::string& path) {
    ASSERT_NE(a, nullptr) << path;
    ASSERT_NE(b, nullptr) << path;
    SCOPED_TRACE(path);
    EXPECT_EQ(a->getDescription(), b->getDescription());
    EXPECT_EQ(a->getName(), b->getName());
    EXPECT_EQ(a->getTag(), b->getTag());
    EXPECT_EQ(a->getActionTag(), b->getActionTag());
    EXPECT_EQ(a->getPosition(), b->getPosition());
    EXPECT_TRUE(a->getContentSize().equals(b->getContentSize()));
    EXPECT_EQ(a->getAnchorPoint(), b->getAnchorPoint());
    EXPECT_FLOAT_EQ(a->getScaleX(), b->getScaleX());
    EXPECT_FLOAT_EQ(a->getScaleY(), b->getScaleY());
    EXPECT_FLOAT_EQ(a->getRotation(), b->getRotation());
    EXPECT_EQ(a->isVisible(), b->isVisible());
    EXPECT_EQ(a->getColor(), b->getColor());
    EXPECT_EQ(a->getOpacity(), b->getOpacity());
    EXPECT_EQ(a->isTouchEnabled(), b->isTouchEnabled());
    EXPECT_EQ(a->isFlippedX(), b->isFlippedX());
    EXPECT_EQ(a->isFlippedY(), b->isFlippedY());
    auto* layoutA = dynamic_cast<lark::ui::Layout*>(a);
    auto* layoutB = dynamic_cast<lark::ui::Layout*>(b);
    if (layoutA != nullptr && layoutB != nullptr) {
        EXPECT_EQ(layoutA->getBackGroundColor(), layoutB->getBackGroundColor());
        EXPECT_EQ(layoutA->getBackGroundColorType(), layoutB->getBackGroundColorType());
        EXPECT_EQ(layoutA->getBackGroundColorOpacity(), layoutB->getBackGroundColorOpacity());
        EXPECT_EQ(layoutA->getLayoutType(), layoutB->getLayoutType());
    }
    expectSameLeaf(a, b);
    const auto& childrenA = a->getChildren();
    const auto& childrenB = b->getChildren();
    ASSERT_EQ(childrenA.size(), childrenB.size());
    for (size_t i = 0; i < childrenA.size(); ++i) {
        expectSameTree(dynamic_cast<lark::ui::Widget*>(childrenA.at(i)),
                       dynamic_cast<lark::ui::Widget*>(childrenB.at(i)),
                       path + "/" + childrenA.at(i)->getName());
    }
}

inline std::string uiFixture(const std::string& name) {
    return lark::test::fixturePath("studio/readers/ui/" + name);
}

// One XML element built into a finished table by a reader, and the node
// the reader creates from it.
struct XmlTable {
    XmlTable(NodeReaderProtocol* reader, const std::string& xml) : reader(reader) {
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        const uint32_t offset = reader->createFlatOptionsFromXml(document.RootElement(), &builder);
        builder.Finish(flatbuffers::Offset<flatbuffers::Table>(offset));
    }
    const flatbuffers::Table* table() const {
        return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    }
    template <typename Table>
    const Table* as() const {
        return flatbuffers::GetRoot<Table>(builder.GetBufferPointer());
    }
    template <typename Kind>
    Kind* node() const {
        return dynamic_cast<Kind*>(reader->createNodeFromFlatOptions(table()));
    }
    NodeReaderProtocol* reader;
    tinyxml2::XMLDocument document;
    FlatOptionsBuilder builder;
};

}  // namespace test
}  // namespace larkstudio
