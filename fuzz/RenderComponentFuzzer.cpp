// The editor's render component (larkstudio::ComRender::loadSettings) over
// a scene-component description in JSON or binary studio data, and the file
// it names. Input: a byte whose bit 0 chooses binary over JSON, a 16-bit
// description length, the description, then the bytes of every file the
// description (or the file itself) names: while the call runs, file lookups
// find every name except pictures (so no texture is made) and read these
// bytes, and nothing on disk is read. Whatever the bytes, the component
// holds a node exactly when it read true, the owner takes that node as a
// child when it has no parent, and removing the component takes it out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/ios/FileUtilsApple.h"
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

bool namesPicture(const std::string& name) {
    for (const char* ending :
         {".png", ".jpg", ".jpeg", ".pvr", ".ccz", ".webp", ".tga", ".tif", ".pkm", ".dds", ".ktx", ".gz"}) {
        const size_t length = std::char_traits<char>::length(ending);
        if (name.size() >= length && name.compare(name.size() - length, length, ending) == 0) {
            return true;
        }
    }
    return false;
}

// Every name but a picture is found, and holds the input's file bytes.
class InputFiles : public FileUtilsApple {
public:
    explicit InputFiles(const Bytes& file) : _file(file) {}

    std::string fullPathForFilename(const std::string& filename) override {
        return filename.empty() || namesPicture(filename) ? std::string() : "/fuzz/" + filename;
    }
    bool isFileExist(const std::string& filename) override { return !fullPathForFilename(filename).empty(); }
    Status getContents(const std::string& filename, ResizableBuffer* buffer) override {
        if (buffer == nullptr || fullPathForFilename(filename).empty()) {
            return Status::NotExists;
        }
        buffer->resize(_file.size());
        if (_file.empty()) {
            return Status::OK;
        }
        if (buffer->buffer() == nullptr) {
            return Status::ReadFailed;
        }
        std::copy(_file.begin(), _file.end(), static_cast<uint8_t*>(buffer->buffer()));
        return Status::OK;
    }

private:
    const Bytes& _file;
};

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
    FileUtils::setDelegate(new InputFiles(file));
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
    // The platform's file utilities come back on next use.
    FileUtils::setDelegate(nullptr);
}

}  // namespace fuzz
}  // namespace lark
