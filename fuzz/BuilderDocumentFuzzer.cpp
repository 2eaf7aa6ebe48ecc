// Builder documents (larkbuilder::LKBReader::readNodeGraphFromBytes) and the
// files they name. The input is split at each "\n#file#\n" (InputFiles.h):
// the first piece is the ".lkbi" file itself, read under a 320 x 480
// parent; each later piece is a file (its name, a newline, its bytes) that
// the document may name: nested documents, sprite sheets, animation files,
// fonts. Pictures and sounds are found nowhere, so the read runs headless.
// Whatever the bytes, the read ends with a tree or null, the tree is no
// deeper than the reader allows, and when a tree came back every sequence
// of its manager runs and plays a few frames without a report, and the
// tree dies once the reader and the autorelease pool let it go (a root
// kept alive by its own manager hides from the leak checker behind stale
// pool memory).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzChecks.h"
#include "fuzz/InputFiles.h"
#include "lark/actions/AnimationCache.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/Data.h"
#include "lark/base/PoolManager.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBReader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/FontFNT.h"

namespace lark {
namespace fuzz {
namespace {

int builderTreeDepth(Node* node, int depth) {
    fuzzCheck(depth <= larkbuilder::LKBReader::kMaxTreeDepth, "BuilderDocument",
              "the tree is within the limit");
    int deepest = depth;
    for (Node* child : node->getChildren()) {
        const int below = builderTreeDepth(child, depth + 1);
        deepest = below > deepest ? below : deepest;
    }
    return deepest;
}

// Lets the tree's actions run (they wait outside a running scene), or
// stops them all. Not onEnter, onExit or cleanup: a script engine another
// target installed takes those node events over.
void resumeTree(ActionManager* actions, Node* node) {
    actions->resumeTarget(node);
    for (Node* child : node->getChildren()) {
        resumeTree(actions, child);
    }
}

void stopTree(Node* node) {
    node->stopAllActions();
    for (Node* child : node->getChildren()) {
        stopTree(child);
    }
}

}  // namespace

void fuzzBuilderDocument(const uint8_t* data, size_t size) {
    const SplitInput input = splitInputFiles(data, size);
    InstalledFiles installed(new InputFiles(input.files));
    auto bytes = std::make_shared<Data>();
    if (!input.main.empty()) {
        bytes->copy(input.main.data(), static_cast<int64_t>(input.main.size()));
    }
    auto* reader = new larkbuilder::LKBReader(larkbuilder::NodeLoaderLibrary::getInstance());
    Node* root = reader->readNodeGraphFromBytes(bytes, nullptr, Size(320.0f, 480.0f));
    std::shared_ptr<const bool> rootAlive;
    if (root != nullptr) {
        rootAlive = root->getLifeFlag();
        builderTreeDepth(root, 0);
        auto* manager = dynamic_cast<larkbuilder::LKBAnimationManager*>(root->getUserObject());
        fuzzCheck(manager != nullptr, "BuilderDocument", "the root holds its manager");
        ActionManager* actions = Director::getInstance()->getActionManager();
        for (larkbuilder::LKBSequence* sequence : manager->getSequenceList()) {
            manager->runAnimationsForSequenceIdTweenDuration(sequence->getSequenceId(), 0.0f);
            resumeTree(actions, root);
            for (int frame = 0; frame < 3; ++frame) {
                actions->update(0.25f);
            }
        }
        stopTree(root);
    }
    reader->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    fuzzCheck(!rootAlive || !*rootAlive, "BuilderDocument", "the tree dies once released");
    // What the served files left in the caches goes with them.
    AnimationCache::destroyInstance();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    FontAtlasCache::purgeCachedData();
    FontFNT::purgeCachedData();
}

}  // namespace fuzz
}  // namespace lark
