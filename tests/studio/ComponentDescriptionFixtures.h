// Editor component descriptions of the fixture writer (studio/components,
// studio/render), loaded in one form and handed to a component as its scene
// data; and the fixture directory as the resource search path, so that the
// paths the descriptions name resolve.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/SceneComponentData.h"
#include "tests/support/GeneratedFixtures.h"

namespace larkstudio {
namespace test {

enum class Form { Json, Binary };

inline const char* formName(Form form) {
    return form == Form::Json ? "json" : "binary";
}

// One description, kept alive while a component reads it.
class ComponentDescriptionFixture {
public:
    // studio/<directory>/<name>.json or .lsb.
    ComponentDescriptionFixture(const std::string& name, Form form,
                                const std::string& directory = "components") {
        const std::string file = "studio/" + directory + "/" + name + (form == Form::Json ? ".json" : ".lsb");
        _bytes = lark::test::readFixture(file);
        if (form == Form::Json) {
            EXPECT_TRUE(parseJsonDocument(_json, reinterpret_cast<const char*>(_bytes.data()), _bytes.size(),
                                          file.c_str()));
            _data.json = &_json;
        } else {
            EXPECT_TRUE(_document.load(_bytes.data(), _bytes.size())) << file;
            _data.node = _document.getRootNode();
            _data.document = &_document;
        }
    }
    ComponentDescriptionFixture(const ComponentDescriptionFixture&) = delete;
    ComponentDescriptionFixture& operator=(const ComponentDescriptionFixture&) = delete;

    void* data() { return &_data; }

private:
    std::vector<unsigned char> _bytes;
    rapidjson::Document _json;
    BinaryDataDocument _document;
    SceneComponentData _data;
};

// Resolves resource names against the fixture directory while it lives.
class ScopedFixtureSearchPath {
public:
    ScopedFixtureSearchPath() : _saved(lark::FileUtils::getInstance()->getSearchPaths()) {
        lark::FileUtils::getInstance()->setSearchPaths({lark::test::fixtureDirectory()});
    }
    ~ScopedFixtureSearchPath() { lark::FileUtils::getInstance()->setSearchPaths(_saved); }
    ScopedFixtureSearchPath(const ScopedFixtureSearchPath&) = delete;
    ScopedFixtureSearchPath& operator=(const ScopedFixtureSearchPath&) = delete;

private:
    std::vector<std::string> _saved;
};

}  // namespace test
}  // namespace larkstudio
