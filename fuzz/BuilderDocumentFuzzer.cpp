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
//
// What the read builds and keeps stays within what its documents hold:
// the nested documents within the read's budgets, each nested file read
// once, no nested reader left once the read returns, no more nodes than
// the documents' bytes hold node records, no more sequence keyframes than
// they hold keyframes, no more text in them than the read's bound, and no
// more heap kept by the sequences (their callback and sound channels, a
// script-controlled document's callback keys) than the reader's figure for
// the documents' bytes (LKBReader::kKeptPerSequenceByte), measured as what
// the heap gets back when they go. Keyframe objects made from a channel's
// records on request are the keyframes a run played.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/InputFiles.h"
#include "lark/actions/AnimationCache.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/Data.h"
#include "lark/base/PoolManager.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBReader.h"
#include "lark/builder/LKBSequence.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/FontFNT.h"
#include "tests/support/HeapInUse.h"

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

// The least a node record takes: a byte each for the class, the target
// kind, the animated-sequence count, the two property counts and the child
// count. The least a sequence's keyframe takes (a callback's): its time,
// its name and its target kind.
constexpr int64_t kLeastRecordBytes = 6;
constexpr int64_t kLeastChannelKeyframeBytes = 3;

class AnnouncedNodes : public larkbuilder::NodeLoaderListener {
public:
    void nodeLoaded(Node* /*node*/, larkbuilder::NodeLoader* /*loader*/) override { ++count; }
    int64_t count = 0;
};

// The keyframes of the sequences' callback and sound channels, and the
// bytes of text in them and in the sequences' names, of every document
// whose root lies in the tree.
struct ChannelContent {
    int64_t keyframes = 0;
    int64_t textBytes = 0;
};

void addText(const Value& value, ChannelContent& content) {
    if (value.getType() == Value::Type::STRING) {
        content.textBytes += static_cast<int64_t>(value.asString().size());
    } else if (value.getType() == Value::Type::VECTOR) {
        for (const Value& item : value.asValueVector()) {
            addText(item, content);
        }
    }
}

// Without making keyframe objects of the records a read kept.
void addChannel(const larkbuilder::LKBSequenceProperty* channel, ChannelContent& content) {
    if (channel == nullptr) {
        return;
    }
    channel->forEachKeyframe([&content](float /*time*/, const Value& value) {
        ++content.keyframes;
        addText(value, content);
    });
}

// The managers of the documents whose roots lie in the tree.
void collectManagers(Node* node, std::vector<larkbuilder::LKBAnimationManager*>& managers) {
    if (auto* manager = dynamic_cast<larkbuilder::LKBAnimationManager*>(node->getUserObject())) {
        managers.push_back(manager);
    }
    for (Node* child : node->getChildren()) {
        collectManagers(child, managers);
    }
}

void addChannels(Node* root, ChannelContent& content) {
    std::vector<larkbuilder::LKBAnimationManager*> managers;
    collectManagers(root, managers);
    for (larkbuilder::LKBAnimationManager* manager : managers) {
        for (const larkbuilder::LKBSequence* sequence : manager->getSequenceList()) {
            content.textBytes += static_cast<int64_t>(sequence->getName().size());
            addChannel(sequence->getCallbackChannel(), content);
            addChannel(sequence->getSoundChannel(), content);
        }
    }
}

// The keyframe objects a channel makes on request hold what a run played:
// as many, and the first ones with the same times and values.
void checkMadeKeyframes(const larkbuilder::LKBSequenceProperty* channel) {
    if (channel == nullptr) {
        return;
    }
    constexpr std::size_t kCompared = 64;
    std::vector<std::pair<float, std::string>> played;
    channel->forEachKeyframe([&played](float time, const Value& value) {
        if (played.size() < kCompared) {
            played.emplace_back(time, value.getDescription());
        }
    });
    const std::size_t count = channel->getKeyframeCount();
    const lark::Vector<larkbuilder::LKBKeyframe*>& made = channel->getKeyframes();
    fuzzCheck(made.size() == count, "BuilderDocument", "a channel makes as many keyframes as it played");
    for (std::size_t i = 0; i < played.size() && i < made.size(); ++i) {
        const larkbuilder::LKBKeyframe* keyframe = made.at(i);
        // A time a document codes raw may be NaN.
        const bool sameTime = keyframe->getTime() == played[i].first ||
                              (std::isnan(keyframe->getTime()) && std::isnan(played[i].first));
        fuzzCheck(sameTime && keyframe->getValue().getDescription() == played[i].second, "BuilderDocument",
                  "a channel's keyframe objects hold what it played");
    }
}

// What the sequences of every document in the tree keep, once the pool has
// let go of what the read and the runs made in passing: the heap they give
// back when they go, against the reader's figure for the documents' bytes.
// The tree is left without sequences.
void checkWhatTheSequencesKeep(Node* root, int64_t documentBytes) {
    root->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::vector<larkbuilder::LKBAnimationManager*> managers;
    collectManagers(root, managers);
    const auto before = static_cast<int64_t>(lark::test::heapBytesInUse());
    for (larkbuilder::LKBAnimationManager* manager : managers) {
        for (const larkbuilder::LKBSequence* sequence : manager->getSequenceList()) {
            checkMadeKeyframes(sequence->getCallbackChannel());
            checkMadeKeyframes(sequence->getSoundChannel());
        }
        manager->setSequences(lark::Vector<larkbuilder::LKBSequence*>());
        ValueVector().swap(manager->getKeyframeCallbacks());
    }
    const auto kept = before - static_cast<int64_t>(lark::test::heapBytesInUse());
    // The lists a document's channels share, whatever its size.
    constexpr int64_t kFloor = 4096;
    fuzzCheck(kept <= kFloor + larkbuilder::LKBReader::kKeptPerSequenceByte * documentBytes,
              "BuilderDocument",
              "the sequences keep no more than the reader's figure for the documents' bytes");
    root->release();
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The checks on what one read made of `mainBytes` bytes and the files it
// was served.
void checkWhatTheReadKept(const larkbuilder::LKBReader* reader, Node* root, int64_t mainBytes,
                          const AnnouncedNodes& announced, const SplitInput& input, const InputFiles& files) {
    using larkbuilder::LKBReader;
    const char* target = "BuilderDocument";
    const LKBReader::ReadCost cost = reader->getReadCost();
    fuzzCheck(cost.nestedDocuments <= LKBReader::kMaxNestedDocuments &&
                  cost.nestedNodes <= LKBReader::kMaxNestedNodes &&
                  cost.nestedBytes <= LKBReader::kMaxNestedBytes,
              target, "the nested documents read stay within the budgets");
    for (const auto& file : input.files) {
        if (endsWith(file.first, ".lkbi")) {
            fuzzCheck(files.readsOf(file.first) <= 1, target, "a nested document's file is read once a read");
        }
    }
    const int64_t documentBytes = mainBytes + cost.nestedBytes;
    fuzzCheck(announced.count <= documentBytes / kLeastRecordBytes, target,
              "no more nodes than the documents hold node records");
    const int64_t textAllowed =
        LKBReader::kTextFloor + int64_t(LKBReader::kTextPerDocumentByte) * documentBytes;
    fuzzCheck(cost.textBytes <= textAllowed, target, "the text referred to stays within the read's bound");
    if (root != nullptr) {
        ChannelContent content;
        addChannels(root, content);
        fuzzCheck(content.keyframes <= documentBytes / kLeastChannelKeyframeBytes, target,
                  "no more sequence keyframes than the documents hold");
        fuzzCheck(content.textBytes <= textAllowed, target, "the sequences keep no more text than the bound");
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
    larkbuilder::NodeLoaderLibrary* library = larkbuilder::NodeLoaderLibrary::getInstance();
    AnnouncedNodes announced;
    auto* reader = new larkbuilder::LKBReader(library, nullptr, nullptr, &announced);
    // Every reader holds the library: a nested one left over shows here.
    const uint32_t readersHolding = library->getReferenceCount();
    Node* root = reader->readNodeGraphFromBytes(bytes, nullptr, Size(320.0f, 480.0f));
    fuzzCheck(library->getReferenceCount() == readersHolding, "BuilderDocument",
              "no nested reader outlives the read");
    checkWhatTheReadKept(reader, root, static_cast<int64_t>(input.main.size()), announced, input,
                         *installed.files());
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
        checkWhatTheSequencesKeep(
            root, static_cast<int64_t>(input.main.size()) + reader->getReadCost().nestedBytes);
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
