/*
 * Reads the shared part of an editor component's description, from JSON or from a binary node,
 * into one ComponentDescription. readComponentDescription checks that there is a source, resets
 * the output, prefers JSON when both forms are given and calls the reader for that form. The JSON
 * reader finds fields by name, the binary one by child position. Both settle the class name and
 * file data before writing anything, so a refused description holds nothing but its binary flag.
 */
#include "lark/studio/SceneComponentData.h"

#include <climits>
#include <cstdlib>

#include "lark/base/Log.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"

namespace larkstudio {

namespace {

// Turns null and empty text alike into an absent value. Only names pass through here: an empty
// path in JSON is kept as a present, empty string.
std::optional<std::string> presentText(const char* text) {
    return text != nullptr && text[0] != '\0' ? std::optional<std::string>(text) : std::nullopt;
}

bool readJsonDescription(const rapidjson::Value& json, ComponentDescription* description) {
    const JsonValueHelper* helper = JsonValueHelper::getInstance();
    const char* className = helper->getString(json, "classname");
    const rapidjson::Value& fileData = helper->getObject(json, "fileData");
    // Only an absent or null fileData is refused. One of another type, such as a number, passes,
    // and the lookups in it then leave both paths absent and the resource type at -1.
    if (className == nullptr || fileData.IsNull()) {
        return false;
    }
    description->className = className;
    description->name = presentText(helper->getString(json, "name"));
    if (const char* path = helper->getString(fileData, "path")) description->path = path;
    if (const char* plistFile = helper->getString(fileData, "plistFile")) description->plistFile = plistFile;
    description->resourceType = helper->getInt(fileData, "resourceType", -1);
    return true;
}

bool readBinaryDescription(const SceneComponentData& data, int fileDataChild,
                           ComponentDescription* description) {
    const BinaryDataNode* classNode = componentChild(data, 1);
    const BinaryDataNode* fileDataNode = componentChild(data, fileDataChild);
    const BinaryDataNode* fileData =
        fileDataNode != nullptr ? fileDataNode->getChildren(data.document) : nullptr;
    if (classNode == nullptr || fileData == nullptr) {
        return false;
    }
    description->className = classNode->getValue(data.document);
    if (const BinaryDataNode* nameNode = componentChild(data, 2)) {
        description->name = presentText(nameNode->getValue(data.document));
    }
    // fileDataNode cannot be null here, since fileData was taken from it. The fields are
    // positional, so a short list leaves the later ones absent: with two children resourceType
    // stays empty, where the JSON reader would store -1.
    const int fileDataCount = fileDataNode->getChildCount();
    if (fileDataCount > 0) description->path = fileData[0].getValue(data.document);
    if (fileDataCount > 1) description->plistFile = fileData[1].getValue(data.document);
    if (fileDataCount > 2) description->resourceType = decimalValue(fileData[2].getValue(data.document));
    return true;
}

}  // namespace

int decimalValue(const char* text) {
    const long value = std::strtol(text != nullptr ? text : "", nullptr, 10);
    // Where long has 64 bits, "3000000000" is parsed in full and clamped here to INT_MAX; where it
    // has 32, strtol itself stops at that limit. Trailing text is ignored, so "12px" gives 12.
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

const BinaryDataNode* componentChild(const SceneComponentData& data, int index) {
    if (data.node == nullptr || index < 0 || index >= data.node->getChildCount()) {
        return nullptr;
    }
    const BinaryDataNode* children = data.node->getChildren(data.document);
    // The children lie in one array, so the child is found by offset; the count test above keeps
    // that offset inside it.
    return children != nullptr ? children + index : nullptr;
}

bool readComponentDescription(const SceneComponentData* data, int fileDataChild, const char* component,
                              ComponentDescription* description) {
    // This returns before the reset below, so without a source the caller's description keeps what
    // it held.
    if (data == nullptr || (data->json == nullptr && data->node == nullptr)) {
        lark::log("%s::loadSettings: no description", component);
        return false;
    }
    *description = ComponentDescription();
    description->binary = data->json == nullptr;
    const bool read = description->binary ? readBinaryDescription(*data, fileDataChild, description)
                                          : readJsonDescription(*data->json, description);
    if (!read) {
        lark::log("%s::loadSettings: the description has no class name or no file data", component);
    }
    return read;
}

}  // namespace larkstudio
