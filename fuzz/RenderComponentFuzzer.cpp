// The editor's render component (larkstudio::ComRender::loadSettings) over
// a scene-component description in JSON or binary studio data, and the file
// it names. Input: a byte whose bit 0 chooses binary over JSON, a 16-bit
// description length, the description, then the bytes of every file the
// description (or the file itself) names: while the call runs, file lookups
// find every name except pictures and sounds (InputFiles.h) and read these
// bytes. Whatever the bytes, the component
// holds a node exactly when it read true, the owner takes that node as a
// child when it has no parent, and removing the component takes it out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/InputFiles.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Node.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/ComRender.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/SceneComponentData.h"
#include "lark/studio/armature/ArmatureDataManager.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kTarget = "RenderComponent";

void readDescription(const larkstudio::SceneComponentData& description) {
    larkstudio::ComRender* render = larkstudio::ComRender::create();
    const bool read = render->loadSettings(const_cast<larkstudio::SceneComponentData*>(&description));
    Node* node = render->getNode();
    fuzzCheck(read == (node != nullptr), kTarget, "a node exactly when the description read true");
    if (node == nullptr) {
        return;
    }
    const bool parented = node->getParent() != nullptr;
    Node* owner = Node::create();
    fuzzCheck(owner->addComponent(render), kTarget, "the owner takes the component");
    fuzzCheck(parented || node->getParent() == owner, kTarget, "the owner takes an unparented node");
    owner->onEnter();
    owner->onExit();
    owner->removeComponent(render);
    fuzzCheck(node->getParent() != owner, kTarget, "the node leaves with its component");
}

}  // namespace

void fuzzRenderComponent(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool binary = input.flag();
    const Bytes text = input.take(input.u16());
    const Bytes file = input.rest();
    InstalledFiles installed(new InputFiles(file));
    larkstudio::SceneComponentData description;
    rapidjson::Document json;
    larkstudio::BinaryDataDocument document;
    if (binary) {
        if (document.load(text.data(), text.size())) {
            description.node = document.getRootNode();
            description.document = &document;
            readDescription(description);
        }
    } else if (larkstudio::parseJsonDocument(json, reinterpret_cast<const char*>(text.data()), text.size(),
                                             "fuzz")) {
        description.json = &json;
        readDescription(description);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    larkstudio::ArmatureDataManager::destroyInstance();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
}

}  // namespace fuzz
}  // namespace lark
