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

inline std::string uiFixture(const std::string& name) {
    return lark::test::fixturePath("studio/readers/ui/" + name);
}

}  // namespace test
}  // namespace larkstudio
