// The reader of builder documents (".lkbi"): a header ("ibcc", version 5,
// the script-controlled flag), the string table, the sequences, then the
// tree of node records, each made and filled by the loader of its class
// (NodeLoaderLibrary). The reader fills one animation manager per document
// with its sequences and keyframes, binds named nodes and callbacks to the
// owner or the document root (or, in script-controlled documents, collects
// their names for the script side), reads nested documents in place of
// their placeholders and starts the auto-play sequence.
//
// Hostile documents fail the whole read with null: every read checks the
// end of the data; packed integers wider than 32 bits, string references
// outside the table, unknown property kinds, classes without a loader, a
// placeholder as document root, node trees deeper than kMaxTreeDepth and
// string references that stand for more text than the documents' bytes
// allow (kTextFloor, kTextPerDocumentByte) all stop it. A nested document
// that nests itself through any chain, lies deeper than kMaxNestingDepth,
// or comes after one top-level read has read kMaxNestedDocuments nested
// documents, kMaxNestedNodes node records in them or kMaxNestedBytes of
// their bytes (K placeholders each naming the next level would read K^n; a
// thousand placeholders naming one heavy document would build it a
// thousand times), is refused like an unreadable one: its placeholder
// stays, empty. Nodes built before a failure are autoreleased and go with
// the pool.
//
// One top-level read reads each nested document's file once, however many
// placeholders name it, and a nested document's reader goes as soon as its
// nodes are made: what a read holds at once is the files it was given and
// the readers of the documents open around the record being read. It tries
// an image that does not load once, however many keyframes and nodes of its
// documents name it. Its sequences keep their callback and sound keyframes
// as records (kKeptPerSequenceByte). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "lark/base/Data.h"
#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Size.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBByteCursor.h"
#include "lark/builder/LKBChannelKeyframes.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Node.h"

namespace lark {
class Scene;
class SpriteFrame;
class Texture2D;
}  // namespace lark

namespace larkbuilder {

class LKBFile;
class NodeLoaderLibrary;

using LKBAnimationManagerMap = lark::Map<lark::Node*, LKBAnimationManager*>;

class LKBReader : public lark::Ref {
public:
    static constexpr int32_t kVersion = 5;
    // How deep node records may nest, nested documents included.
    static constexpr int kMaxTreeDepth = 256;
    // How many documents may be open inside one another.
    static constexpr int kMaxNestingDepth = 16;
    // What one top-level read may spend on nested documents, all levels
    // together: documents read, and node records read in them.
    static constexpr int kMaxNestedDocuments = 1024;
    static constexpr int kMaxNestedNodes = 65536;
    // Each nested read counts its document's whole size, again for every
    // placeholder that names it: 2 KiB for each of the documents allowed.
    // Their sequences keep at most kKeptPerSequenceByte times their bytes,
    // some 100 MB: about what the node records allowed build.
    static constexpr int kMaxNestedBytes = 2 * 1024 * 1024;
    // The text that one read's string references stand for: a reference of
    // a byte or two may name an entry of 64 KB, and most uses copy it (sound
    // and callback keyframes, sequence names, labels, outlet names). Past
    // kTextFloor and kTextPerDocumentByte bytes for each byte of the
    // documents read (nested reads counted as for kMaxNestedBytes), the read
    // fails.
    static constexpr int kTextFloor = 1024 * 1024;
    static constexpr int kTextPerDocumentByte = 16;
    // What a read keeps of a document's sequences, for each byte they take
    // of it, at most. A callback keyframe (three bytes or more) keeps a
    // record of 12 bytes and a sound keyframe (five or more) one of 20, their
    // names kept once a document (LKBChannelKeyframes); a script-controlled
    // document lists each callback's key for the script side besides, some
    // 50 to 70 bytes. The heaviest are many sequences of one callback each
    // in a script-controlled document, which keep about 40 times their
    // bytes (the sequence and channel objects and the key).
    static constexpr int kKeptPerSequenceByte = 48;

    // What the last top-level read spent of those budgets.
    struct ReadCost {
        int nestedDocuments = 0;
        int nestedNodes = 0;
        int64_t nestedBytes = 0;
        int64_t textBytes = 0;
    };

    LKBReader(NodeLoaderLibrary* library, LKBMemberVariableAssigner* assigner = nullptr,
              LKBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    // For a nested document: the same library, links, root path and loaded
    // sheets, a fresh manager.
    explicit LKBReader(LKBReader* other);
    LKBReader();
    ~LKBReader() override;

    // --- reading
    lark::Node* readNodeGraphFromFile(const std::string& fileName);
    lark::Node* readNodeGraphFromFile(const std::string& fileName, lark::Ref* owner);
    lark::Node* readNodeGraphFromFile(const std::string& fileName, lark::Ref* owner,
                                      const lark::Size& parentSize);
    lark::Node* readNodeGraphFromBytes(const std::shared_ptr<lark::Data>& data, lark::Ref* owner,
                                       const lark::Size& parentSize);
    // Null when the document cannot be read.
    lark::Scene* createSceneWithNodeGraphFromFile(const std::string& fileName);
    lark::Scene* createSceneWithNodeGraphFromFile(const std::string& fileName, lark::Ref* owner);
    lark::Scene* createSceneWithNodeGraphFromFile(const std::string& fileName, lark::Ref* owner,
                                                  const lark::Size& parentSize);

    // --- primitives (for the loaders)
    int32_t readPackedInt(bool isSigned) { return _cursor.readPackedInt(isSigned); }
    float readPackedFloat() { return _cursor.readPackedFloat(); }
    uint8_t readRawByte() { return _cursor.readByte(); }
    bool readFlag() { return _cursor.readFlag(); }
    std::string readUTF8() { return _cursor.readUTF8(); }
    // A copy of the string-table entry; a reference outside the table fails
    // the read and gives "".
    std::string readStringRef() { return readStringRefInPlace(); }
    // The same entry in place: valid while this reader reads its document.
    const std::string& readStringRefInPlace() {
        const uint32_t index = readStringIndex();
        return index != kNoString ? _strings[index] : kNoText;
    }
    // The index of the entry, kNoString (with the read failed) when the
    // reference lies outside the table or the read's text is spent.
    static constexpr uint32_t kNoString = UINT32_MAX;
    uint32_t readStringIndex() {
        const auto index = static_cast<uint32_t>(_cursor.readPackedInt(false));
        if (index < _strings.size() && !_cursor.failed()) {
            ReadBudget& budget = *_readBudget;
            const int64_t textBytes = budget.spent.textBytes + static_cast<int64_t>(_strings[index].size());
            if (textBytes <= budget.textAllowed && !budget.textRefused) {
                budget.spent.textBytes = textBytes;
                return index;
            }
            return refuseText();
        }
        return refuseStringIndex(index);
    }
    // A sheet and a frame name (or an image name with an empty sheet); null
    // when the name is empty or nothing loads.
    lark::SpriteFrame* readSpriteFrame();
    // An image name, loaded through the texture cache; null when the name is
    // empty or nothing loads.
    lark::Texture2D* readTexture();
    // A nested document's root, or null; see the file comment.
    lark::Node* readNestedDocument(const std::string& name, lark::Node* placeholderParent);
    bool readCallbackKeyframesForSeq(LKBSequence* sequence);
    bool readSoundKeyframesForSeq(LKBSequence* sequence);
    // Stops the read: everything from here reads as nothing.
    void fail() { _cursor.fail(); }
    bool hasFailed() const { return _cursor.failed(); }

    static std::string lastPathEntry(const std::string& path);
    static std::string stripExtension(const std::string& path);

    // --- state the loaders consult
    LKBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(LKBAnimationManager* manager);
    const std::string& getLKBRootPath() const { return _rootPath; }
    void setLKBRootPath(const std::string& rootPath) { _rootPath = rootPath; }
    bool isScriptControlled() const { return _scriptControlled; }
    lark::Ref* getOwner() const { return _owner; }
    LKBSelectorResolver* getSelectorResolver() const { return _resolver; }
    LKBMemberVariableAssigner* getMemberVariableAssigner() const { return _assigner; }
    NodeLoaderListener* getNodeLoaderListener() const { return _listener; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _library; }
    // True while a node record is read whose property of that name has
    // keyframes in some sequence.
    bool isAnimated(const std::string& name) const { return animatedNameId(name) != kNoString; }
    // The manager's number for the name (LKBAnimatedNodes::nameId) when
    // isAnimated, kNoString otherwise.
    // Inline: every position, angle and flag of a document asks; most are
    // found by the entry's address or the node animates nothing.
    uint32_t animatedNameId(const std::string& name) const {
        for (const AnimatedName& animated : _animatedProperties) {
            if (animated.name == &name) {
                return animated.nameId;
            }
        }
        return _animatedProperties.empty() ? kNoString : animatedNameIdByText(name);
    }
    static void setResolutionScale(float scale);
    static float currentResolutionScale();
    ReadCost getReadCost() const;

    lark::Vector<lark::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    lark::Vector<LKBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

    // --- what a script-controlled document hands to the script side
    void addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(name); }
    void addOwnerOutletNode(lark::Node* node);
    lark::ValueVector getOwnerOutletNames() const;
    lark::Vector<lark::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    void addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
    void addOwnerCallbackNode(lark::Node* node);
    void addOwnerCallbackControlEvents(int32_t events) {
        _ownerCallbackControlEvents.push_back(lark::Value(events));
    }
    lark::ValueVector getOwnerCallbackNames() const;
    lark::Vector<lark::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    const lark::ValueVector& getOwnerCallbackControlEvents() const { return _ownerCallbackControlEvents; }
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(lark::Node* node);
    void addDocumentCallbackControlEvents(int32_t events);

private:
    // The least a channel keyframe takes of a document: a byte for each of
    // its fields.
    static constexpr std::size_t kLeastCallbackKeyframeBytes = 3;
    static constexpr std::size_t kLeastSoundKeyframeBytes = 5;
    // What a reference outside the table (or a failed read) gives.
    static inline const std::string kNoText;
    uint32_t refuseStringIndex(uint32_t index);
    uint32_t refuseText();
    uint32_t animatedNameIdByText(const std::string& name) const;
    void setUpAnimationManager();
    void setOwner(lark::Ref* owner);
    // Takes the bytes and starts at byte 0, bit 0.
    void takeData(const std::shared_ptr<lark::Data>& data);
    // Takes the bytes, the owner and the size the root is laid out in.
    void startDocument(const std::shared_ptr<lark::Data>& data, lark::Ref* owner,
                       const lark::Size& containerSize);
    lark::Node* readDocument(bool cleanUp, const std::shared_ptr<LKBAnimationManagerMap>& managers);
    bool checkHeader();
    bool loadStringCache();
    bool loadSequences();
    lark::Node* readTopLevel(const std::shared_ptr<lark::Data>& data, lark::Ref* owner,
                             const lark::Size& parentSize);
    // Counts the depth (across nested documents) around readNodeRecord.
    lark::Node* readNodeTree(lark::Node* parent);
    lark::Node* readNodeRecord(lark::Node* parent);
    bool readAnimatedProperties(lark::Node* node);
    // One keyframe of a property of the kind; false when the read failed.
    bool loadKeyframe(int32_t propertyKind, LKBKeyframeRecord* keyframe);
    // Steps of one node record after its properties. replacePlaceholder
    // gives the nested root in the placeholder's place, or the placeholder.
    lark::Node* replacePlaceholder(LKBFile* placeholder);
    void assignOutlet(lark::Node* node, LKBTargetKind kind, const std::string& name);
    void assignCustomProperties(lark::Node* node, NodeLoader* loader);
    // nodeListens: the node's class is a NodeLoaderListener (classTraits).
    void announce(lark::Node* node, NodeLoader* loader, bool nodeListens);
    // Whether a node's class is a placeholder and hears of its loading:
    // asked of each class once rather than of every node.
    struct NodeClassTraits {
        const std::type_info* type;
        bool placeholder;
        bool listener;
    };
    NodeClassTraits classTraits(lark::Node* node);
    // A nested document's bytes, read from its file the first time this
    // top-level read names it.
    std::shared_ptr<lark::Data> nestedDocumentBytes(const std::string& fullPath);
    // Charges one nested read of a document of `size` bytes to the budget;
    // false (with the refusal logged) when the budget cannot pay for it.
    bool chargeNestedRead(const std::string& name, int64_t size);
    // Reads a nested document with a reader of its own, gone on return.
    lark::Node* readNestedWith(const std::string& fullPath, const std::shared_ptr<lark::Data>& bytes,
                               lark::Node* placeholderParent);
    void carryOwnerListsFrom(LKBReader* nested);
    // Logs the first refusal of a top-level read for want of budget.
    void refuseOverBudget(const std::string& name, const char* what, int limit);
    static void clearUserObjects(lark::Node* node);
    // The loader of the class named by a string-table entry, looked up in
    // the library once per document.
    NodeLoader* loaderForClass(uint32_t classIndex);
    // The image of a string-table entry, loaded through the texture cache
    // once per document: a document names the same few images for many
    // nodes, and each load asks the file system where the image lies. One
    // that does not load is tried once per read (ReadBudget::missingImages).
    lark::Texture2D* documentTexture(uint32_t nameIndex);
    // The keyframes of the document's channels, made for its first channel.
    LKBChannelKeyframes& documentChannelKeyframes();
    // The index there of a string-table entry's text, added the first time
    // the document's channels name it.
    uint32_t channelText(uint32_t stringIndex);
    // Hands the channel keyframes over to the channels read.
    void finishChannelKeyframes();
    // Releases what the per-document lookups hold.
    void forgetDocumentLookups();

    std::shared_ptr<lark::Data> _data;
    LKBByteCursor _cursor;
    std::vector<std::string> _strings;
    std::set<std::string> _loadedSpriteSheets;
    lark::Ref* _owner = nullptr;
    LKBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<LKBAnimationManagerMap> _animationManagers;
    // A node has a few animated properties: a list kept for its room. The
    // loaders name properties by the string-table entries themselves, so
    // the entry's address finds most names.
    struct AnimatedName {
        const std::string* name;
        uint32_t nameId;
    };
    std::vector<AnimatedName> _animatedProperties;
    // The sequence ids the node record being read listed so far.
    std::vector<int32_t> _nodeSequenceIds;
    // The manager's property-name numbers by string-table index; kNoString
    // where not looked up yet.
    std::vector<uint32_t> _nameIdsByString;
    NodeLoaderLibrary* _library = nullptr;
    NodeLoaderListener* _listener = nullptr;
    LKBMemberVariableAssigner* _assigner = nullptr;
    LKBSelectorResolver* _resolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    lark::Vector<lark::Node*> _ownerOutletNodes;
    lark::Vector<lark::Node*> _nodesWithAnimationManagers;
    lark::Vector<LKBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    lark::Vector<lark::Node*> _ownerCallbackNodes;
    lark::ValueVector _ownerCallbackControlEvents;
    std::string _rootPath;
    bool _scriptControlled = false;
    // Full paths of the documents open around this one, outermost first;
    // shared down the chain of nested readers.
    std::vector<std::string> _openDocuments;
    // Node records open around the one being read, nested documents' too.
    int _depth = 0;
    // What the current top-level read has spent, the text its documents'
    // bytes allow, and the bytes of the nested documents it has read so far
    // (by full path, until the read ends); shared down the chain of nested
    // readers.
    struct ReadBudget {
        ReadCost spent;
        int64_t textAllowed = kTextFloor;
        // Set once a nested document could not be paid for: later ones are
        // refused without their files being read.
        bool bytesRefused = false;
        bool reported = false;
        // Set once the text is spent: the read fails, nested documents'
        // readers and the readers around them alike.
        bool textRefused = false;
        std::map<std::string, std::shared_ptr<lark::Data>> files;
        // The images (by the name asked for) that did not load: a document
        // may name one image for thousands of keyframes and nodes, nested
        // documents included.
        std::unordered_set<std::string> missingImages;
    };
    std::shared_ptr<ReadBudget> _readBudget = std::make_shared<ReadBudget>();
    // True in the reader of a nested document: its node records are charged.
    bool _readsNested = false;
    std::vector<NodeClassTraits> _classTraits;
    // By string-table index; retained, null where not looked up yet.
    std::vector<NodeLoader*> _loadersByString;
    struct DocumentImage {
        lark::Texture2D* texture = nullptr;
        bool missing = false;
    };
    std::vector<DocumentImage> _imagesByString;
    // The keyframes of the document's channels while its sequences are
    // read, and the indices of their texts by string-table index (kNoString
    // where not named yet).
    std::shared_ptr<LKBChannelKeyframes> _channelKeyframes;
    std::vector<uint32_t> _channelTextByString;
};

}  // namespace larkbuilder
