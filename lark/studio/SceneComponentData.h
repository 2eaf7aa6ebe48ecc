// What an editor component reads its settings from (Component::loadSettings
// takes a pointer to one): the component's JSON object or its binary
// studio-data node with the document that owns the node. Either may be null.
//
// Editor component descriptions share one shape: a class name, a name and
// file data (a path, a sprite-sheet file and a resource type). In JSON these
// are the members "classname", "name" and "fileData" (with "path",
// "plistFile" and "resourceType"); in binary form they sit at fixed child
// positions: the class name at child 1, the name at child 2, the file data's
// members at a child that depends on the component (path 0, sprite sheet 1,
// resource type 2).
#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;

struct SceneComponentData {
    const rapidjson::Value* json = nullptr;
    const BinaryDataNode* node = nullptr;
    const BinaryDataDocument* document = nullptr;
};

// The shared part of a description, as read.
struct ComponentDescription {
    bool binary = false;
    std::string className;
    // Absent when the description has none, or an empty one.
    std::optional<std::string> name;
    std::optional<std::string> path;
    std::optional<std::string> plistFile;
    // JSON: -1 when absent. Binary: the decimal value of its text.
    std::optional<int> resourceType;
};

// Reads the class name, name and file data of a description whose binary
// file data is child `fileDataChild`. False, with a log line naming
// `component`, when there is no description, no class name or no file data
// (a JSON "fileData" absent or null; a binary child that is missing or has
// no members). Positional children are read only when they exist.
bool readComponentDescription(const SceneComponentData* data, int fileDataChild, const char* component,
                              ComponentDescription* description);

// A binary description's child `index`, or null when it has fewer.
const BinaryDataNode* componentChild(const SceneComponentData& data, int index);

// The decimal value of a binary text, as the C library reads it ("" and
// text without leading digits give 0), held within the int range.
int decimalValue(const char* text);

}  // namespace larkstudio
