/*
 * Answers typed lookups by key from two sources: values set in code, held in _values, and the root
 * of a parsed JSON file, held in _document. Each getter asks stored() first, then fileRoot(), and
 * returns the caller's default when neither has the key, so a set value hides the file's value
 * without changing the document. loadSettings fills the document from a component description,
 * whose path it resolves and passes to parse.
 */
#include "lark/studio/ComAttribute.h"

#include "lark/platform/FileUtils.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/SceneComponentData.h"

namespace larkstudio {

namespace {

// The attribute component keeps its file data in its fourth child, where
// the render and audio components keep something else.
constexpr int kAttributeFileDataChild = 3;

}  // namespace

ComAttribute* ComAttribute::create() {
    return lark::createAutoreleased<ComAttribute>();
}

lark::Ref* ComAttribute::createInstance() {
    return create();
}

ComAttribute::ComAttribute() {
    _name = "LKComAttribute";
}

ComAttribute::~ComAttribute() = default;

bool ComAttribute::init() {
    return true;
}

void ComAttribute::setInt(const std::string& key, int value) {
    _values[key] = lark::Value(value);
}

void ComAttribute::setFloat(const std::string& key, float value) {
    _values[key] = lark::Value(value);
}

void ComAttribute::setBool(const std::string& key, bool value) {
    _values[key] = lark::Value(value);
}

void ComAttribute::setString(const std::string& key, const std::string& value) {
    _values[key] = lark::Value(value);
}

const lark::Value* ComAttribute::stored(const std::string& key) const {
    const auto found = _values.find(key);
    // Null means the key was not set, which keeps an absent key apart from a stored 0, false or
    // empty text.
    return found != _values.end() ? &found->second : nullptr;
}

const rapidjson::Value* ComAttribute::fileRoot(const std::string& key) const {
    // The whole document comes back, not the member, so the getters look the key up again in it.
    return JsonValueHelper::getInstance()->hasKey(_document, key.c_str()) ? &_document : nullptr;
}

int ComAttribute::getInt(const std::string& key, int defaultValue) const {
    if (const lark::Value* value = stored(key)) return value->asInt();
    if (const rapidjson::Value* root = fileRoot(key))
        return JsonValueHelper::getInstance()->getInt(*root, key.c_str());
    return defaultValue;
}

float ComAttribute::getFloat(const std::string& key, float defaultValue) const {
    if (const lark::Value* value = stored(key)) return value->asFloat();
    if (const rapidjson::Value* root = fileRoot(key)) {
        return JsonValueHelper::getInstance()->getFloat(*root, key.c_str());
    }
    return defaultValue;
}

bool ComAttribute::getBool(const std::string& key, bool defaultValue) const {
    if (const lark::Value* value = stored(key)) return value->asBool();
    if (const rapidjson::Value* root = fileRoot(key)) {
        return JsonValueHelper::getInstance()->getBool(*root, key.c_str());
    }
    return defaultValue;
}

std::string ComAttribute::getString(const std::string& key, const std::string& defaultValue) const {
    if (const lark::Value* value = stored(key)) return value->asString();
    if (const rapidjson::Value* root = fileRoot(key)) {
        const char* text = JsonValueHelper::getInstance()->getString(*root, key.c_str());
        // A std::string cannot be built from a null pointer, so a key without readable text gives
        // the default.
        return text != nullptr ? std::string(text) : defaultValue;
    }
    return defaultValue;
}

bool ComAttribute::parse(const std::string& file) {
    const std::string text = lark::FileUtils::getInstance()->getStringFromFile(file);
    return parseJsonDocument(_document, text.data(), text.size(), file.c_str());
}

bool ComAttribute::loadSettings(void* data) {
    // The cast checks nothing: data must really point to a SceneComponentData.
    const auto* sceneData = static_cast<const SceneComponentData*>(data);
    ComponentDescription description;
    if (!readComponentDescription(sceneData, kAttributeFileDataChild, "ComAttribute", &description)) {
        return false;
    }
    if (!description.path || description.resourceType != 0) {
        return false;
    }
    // The name changes only after the checks above, but before the file is read, so it stays
    // changed even when parse returns false.
    setName(description.name.value_or(description.className));
    return parse(lark::FileUtils::getInstance()->fullPathForFilename(*description.path));
}

}  // namespace larkstudio
