// The older editor actions of UI files (larkstudio::ActionManagerEx,
// ActionObject, ActionNode) from arbitrary files. Input: a byte whose bit 0
// chooses binary studio data over JSON and whose bit 1 an editor version of
// 1599 over 1600, then the file. The file's "animation" member (child) is
// loaded when its root has one, else the root itself, under a running
// widget root whose children carry the action tags 0 to 3 (tag 2 a
// layout); then every action plays for a few frames, is sought to several
// times and stopped. A binary read visits at most the document's records,
// so it makes no more keyframes than that; what the actions keep (nodes,
// keyframes, tween parameters) stays within the bound of the bytes the
// read took (UiReadBudget.h: a binary file's header and stored body; the
// whole of a JSON text, which shares nothing and stays within it too);
// every action is found by its name; a stopped action does not play.
#include <rapidjson/document.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/EditorActionCost.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/base/Vector.h"
#include "lark/scene/Director.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/ui/Layout.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kTarget = "EditorAction";
constexpr const char* kFile = "fuzz/actions.json";

ui::Widget* actionRoot() {
    ui::Layout* root = ui::Layout::create();
    root->setContentSize(Size(100.0f, 30.0f));
    root->setAnchorPoint(Vec2(0.5f, 0.5f));
    for (int tag = 0; tag < 4; ++tag) {
        ui::Widget* child = tag == 2 ? ui::Layout::create() : ui::Widget::create();
        child->setActionTag(tag);
        root->addChild(child);
    }
    return root;
}

size_t keyframeCount(larkstudio::ActionObject* action) {
    size_t count = 0;
    for (larkstudio::ActionNode* node : action->getActionNodes()) {
        for (int list = 0; list < larkstudio::ActionNode::kFrameListCount; ++list) {
            count += node->getFrames(list).size();
        }
    }
    return count;
}

// Plays, seeks and stops every action of the file's entry; gives the
// number of keyframes they hold.
size_t exercise(larkstudio::ActionManagerEx* store, const Vector<larkstudio::ActionObject*>& actions) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    size_t keyframes = 0;
    for (larkstudio::ActionObject* action : actions) {
        keyframes += keyframeCount(action);
        fuzzCheck(store->getActionByName(kFile, action->getName()) != nullptr, kTarget,
                  "every action is found by its name");
        action->play();
    }
    for (int frame = 0; frame < 3; ++frame) scheduler->update(1.0f / 60.0f);
    for (larkstudio::ActionObject* action : actions) {
        for (float time : {0.0f, 0.05f, 1.0f, action->getTotalTime(), -1.0f, NAN}) {
            action->updateToFrameByTime(time);
        }
        action->stop();
        fuzzCheck(!action->isPlaying(), kTarget, "a stopped action does not play");
    }
    return keyframes;
}

}  // namespace

void fuzzEditorAction(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const bool binary = (flags & 1) != 0;
    const int version = (flags & 2) != 0 ? 1599 : 1600;
    const Bytes file = input.rest();

    ui::Widget* root = actionRoot();
    root->onEnter();
    larkstudio::ActionManagerEx* store = larkstudio::ActionManagerEx::getInstance();
    size_t keyframes = 0;
    // Bytes after a binary file's stored body are never read: they buy
    // nothing.
    size_t readBytes = file.size();
    if (binary) {
        larkstudio::BinaryDataDocument document;
        if (document.load(file.data(), file.size())) {
            readBytes = document.getReadSize();
            const larkstudio::BinaryDataNode* animation = document.getRootNode();
            const larkstudio::BinaryDataNode* children = animation->getChildren(&document);
            for (int i = 0; children != nullptr && i < animation->getChildCount(); ++i) {
                if (std::strcmp(children[i].getName(&document), "animation") == 0) {
                    animation = &children[i];
                    break;
                }
            }
            store->initWithBinary(kFile, root, &document, animation);
            keyframes = exercise(store, store->getActionsOfFile(kFile));
            fuzzCheck(keyframes <= document.getNodeCount(), kTarget,
                      "a binary read makes no more keyframes than the document holds records");
        }
    } else {
        rapidjson::Document json;
        if (larkstudio::parseJsonDocument(json, reinterpret_cast<const char*>(file.data()), file.size(),
                                          "fuzz")) {
            const bool member = json.IsObject() && json.HasMember("animation");
            store->initWithDictionaryEx(kFile, member ? json["animation"] : json, root, version);
            keyframes = exercise(store, store->getActionsOfFile(kFile));
        }
    }
    const larkstudio::UiReadBudget bound(static_cast<int64_t>(readBytes));
    fuzzCheck(keptActionBytes(store->getActionsOfFile(kFile)) <= bound.actionAllowed(), kTarget,
              "the actions keep no more than the file's bytes allow");
    touch(&keyframes, sizeof(keyframes));
    larkstudio::ActionManagerEx::destroyInstance();
    root->onExit();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace fuzz
}  // namespace lark
