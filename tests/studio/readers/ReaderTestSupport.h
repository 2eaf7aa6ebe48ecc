// What the reader tests share: a headless director of 960 x 640 whose
// autorelease pool is drained after each test, and the two forms of one
// generated description (the JSON value and the binary document's root).
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/readers/GUIReader.h"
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

inline std::string uiFixture(const std::string& name) {
    return lark::test::fixturePath("studio/readers/ui/" + name);
}

}  // namespace test
}  // namespace larkstudio
