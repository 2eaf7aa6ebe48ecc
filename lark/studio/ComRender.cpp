/*
 * Builds a node from an editor description and hangs it under the component's owner.
 * loadSettings() reads the description, picks a builder by resource type and then by class name,
 * and stores the result with setNode(); it does not touch the scene graph. The node joins the
 * owner later, through onAdd() or onEnter(), and leaves it in onRemove(). The component keeps its
 * own reference throughout, so the node survives being taken out of its parent.
 */
#include "lark/studio/ComRender.h"

#include <cstring>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Node.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TMXTiledMap.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/SceneComponentData.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

namespace {

// The file data of a render description is its fifth child; the armature's
// selected action its seventh.
constexpr int kRenderFileDataChild = 4;
constexpr int kRenderSelectedActionChild = 6;

// Matches anywhere in the path, not just at its end: both "hero.png" and "hero.png.bak" hold
// ".png".
bool pathHolds(const std::string& path, const char* part) {
    return path.find(part) != std::string::npos;
}

// An exact comparison, so it relies on the extension arriving in lower case and with its dot.
bool isJsonExtension(const std::string& extension) {
    return extension == ".json" || extension == ".exportjson";
}

// The name of the first armature a JSON armature file lists, or null.
const char* firstJsonArmatureName(const rapidjson::Value& document) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    return json->getString(json->getObjectAt(document, "armature_data", 0), "name");
}

// The same in a binary armature file: the last "name" with a value among the
// members of the first element of each "armature_data"; "" for none.
std::string firstBinaryArmatureName(const BinaryDataDocument& document) {
    // A document without a root object has no members to search and yields the empty name.
    const BinaryDataNode* root = document.getRootNode();
    if (root == nullptr || root->getType(&document) != kBinaryDataObject) {
        return std::string();
    }
    std::string name;
    const BinaryDataNode* members = root->getChildren(&document);
    const int memberCount = members != nullptr ? root->getChildCount() : 0;
    for (int i = 0; i < memberCount; ++i) {
        const BinaryDataNode* armatures = members[i].getChildren(&document);
        // The child count is checked before armatures[0] is read below; an empty "armature_data"
        // has no first element.
        if (std::strcmp(members[i].getName(&document), "armature_data") != 0 || armatures == nullptr ||
            members[i].getChildCount() < 1) {
            continue;
        }
        const BinaryDataNode* fields = armatures[0].getChildren(&document);
        const int fieldCount = fields != nullptr ? armatures[0].getChildCount() : 0;
        for (int j = 0; j < fieldCount; ++j) {
            const char* value = fields[j].getValue(&document);
            // An empty value does not replace a name found earlier. There is no early exit, so
            // with fields name "a", name "" and name "b" the result is "b".
            if (std::strcmp(fields[j].getName(&document), "name") == 0 && value[0] != '\0') {
                name = value;
            }
        }
    }
    return name;
}

}  // namespace

ComRender* ComRender::create() {
    return lark::createAutoreleased<ComRender>();
}

// The given name replaces the default one set by the constructor, even when it is empty.
ComRender* ComRender::create(lark::Node* node, const std::string& name) {
    ComRender* render = create();
    if (render != nullptr) {
        render->setNode(node);
        render->setName(name);
    }
    return render;
}

lark::Ref* ComRender::createInstance() {
    return create();
}

ComRender::ComRender() {
    _name = "LKComRender";
}

// Drops the reference to the render node. In a destructor the virtual call resolves to this
// class's setNode(), not to an override in a subclass.
ComRender::~ComRender() {
    setNode(nullptr);
}

void ComRender::setNode(lark::Node* node) {
    lark::assignRetained(_render, node);
}

// Runs from both onAdd() and onEnter(). The parent check makes the second call harmless, and it
// also leaves alone a node that was placed somewhere else.
void ComRender::addToOwner() {
    if (_owner != nullptr && _render != nullptr && _render->getParent() == nullptr) {
        _owner->addChild(_render);
    }
}

void ComRender::onEnter() {
    addToOwner();
}

void ComRender::onAdd() {
    addToOwner();
}

// The node leaves and enters with its owner: nothing to do on exit.
void ComRender::onExit() {}

// Takes the node out only if the owner is still its parent; a node moved elsewhere since stays
// where it is.
void ComRender::onRemove() {
    if (_owner != nullptr && _render != nullptr && _render->getParent() == _owner) {
        _owner->removeChild(_render, true);
    }
}

bool ComRender::loadSettings(void* data) {
    const auto* sceneData = static_cast<const SceneComponentData*>(data);
    ComponentDescription description;
    if (!readComponentDescription(sceneData, kRenderFileDataChild, "ComRender", &description)) {
        return false;
    }
    // Either file is enough to go on: a plain file arrives in path, a sprite sheet in plistFile.
    // Which one is really needed is decided by the builder.
    if (!description.path && !description.plistFile) {
        lark::log("ComRender::loadSettings: the description names no file");
        return false;
    }
    // Happens before anything is loaded, so the new name stays even when the load fails below.
    setName(description.name.value_or(description.className));
    lark::FileUtils* files = lark::FileUtils::getInstance();
    const std::string filePath = description.path ? files->fullPathForFilename(*description.path) : "";
    const std::string plistPath =
        description.plistFile ? files->fullPathForFilename(*description.plistFile) : "";

    lark::Node* node = nullptr;
    // A description without a resource type becomes -1, which matches neither branch and ends in
    // the log message and a failed load.
    const int resourceType = description.resourceType.value_or(-1);
    if (resourceType == 1) {
        node = createSpriteFromSheet(description, plistPath);
    } else if (resourceType == 0) {
        node = createFromFile(description, filePath, *sceneData);
    } else {
        lark::log("ComRender::loadSettings: resource type %d of \"%s\" is neither a file nor a sprite frame",
                  resourceType, lark::printableName(description.className).c_str());
    }
    // Builders report failure by returning null. The check comes before setNode(), so a failed
    // load does not discard the current node.
    if (node == nullptr) {
        lark::log("ComRender::loadSettings: \"%s\" made no node of %s",
                  lark::printableName(description.className).c_str(),
                  filePath.empty() ? lark::printableName(plistPath).c_str()
                                   : lark::printableName(filePath).c_str());
        return false;
    }
    // The node is only stored here; the owner receives it at the next onAdd() or onEnter().
    setNode(node);
    return true;
}

// Handles just "LKSprite" and needs both files: the sheet's plist and, in the description's path,
// the frame name.
lark::Node* ComRender::createSpriteFromSheet(const ComponentDescription& description,
                                             const std::string& plistPath) {
    const size_t plist = plistPath.find(".plist");
    if (description.className != "LKSprite" || plist == std::string::npos) {
        return nullptr;
    }
    // The texture is expected beside the plist under the same name: for "ui/hero.plist" the match
    // is at 7, the first 7 characters are "ui/hero", and the texture is "ui/hero.png".
    const std::string texturePath = plistPath.substr(0, plist) + ".png";
    lark::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, texturePath);
    // The frame the description's path names, in the sheet just added.
    if (!description.path || description.path->empty()) {
        return nullptr;
    }
    // Uses the path as written in the description, not the resolved full path, because here it is
    // a frame name and not a file.
    return lark::Sprite::createWithSpriteFrameName(*description.path);
}

// Chooses the loader by class name and checks the file's kind before calling it. An unknown class
// or an unsuitable file gives null, which loadSettings() reports.
lark::Node* ComRender::createFromFile(const ComponentDescription& description, const std::string& filePath,
                                      const SceneComponentData& data) {
    const std::string& className = description.className;
    if (className == "LKSprite") {
        return pathHolds(filePath, ".png") || pathHolds(filePath, ".pvr.ccz") ? lark::Sprite::create(filePath)
                                                                              : nullptr;
    }
    if (className == "LKTMXTiledMap") {
        return pathHolds(filePath, ".tmx") ? lark::TMXTiledMap::create(filePath) : nullptr;
    }
    if (className == "LKParticleSystemQuad") {
        lark::ParticleSystemQuad* particles =
            pathHolds(filePath, ".plist") ? lark::ParticleSystemQuad::create(filePath) : nullptr;
        if (particles != nullptr) {
            // Puts the system at its parent's origin, whatever position creating it from the file
            // gave it.
            particles->setPosition(lark::Vec2::ZERO);
        }
        return particles;
    }
    if (className == "LKArmature") {
        return createArmature(filePath, data);
    }
    if (className == "GUIComponent") {
        const std::string extension = lark::FileUtils::getInstance()->getFileExtension(filePath);
        if (isJsonExtension(extension)) {
            return GUIReader::getInstance()->loadJsonUiFile(filePath);
        }
        return extension == ".lsb" ? GUIReader::getInstance()->loadBinaryUiFile(filePath) : nullptr;
    }
    return nullptr;
}

// Finds the armature's name inside the file first, because Armature::create() takes a name and not
// a path. It then registers the file, creates the armature and starts the selected action if there
// is one.
lark::Node* ComRender::createArmature(const std::string& filePath, const SceneComponentData& data) {
    lark::FileUtils* files = lark::FileUtils::getInstance();
    const std::string extension = files->getFileExtension(filePath);
    std::string armatureName;
    if (isJsonExtension(extension)) {
        const std::string text = files->getStringFromFile(filePath);
        rapidjson::Document document;
        if (!parseJsonDocument(document, text.data(), text.size(), filePath.c_str())) {
            lark::log("read json file[%s] error!", lark::printableName(filePath).c_str());
            return nullptr;
        }
        const char* name = firstJsonArmatureName(document);
        if (name == nullptr) {
            return nullptr;
        }
        // Copies the text, since the pointer belongs to the JSON document, which is destroyed at
        // the end of this block.
        armatureName = name;
    } else if (extension == ".lsb") {
        const lark::Data bytes = files->getDataFromFile(files->fullPathForFilename(filePath));
        BinaryDataDocument document;
        if (bytes.isNull() || !document.load(bytes.getBytes(), size_t(bytes.getSize()))) {
            return nullptr;
        }
        armatureName = firstBinaryArmatureName(document);
        if (armatureName.empty()) {
            return nullptr;
        }
    } else {
        return nullptr;
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (manager == nullptr) {
        return nullptr;
    }
    // Has to come before the armature is created, so that the data behind the name is known to the
    // manager.
    manager->addArmatureFileInfo(filePath);
    Armature* armature = Armature::create(armatureName);
    if (armature == nullptr) {
        return nullptr;
    }
    std::string action;
    // A null json pointer means the description is in binary form. A missing action, in either
    // form, becomes an empty string and nothing is played.
    if (data.json == nullptr) {
        const BinaryDataNode* selected = componentChild(data, kRenderSelectedActionChild);
        action = selected != nullptr ? selected->getValue(data.document) : "";
    } else {
        action = JsonValueHelper::getInstance()->getString(*data.json, "selectedactionname", "");
    }
    if (!action.empty() && armature->getAnimation() != nullptr) {
        armature->getAnimation()->play(action, -1, -1);
    }
    return armature;
}

}  // namespace larkstudio
