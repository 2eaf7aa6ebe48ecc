// The editor's attribute component: named values attached to a node. Values
// set in code live in a map and win; a key not set in code is looked up
// among the top-level members of a JSON file the component parsed, which an
// editor description can name.
//
// Registered with the object factory as "ComAttribute"; named
// "LKComAttribute". Main thread only.
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "lark/base/Value.h"
#include "lark/scene/Component.h"

namespace larkstudio {

class ComAttribute : public lark::Component {
public:
    static ComAttribute* create();
    // The object factory's creator.
    static lark::Ref* createInstance();

    ComAttribute();
    ~ComAttribute() override;

    bool init() override;
    // Reads a SceneComponentData (see there): the class name, the name and
    // file data with resource type 0 (binary: child 3), then parses the file
    // the path names.
    bool loadSettings(void* data) override;

    // Store under the key, replacing any value of any type.
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);

    // The value set in code, converted as lark::Value converts; else the
    // parsed file's member of that type (0, 0.0, false or the caller's
    // default for text when the member has another type); else the default.
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    bool getBool(const std::string& key, bool defaultValue = false) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;

    // Parses the whole file into the document, replacing what it held;
    // false (the document then answers nothing) when the file cannot be
    // read or is not JSON.
    bool parse(const std::string& file);

private:
    // The value set in code under the key, or null.
    const lark::Value* stored(const std::string& key) const;
    // The document's root, when it is an object holding the key; else null.
    const rapidjson::Value* fileRoot(const std::string& key) const;

    lark::ValueMap _values;
    rapidjson::Document _document;
};

}  // namespace larkstudio
