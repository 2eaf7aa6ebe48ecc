/*
 * Turns the bytes of an .lkbi document into a node tree with an animation manager for each
 * document. A top-level read resets the depth and the budget, then takes the stream in a fixed
 * order: header, string table, sequences, node records. Node records recurse; the loader found by
 * class name builds each node and reads its properties, and a nested document is read by a second
 * reader that shares the budget and the map of managers. A broken record marks the cursor failed,
 * and the loops and callers stop at that mark. Loaders, images and name numbers are looked up by
 * string index and kept for one document.
 */
#include "lark/builder/LKBReader.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBFile.h"
#include "lark/builder/LKBPlacement.h"
#include "lark/builder/NodeLoader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TextureCache.h"

namespace larkbuilder {

namespace {

const char kMagic[4] = {'i', 'b', 'c', 'c'};
const char kExtension[] = ".lkbi";

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test has to come first: for a text shorter than the suffix the subtraction would
    // wrap.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<lark::Data> readWholeFile(const std::string& fullPath) {
    // An empty path gives an empty Data object, not a null pointer; readNestedDocument asks the
    // result for its size without a check.
    auto data = std::make_shared<lark::Data>();
    if (!fullPath.empty()) {
        *data = lark::FileUtils::getInstance()->getDataFromFile(fullPath);
    }
    return data;
}

}  // namespace

LKBReader::LKBReader(NodeLoaderLibrary* library, LKBMemberVariableAssigner* assigner,
                     LKBSelectorResolver* resolver, NodeLoaderListener* listener)
    : _library(library), _listener(listener), _assigner(assigner), _resolver(resolver) {
    // Only the library is retained here. The assigner, resolver and listener are stored as passed,
    // so whoever made them has to keep them alive while the reader uses them.
    if (_library != nullptr) {
        _library->retain();
    }
    setUpAnimationManager();
}

// Makes the reader for a nested document. The delegated constructor gives it an animation manager
// of its own, while the budget is shared by pointer, so the costs of all levels add up in one
// place. The open documents, the depth and the loaded sheets are copies: what the nested reader
// adds stays unseen by this one until readNestedWith merges the sheets back. The owner is not
// taken over here; startDocument sets it.
LKBReader::LKBReader(LKBReader* other)
    : LKBReader(other->_library, other->_assigner, other->_resolver, other->_listener) {
    _rootPath = other->_rootPath;
    _loadedSpriteSheets = other->_loadedSpriteSheets;
    _openDocuments = other->_openDocuments;
    _depth = other->_depth;
    _readBudget = other->_readBudget;
}

LKBReader::LKBReader() : LKBReader(static_cast<NodeLoaderLibrary*>(nullptr)) {}

LKBReader::~LKBReader() {
    forgetDocumentLookups();
    setOwner(nullptr);
    if (_library != nullptr) {
        _library->release();
    }
    setAnimationManager(nullptr);
}

void LKBReader::setUpAnimationManager() {
    auto* manager = new LKBAnimationManager();
    // The window size stands in until startDocument sets the container size of the document being
    // read.
    manager->setRootContainerSize(lark::Director::getInstance()->getWinSize());
    setAnimationManager(manager);
    // setAnimationManager has taken its own reference, so the one that came with new is given
    // back.
    manager->release();
}

void LKBReader::setAnimationManager(LKBAnimationManager* manager) {
    lark::assignRetained(_animationManager, manager);
    // Name numbers belong to the manager that gave them.
    std::fill(_nameIdsByString.begin(), _nameIdsByString.end(), kNoString);
}

void LKBReader::setOwner(lark::Ref* owner) {
    lark::assignRetained(_owner, owner);
}

LKBReader::ReadCost LKBReader::getReadCost() const {
    return _readBudget->spent;
}

void LKBReader::setResolutionScale(float scale) {
    // The namespace has to be spelled out: the bare name would find this method and call it again
    // without end.
    larkbuilder::setResolutionScale(scale);
}

float LKBReader::currentResolutionScale() {
    return larkbuilder::currentResolutionScale();
}

std::string LKBReader::lastPathEntry(const std::string& path) {
    // "ui/menu/Main.lkbi" gives "Main.lkbi"; a path without a slash comes back whole, and one that
    // ends in a slash gives an empty string.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LKBReader::stripExtension(const std::string& path) {
    // Cuts at the last dot, so "ui/Main.lkbi" becomes "ui/Main"; a path without a dot stays as it
    // is.
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// --- reading a file

lark::Node* LKBReader::readNodeGraphFromFile(const std::string& fileName) {
    return readNodeGraphFromFile(fileName, nullptr);
}

lark::Node* LKBReader::readNodeGraphFromFile(const std::string& fileName, lark::Ref* owner) {
    return readNodeGraphFromFile(fileName, owner, lark::Director::getInstance()->getWinSize());
}

lark::Node* LKBReader::readNodeGraphFromFile(const std::string& fileName, lark::Ref* owner,
                                             const lark::Size& parentSize) {
    if (fileName.empty()) {
        return nullptr;
    }
    // "Main" and "Main.lkbi" name the same document, as the extension is added only where it is
    // lacking.
    const std::string name = endsWith(fileName, kExtension) ? fileName : fileName + kExtension;
    const std::string fullPath = lark::FileUtils::getInstance()->fullPathForFilename(name);
    // A missing file is reported but the call goes on: the empty path reads as empty data,
    // checkHeader turns that down, and the caller gets null.
    if (fullPath.empty()) {
        lark::UnloadableFiles::notFound("LKBReader", name);
    }
    // The list begins with the top document itself, so a nested reference that leads back to it is
    // recognised as a loop.
    _openDocuments.assign(1, fullPath);
    return readTopLevel(readWholeFile(fullPath), owner, parentSize);
}

lark::Scene* LKBReader::createSceneWithNodeGraphFromFile(const std::string& fileName) {
    return createSceneWithNodeGraphFromFile(fileName, nullptr);
}

lark::Scene* LKBReader::createSceneWithNodeGraphFromFile(const std::string& fileName, lark::Ref* owner) {
    return createSceneWithNodeGraphFromFile(fileName, owner, lark::Director::getInstance()->getWinSize());
}

lark::Scene* LKBReader::createSceneWithNodeGraphFromFile(const std::string& fileName, lark::Ref* owner,
                                                         const lark::Size& parentSize) {
    lark::Node* root = readNodeGraphFromFile(fileName, owner, parentSize);
    // Tested before the scene is made, so a failed read gives null and not a scene without
    // content.
    if (root == nullptr) {
        return nullptr;
    }
    lark::Scene* scene = lark::Scene::create();
    if (scene != nullptr) {
        scene->addChild(root);
    }
    return scene;
}

void LKBReader::takeData(const std::shared_ptr<lark::Data>& data) {
    // Holding the data here keeps the bytes alive while the cursor, which is handed a bare
    // pointer, walks over them. Null data leaves the cursor with nothing to read, which
    // checkHeader answers with a failure.
    _data = data;
    if (_data != nullptr && !_data->isNull()) {
        _cursor.reset(_data->getBytes(), static_cast<std::size_t>(_data->getSize()));
    } else {
        _cursor.reset(nullptr, 0);
    }
}

// Has to run before readDocument: it points the cursor at the bytes and gives the manager the
// owner and the container size that belong to this document.
void LKBReader::startDocument(const std::shared_ptr<lark::Data>& data, lark::Ref* owner,
                              const lark::Size& containerSize) {
    takeData(data);
    setOwner(owner);
    _animationManager->setRootContainerSize(containerSize);
    _animationManager->setOwner(owner);
}

lark::Node* LKBReader::readNodeGraphFromBytes(const std::shared_ptr<lark::Data>& data, lark::Ref* owner,
                                              const lark::Size& parentSize) {
    // Bytes come without a path, so the list starts empty and the top document cannot be
    // recognised in a nested reference; it does not count towards the nesting depth either.
    _openDocuments.clear();
    return readTopLevel(data, owner, parentSize);
}

lark::Node* LKBReader::readTopLevel(const std::shared_ptr<lark::Data>& data, lark::Ref* owner,
                                    const lark::Size& parentSize) {
    _depth = 0;
    // A new budget for each top-level read makes the limits count per read, not over the reader's
    // life. Nested readers get this same object.
    _readBudget = std::make_shared<ReadBudget>();
    _readsNested = false;
    startDocument(data, owner, parentSize);
    // Comes after startDocument, when the cursor still has the whole document before it, so the
    // text allowed grows with the document's size. chargeNestedRead adds the same share for a
    // nested document.
    _readBudget->textAllowed += kTextPerDocumentByte * static_cast<int64_t>(_cursor.bytesLeft());
    auto managers = std::make_shared<LKBAnimationManagerMap>();
    lark::Node* root = readDocument(true, managers);
    // The nested documents' bytes were kept for this read only.
    _readBudget->files.clear();
    if (root == nullptr) {
        return nullptr;
    }
    // An id of -1 means that no sequence starts by itself.
    if (_animationManager->getAutoPlaySequenceId() != -1) {
        _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(),
                                                                   0.0f);
    }
    // The managers are attached only now because readDocument has just set the user object of each
    // node in the tree to null. Nested documents put their managers into the same map, so their
    // roots are served here too.
    for (const auto& entry : *managers) {
        entry.first->setUserObject(entry.second);
        if (_scriptControlled) {
            // Both lists grow together: entry i of one belongs to entry i of the other.
            _nodesWithAnimationManagers.pushBack(entry.first);
            _animationManagersForNodes.pushBack(entry.second);
        }
    }
    return root;
}

// --- one document

lark::Node* LKBReader::readDocument(bool cleanUp, const std::shared_ptr<LKBAnimationManagerMap>& managers) {
    // The lookups are indexed by string number, so those of an earlier document would answer for
    // the wrong strings once the table is replaced.
    forgetDocumentLookups();
    _strings.clear();
    // This is the order of the stream, and each part leans on the one before: sequences refer to
    // strings, and callback keyframes ask for the script flag from the header.
    if (!checkHeader() || !loadStringCache() || !loadSequences()) {
        return nullptr;
    }
    _animationManagers = managers;
    // The tables can be sized only now that the number of strings is known. A null loader and a
    // name number of kNoString both mean "not looked up yet".
    _loadersByString.assign(_strings.size(), nullptr);
    _nameIdsByString.assign(_strings.size(), kNoString);
    _imagesByString.assign(_strings.size(), DocumentImage());
    lark::Node* root = readNodeTree(nullptr);
    // Runs before the failure test, so a tree that broke off halfway gives back its loaders and
    // textures too.
    forgetDocumentLookups();
    _animationManager->getAnimatedNodes().fitToSize();
    if (root == nullptr || _cursor.failed()) {
        return nullptr;
    }
    // A nested reader is handed its parent's map, so the top-level read ends up with the managers
    // of the nested documents as well as its own.
    _animationManagers->insert(root, _animationManager);
    if (cleanUp) {
        clearUserObjects(root);
    }
    return root;
}

bool LKBReader::checkHeader() {
    if (!_cursor.hasBytes() || !_cursor.readMagic(kMagic)) {
        return false;
    }
    const int32_t version = _cursor.readPackedInt(false);
    if (_cursor.failed()) {
        return false;
    }
    // The version must match exactly; an older file is refused just as a newer one is.
    if (version != kVersion) {
        lark::log("WARNING! Incompatible lkbi file version (file: %d reader: %d)", version, kVersion);
        return false;
    }
    // The flag changes the layout of what follows: with it set, each node record carries a
    // controller name after its class.
    _scriptControlled = _cursor.readFlag();
    _animationManager->setScriptControlled(_scriptControlled);
    return !_cursor.failed();
}

bool LKBReader::loadStringCache() {
    // The count comes from the file, so no memory is set aside for it in advance. If it promises
    // more strings than there are, the cursor fails and the loop ends there.
    const uint32_t count = static_cast<uint32_t>(_cursor.readPackedInt(false));
    // Each text takes at least its two length bytes.
    for (uint32_t i = 0; i < count && !_cursor.failed(); ++i) {
        _strings.push_back(_cursor.readUTF8());
    }
    return !_cursor.failed();
}

// Fails the read for an index beyond the table. When the cursor has failed already, the index is a
// product of that failure, so nothing more is logged.
uint32_t LKBReader::refuseStringIndex(uint32_t index) {
    if (_cursor.failed()) {
        return kNoString;
    }
    lark::log("LKBReader: string reference %u outside the table of %zu", index, _strings.size());
    _cursor.fail();
    return kNoString;
}

uint32_t LKBReader::refuseText() {
    // The flag lies in the shared budget, so one read logs this once, however many nested
    // documents run into it.
    if (!_readBudget->textRefused) {
        _readBudget->textRefused = true;
        lark::log(
            "LKBReader: the string references of one read stand for more than %lld bytes of text; the "
            "read fails",
            static_cast<long long>(_readBudget->textAllowed));
    }
    _cursor.fail();
    return kNoString;
}

bool LKBReader::loadSequences() {
    const uint32_t count = static_cast<uint32_t>(_cursor.readPackedInt(false));
    lark::Vector<LKBSequence*>& sequences = _animationManager->getSequenceList();
    for (uint32_t i = 0; i < count && !_cursor.failed(); ++i) {
        LKBSequence* sequence = LKBSequence::create();
        sequence->setDuration(_cursor.readPackedFloat());
        sequence->setName(readStringRef());
        sequence->setSequenceId(_cursor.readPackedInt(false));
        sequence->setChainedSequenceId(_cursor.readPackedInt(true));
        readCallbackKeyframesForSeq(sequence);
        readSoundKeyframesForSeq(sequence);
        // A sequence whose data broke off midway is not listed.
        if (!_cursor.failed()) {
            sequences.pushBack(sequence);
        }
    }
    // Has to wait for the last sequence, as the channels of all the document's sequences put their
    // keyframes into one store.
    finishChannelKeyframes();
    _animationManager->setAutoPlaySequenceId(_cursor.readPackedInt(true));
    return !_cursor.failed();
}

bool LKBReader::readCallbackKeyframesForSeq(LKBSequence* sequence) {
    const uint32_t count = static_cast<uint32_t>(_cursor.readPackedInt(false));
    // An empty channel leaves the sequence without a property. The result is true even when the
    // cursor has failed; loadSequences goes by the cursor.
    if (count == 0 || _cursor.failed()) {
        return true;
    }
    LKBChannelKeyframes& records = documentChannelKeyframes();
    // The count is capped by how many keyframes the bytes left could hold, so a wrong count cannot
    // reserve room for keyframes that cannot follow. Were the least size 4 bytes, 40 bytes left
    // would turn a count of 1000 into 10.
    const uint32_t channel =
        records.beginChannel(LKBChannelKeyframes::Kind::CALLBACK,
                             std::min<std::size_t>(count, _cursor.bytesLeft() / kLeastCallbackKeyframeBytes));
    for (uint32_t i = 0; i < count && !_cursor.failed(); ++i) {
        const float time = _cursor.readPackedFloat();
        const uint32_t nameIndex = readStringIndex();
        const int32_t targetKind = _cursor.readPackedInt(false);
        // Tested before the index is used: after a failure it may be kNoString, which is no place
        // in the string table.
        if (_cursor.failed()) {
            break;
        }
        records.addCallback(time, channelText(nameIndex), targetKind);
        // In script-controlled documents the keys of the callbacks gather on the manager in
        // reading order, across all sequences.
        if (_scriptControlled) {
            _animationManager->getKeyframeCallbacks().push_back(
                lark::Value(keyframeCallbackKey(targetKind, _strings[nameIndex])));
        }
    }
    LKBSequenceProperty* property = LKBSequenceProperty::create();
    // The property gets the shared store and the number of its channel in it, not keyframes of its
    // own.
    property->setChannelKeyframes(_channelKeyframes, channel);
    sequence->setCallbackChannel(property);
    return true;
}

bool LKBReader::readSoundKeyframesForSeq(LKBSequence* sequence) {
    const uint32_t count = static_cast<uint32_t>(_cursor.readPackedInt(false));
    if (count == 0 || _cursor.failed()) {
        return true;
    }
    LKBChannelKeyframes& records = documentChannelKeyframes();
    // Capped as for callbacks, here with the least size of a sound keyframe.
    const uint32_t channel =
        records.beginChannel(LKBChannelKeyframes::Kind::SOUND,
                             std::min<std::size_t>(count, _cursor.bytesLeft() / kLeastSoundKeyframeBytes));
    for (uint32_t i = 0; i < count && !_cursor.failed(); ++i) {
        const float time = _cursor.readPackedFloat();
        const uint32_t fileIndex = readStringIndex();
        const float pitch = _cursor.readPackedFloat();
        const float pan = _cursor.readPackedFloat();
        const float gain = _cursor.readPackedFloat();
        if (_cursor.failed()) {
            break;
        }
        records.addSound(time, channelText(fileIndex), pitch, pan, gain);
    }
    LKBSequenceProperty* property = LKBSequenceProperty::create();
    property->setChannelKeyframes(_channelKeyframes, channel);
    sequence->setSoundChannel(property);
    return true;
}

LKBChannelKeyframes& LKBReader::documentChannelKeyframes() {
    // Made on first use, so a document without callback or sound keyframes never has a store.
    if (_channelKeyframes == nullptr) {
        _channelKeyframes = std::make_shared<LKBChannelKeyframes>();
    }
    return *_channelKeyframes;
}

// Puts a string into the channel store the first time a keyframe uses it and hands out the same
// number afterwards: if three keyframes name string 7, addText runs once. The index must be a
// valid one, as it is not checked here.
uint32_t LKBReader::channelText(uint32_t stringIndex) {
    if (_channelTextByString.size() < _strings.size()) {
        _channelTextByString.resize(_strings.size(), kNoString);
    }
    uint32_t& text = _channelTextByString[stringIndex];
    if (text == kNoString) {
        text = documentChannelKeyframes().addText(_strings[stringIndex]);
    }
    return text;
}

void LKBReader::finishChannelKeyframes() {
    // Called after the sequences and again through forgetDocumentLookups; the second call finds no
    // store and does nothing to it.
    if (_channelKeyframes != nullptr) {
        _channelKeyframes->fitToSize();
    }
    // The channels read hold the records from here.
    _channelKeyframes.reset();
    _channelTextByString.clear();
}

// --- one node record

lark::Node* LKBReader::readNodeTree(lark::Node* parent) {
    // A nested reader starts from its parent's depth, so the limit holds for the tree as a whole.
    // One made while _depth is 5 begins its root with 5 already counted.
    if (_depth >= kMaxTreeDepth) {
        lark::log("LKBReader: node records nest deeper than %d", kMaxTreeDepth);
        _cursor.fail();
        return nullptr;
    }
    // The same nested file can be read for many placeholders, so few bytes may stand for many
    // nodes; hence the separate limit. Records of the top document are not counted.
    if (_readsNested) {
        if (_readBudget->spent.nestedNodes >= kMaxNestedNodes) {
            refuseOverBudget(_openDocuments.empty() ? std::string() : _openDocuments.back(),
                             "node records in nested documents", kMaxNestedNodes);
            _cursor.fail();
            return nullptr;
        }
        ++_readBudget->spent.nestedNodes;
    }
    // Counting around the call means that each early return of readNodeRecord still brings the
    // depth back down.
    ++_depth;
    lark::Node* node = readNodeRecord(parent);
    --_depth;
    return node;
}

// Reads one record in stream order, its children last, and returns the node that belongs in the
// tree, which may be a nested document's root. A null result goes with a failed cursor, so one
// broken record ends the whole document.
lark::Node* LKBReader::readNodeRecord(lark::Node* parent) {
    const uint32_t classIndex = readStringIndex();
    // The names are references into the string table rather than copies, so the table must not
    // change while the record is read.
    const std::string& className = classIndex != kNoString ? _strings[classIndex] : kNoText;
    const std::string& controllerName = _scriptControlled ? readStringRefInPlace() : kNoText;
    const auto targetKind = static_cast<LKBTargetKind>(_cursor.readPackedInt(false));
    // The name is in the stream only if there is a target kind. Reading it regardless would shift
    // everything after it.
    const std::string& assignmentName = targetKind != LKBTargetKind::NONE ? readStringRefInPlace() : kNoText;
    if (_cursor.failed()) {
        return nullptr;
    }
    NodeLoader* loader = loaderForClass(classIndex);
    if (loader == nullptr) {
        lark::log("no corresponding node loader for %s", lark::printableName(className).c_str());
        _cursor.fail();
        return nullptr;
    }
    lark::Node* node = loader->buildNode(parent, this);
    if (node == nullptr) {
        lark::log("LKBReader: the loader of %s made no node", lark::printableName(className).c_str());
        _cursor.fail();
        return nullptr;
    }
    const NodeClassTraits traits = classTraits(node);
    // The cast is spent only on classes already known to be placeholders.
    auto* placeholder = traits.placeholder ? dynamic_cast<LKBFile*>(node) : nullptr;
    if (parent == nullptr && placeholder != nullptr) {
        lark::log("LKBReader: a nested document's placeholder cannot be the document root");
        _cursor.fail();
        return nullptr;
    }
    // The first node built is the document's root. It is set before its properties and children
    // are read, so that assignOutlet finds it for records further down as well as for the root's
    // own.
    if (_animationManager->getRootNode() == nullptr) {
        _animationManager->setRootNode(node);
    }
    if (_scriptControlled && node == _animationManager->getRootNode()) {
        _animationManager->setDocumentControllerName(controllerName);
    }

    // The list describes one node. It is filled from the animated properties, which come first in
    // the record, so that animatedNameIdByText can answer while the loader reads the plain ones.
    _animatedProperties.clear();
    if (!readAnimatedProperties(node) || !loader->readProperties(node, parent, this)) {
        _cursor.fail();
        return nullptr;
    }
    if (placeholder != nullptr) {
        // Has to follow readProperties, which gives the placeholder the placement that is carried
        // over. From here on the node may be the nested root, and it receives the outlet, the
        // custom properties and the children.
        node = replacePlaceholder(placeholder);
    }
    if (targetKind != LKBTargetKind::NONE) {
        assignOutlet(node, targetKind, assignmentName);
    }
    assignCustomProperties(node, loader);
    // Emptied before the children are read, since their records use the same list.
    _animatedProperties.clear();

    const uint32_t childCount = static_cast<uint32_t>(_cursor.readPackedInt(false));
    for (uint32_t i = 0; i < childCount && !_cursor.failed(); ++i) {
        // The child comes back with its whole subtree read, and a placeholder child may come back
        // as its nested root, so the parent adds the node that is to stay.
        lark::Node* child = readNodeTree(node);
        if (child == nullptr) {
            _cursor.fail();
            return nullptr;
        }
        node->addChild(child);
    }
    if (_cursor.failed()) {
        return nullptr;
    }
    // Nodes are announced once their children are in. A nested root that took a placeholder's
    // place has been announced by its own reader and is passed over here; a placeholder that
    // stayed is announced like other nodes.
    if (placeholder == nullptr) {
        announce(node, loader, traits.listener);
    } else if (node == placeholder || classTraits(node).placeholder) {
        announce(node, loader, classTraits(node).listener);
    }
    return node;
}

// Answers for the node being read; kNoString means that no sequence animates this property there.
// The text is compared, since the caller has no string index to offer.
uint32_t LKBReader::animatedNameIdByText(const std::string& name) const {
    for (const AnimatedName& animated : _animatedProperties) {
        if (*animated.name == name) {
            return animated.nameId;
        }
    }
    return kNoString;
}

bool LKBReader::readAnimatedProperties(lark::Node* node) {
    const uint32_t sequenceCount = static_cast<uint32_t>(_cursor.readPackedInt(false));
    if (sequenceCount == 0 || _cursor.failed()) {
        return !_cursor.failed();
    }
    LKBAnimatedNodes& store = _animationManager->getAnimatedNodes();
    store.reserveFor(_cursor.bytesLeft());
    // Recorded straight into the manager's lists, taken back if the record
    // turns out broken.
    store.beginProperties(store.slotOf(node));
    // One record serves for all keyframes of the node. loadKeyframe resets it first, so fields
    // that a property kind does not read hold their defaults and nothing left from the keyframe
    // before.
    LKBKeyframeRecord keyframe;
    _nodeSequenceIds.clear();
    for (uint32_t i = 0; i < sequenceCount && !_cursor.failed(); ++i) {
        const int32_t sequenceId = _cursor.readPackedInt(false);
        const uint32_t propertyCount = static_cast<uint32_t>(_cursor.readPackedInt(false));
        // A repeated sequence id replaces what the earlier one listed.
        if (std::find(_nodeSequenceIds.begin(), _nodeSequenceIds.end(), sequenceId) !=
            _nodeSequenceIds.end()) {
            store.clearSequence(sequenceId);
        } else {
            _nodeSequenceIds.push_back(sequenceId);
        }
        for (uint32_t j = 0; j < propertyCount && !_cursor.failed(); ++j) {
            const uint32_t nameIndex = readStringIndex();
            const int32_t kind = _cursor.readPackedInt(false);
            if (_cursor.failed()) {
                break;
            }
            const std::string& name = _strings[nameIndex];
            // The manager's number for a name is asked for once per document and kept under the
            // string's index; the reference writes it straight into the table.
            uint32_t& nameId = _nameIdsByString[nameIndex];
            if (nameId == kNoString) {
                nameId = store.nameId(name);
            }
            // A property animated in several sequences is listed once. With "scale" in two
            // sequences and "rotation" in one, the list has two entries.
            const bool listed =
                std::any_of(_animatedProperties.begin(), _animatedProperties.end(),
                            [nameId](const AnimatedName& named) { return named.nameId == nameId; });
            if (!listed) {
                _animatedProperties.push_back({&name, nameId});
            }
            // The keyframes added below belong to the property begun here, so this has to come
            // before the first addRecord.
            store.beginProperty(sequenceId, nameId, kind);
            const uint32_t keyframeCount = static_cast<uint32_t>(_cursor.readPackedInt(false));
            for (uint32_t k = 0; k < keyframeCount && !_cursor.failed(); ++k) {
                if (loadKeyframe(kind, &keyframe)) {
                    store.addRecord(keyframe);
                }
            }
        }
    }
    if (_cursor.failed()) {
        store.abandonProperties();
        return false;
    }
    store.endProperties();
    return true;
}

bool LKBReader::loadKeyframe(int32_t propertyKind, LKBKeyframeRecord* keyframe) {
    *keyframe = LKBKeyframeRecord();
    keyframe->time = _cursor.readPackedFloat();
    keyframe->easingType = _cursor.readPackedInt(false);
    // An easing parameter follows only for types from RATE_IN to ELASTIC_IN_OUT. For other types
    // reading one would swallow the first bytes of the value, so an enumerator placed within this
    // range must have a parameter in the stream.
    const bool hasParameter = keyframe->easingType >= static_cast<int32_t>(LKBEasingKind::RATE_IN) &&
                              keyframe->easingType <= static_cast<int32_t>(LKBEasingKind::ELASTIC_IN_OUT);
    keyframe->easingOpt = hasParameter ? _cursor.readPackedFloat() : 0.0f;
    switch (static_cast<LKBPropertyKind>(propertyKind)) {
        case LKBPropertyKind::POSITION:
        case LKBPropertyKind::SCALE_PAIR:
        case LKBPropertyKind::FLOAT_PAIR:
            keyframe->x = _cursor.readPackedFloat();
            keyframe->y = _cursor.readPackedFloat();
            break;
        case LKBPropertyKind::DEGREES:
            keyframe->x = _cursor.readPackedFloat();
            break;
        case LKBPropertyKind::FLAG:
            keyframe->flag = _cursor.readFlag();
            break;
        case LKBPropertyKind::SPRITE_FRAME:
            // The frame may be null, for an empty name or an image that did not load. The keyframe
            // is recorded all the same, because only the cursor decides the result.
            keyframe->object = readSpriteFrame();
            break;
        case LKBPropertyKind::BYTE:
            keyframe->bytes[0] = _cursor.readByte();
            break;
        case LKBPropertyKind::COLOR:
            keyframe->bytes[0] = _cursor.readByte();
            keyframe->bytes[1] = _cursor.readByte();
            keyframe->bytes[2] = _cursor.readByte();
            break;
        // A kind without a case reads no value, so its keyframe has just its time and easing.
        default:
            break;
    }
    return !_cursor.failed();
}

lark::SpriteFrame* LKBReader::readSpriteFrame() {
    const std::string& sheet = readStringRefInPlace();
    // Both references are read before anything returns, so the stream stays in step even when
    // there is no frame to make.
    const uint32_t nameIndex = readStringIndex();
    if (_cursor.failed() || _strings[nameIndex].empty()) {
        return nullptr;
    }
    const std::string& name = _strings[nameIndex];
    // Without a sheet the name is that of an image file, and the frame covers its whole texture.
    if (sheet.empty()) {
        lark::Texture2D* texture = documentTexture(nameIndex);
        if (texture == nullptr) {
            return nullptr;
        }
        return lark::SpriteFrame::createWithTexture(texture,
                                                    lark::Rect(lark::Vec2::ZERO, texture->getContentSize()));
    }
    const std::string sheetPath = _rootPath + sheet;
    lark::SpriteFrameCache* cache = lark::SpriteFrameCache::getInstance();
    // insert tells whether the path is new, so this reader asks for a sheet's file once. The path
    // is noted before loading, so a sheet that fails to load is not tried again either.
    if (_loadedSpriteSheets.insert(sheetPath).second) {
        cache->addSpriteFramesWithFile(sheetPath);
    }
    return cache->getSpriteFrameByName(name);
}

lark::Node* LKBReader::replacePlaceholder(LKBFile* placeholder) {
    // Without a nested root the placeholder itself stays in the tree.
    if (placeholder->getNestedRoot() == nullptr) {
        return placeholder;
    }
    lark::Node* root = placeholder->getNestedRoot();
    // The placement was read with the placeholder's record, in the outer document, and overrides
    // what the nested document gave its root.
    root->setPosition(placeholder->getPosition());
    root->setRotation(placeholder->getRotation());
    root->setScaleX(placeholder->getScaleX());
    root->setScaleY(placeholder->getScaleY());
    root->setTag(placeholder->getTag());
    root->setVisible(true);
    // The outer document's keyframes were recorded for the placeholder; they have to drive the
    // root now, as that is the node the tree will hold.
    _animationManager->moveAnimationsFromNode(placeholder, root);
    // The parent will hold the root once it is added; until then it lives
    // through the autorelease pool like any node just read.
    root->retain();
    root->autorelease();
    // Follows the retain above, since the placeholder's hold on the root may end here.
    placeholder->setNestedRoot(nullptr);
    return root;
}

void LKBReader::assignOutlet(lark::Node* node, LKBTargetKind kind, const std::string& name) {
    // With script control nothing is assigned to members; names and nodes are collected side by
    // side for the script to pick up.
    if (_scriptControlled) {
        if (kind == LKBTargetKind::DOCUMENT) {
            _animationManager->addDocumentOutletName(name);
            _animationManager->addDocumentOutletNode(node);
        } else {
            addOwnerOutletName(name);
            addOwnerOutletNode(node);
        }
        return;
    }
    lark::Ref* target = nullptr;
    if (kind == LKBTargetKind::DOCUMENT) {
        target = _animationManager->getRootNode();
    } else if (kind == LKBTargetKind::OWNER) {
        target = _owner;
    }
    if (target == nullptr) {
        return;
    }
    // The target is asked first. The reader's assigner gets the outlet only when the target is no
    // assigner or turns it down.
    auto* assigner = dynamic_cast<LKBMemberVariableAssigner*>(target);
    if (assigner != nullptr && assigner->assignMemberVariable(target, name.c_str(), node)) {
        return;
    }
    if (_assigner != nullptr) {
        _assigner->assignMemberVariable(target, name.c_str(), node);
    }
}

void LKBReader::assignCustomProperties(lark::Node* node, NodeLoader* loader) {
    if (_scriptControlled || loader->customProperties().empty()) {
        return;
    }
    auto* assigner = dynamic_cast<LKBMemberVariableAssigner*>(node);
    // Unlike with outlets, a node that is no assigner ends the matter: the reader's assigner is
    // not asked.
    if (assigner == nullptr) {
        return;
    }
    for (const auto& property : loader->customProperties()) {
        // Decided for each property on its own, so a node may take some and leave others to the
        // reader's assigner.
        if (!assigner->assignCustomProperty(node, property.first.c_str(), property.second) &&
            _assigner != nullptr) {
            _assigner->assignCustomProperty(node, property.first.c_str(), property.second);
        }
    }
}

void LKBReader::announce(lark::Node* node, NodeLoader* loader, bool nodeListens) {
    // A node that listens is told instead of the reader's listener, not in addition to it.
    auto* listener = nodeListens ? dynamic_cast<NodeLoaderListener*>(node) : nullptr;
    if (listener != nullptr) {
        listener->nodeLoaded(node, loader);
    } else if (_listener != nullptr) {
        _listener->nodeLoaded(node, loader);
    }
}

LKBReader::NodeClassTraits LKBReader::classTraits(lark::Node* node) {
    // Keeps the answers of the dynamic casts per exact class, so they run once for a class and not
    // for each node. The node must not be null. Should a class turn up under a second type_info
    // address, it just gets another entry with the same answers.
    const std::type_info* type = &typeid(*node);
    for (const NodeClassTraits& traits : _classTraits) {
        if (traits.type == type) {
            return traits;
        }
    }
    const NodeClassTraits traits{type, dynamic_cast<LKBFile*>(node) != nullptr,
                                 dynamic_cast<NodeLoaderListener*>(node) != nullptr};
    _classTraits.push_back(traits);
    return traits;
}

NodeLoader* LKBReader::loaderForClass(uint32_t classIndex) {
    if (_library == nullptr || classIndex >= _strings.size()) {
        return nullptr;
    }
    // The table exists only while node records are read; at other times the library is asked
    // directly and nothing is retained.
    if (classIndex >= _loadersByString.size()) {
        return _library->findLoader(_strings[classIndex]);
    }
    NodeLoader*& loader = _loadersByString[classIndex];
    if (loader == nullptr) {
        loader = _library->findLoader(_strings[classIndex]);
        // Held for the document: a script-side loader may empty the library
        // while the document is read.
        if (loader != nullptr) {
            loader->retain();
        }
    }
    return loader;
}

lark::Texture2D* LKBReader::readTexture() {
    const uint32_t nameIndex = readStringIndex();
    // An empty name means no image. It gives null without failing the cursor, so the read goes on.
    if (nameIndex == kNoString || _strings[nameIndex].empty()) {
        return nullptr;
    }
    return documentTexture(nameIndex);
}

lark::Texture2D* LKBReader::documentTexture(uint32_t nameIndex) {
    DocumentImage* known = nameIndex < _imagesByString.size() ? &_imagesByString[nameIndex] : nullptr;
    // A null texture alone means "not asked yet"; the missing flag tells it apart from an image
    // that was tried and did not load.
    if (known != nullptr && (known->texture != nullptr || known->missing)) {
        return known->texture;
    }
    const std::string& name = _strings[nameIndex];
    const std::string path = _rootPath + name;
    lark::Texture2D* texture = nullptr;
    // An image that did not load is not tried again this read: each try
    // asks the file system, and one that is there but cannot be decoded
    // logs again.
    std::unordered_set<std::string>& missing = _readBudget->missingImages;
    // The set lies in the shared budget, so an image found missing in one document is not tried
    // again in another one of the same read.
    if (missing.count(path) == 0) {
        texture = lark::Director::getInstance()->getTextureCache()->addImage(path);
        if (texture == nullptr) {
            missing.insert(path);
        }
    }
    if (known != nullptr) {
        // Held for the document, in case a script empties the cache
        // meanwhile.
        if (texture != nullptr) {
            texture->retain();
        }
        known->texture = texture;
        known->missing = texture == nullptr;
    }
    return texture;
}

// Gives back the references taken by loaderForClass and documentTexture. It runs before and after
// the node records and from the destructor; clearing the tables is what keeps a second run from
// releasing anything twice.
void LKBReader::forgetDocumentLookups() {
    finishChannelKeyframes();
    for (NodeLoader* loader : _loadersByString) {
        if (loader != nullptr) {
            loader->release();
        }
    }
    for (const DocumentImage& image : _imagesByString) {
        if (image.texture != nullptr) {
            image.texture->release();
        }
    }
    _loadersByString.clear();
    _imagesByString.clear();
    _nameIdsByString.clear();
}

// Reaches nested documents as well, since their roots are ordinary children by the time the
// top-level read calls this.
void LKBReader::clearUserObjects(lark::Node* node) {
    node->setUserObject(nullptr);
    for (lark::Node* child : node->getChildren()) {
        clearUserObjects(child);
    }
}

// --- nested documents

lark::Node* LKBReader::readNestedDocument(const std::string& reference, lark::Node* placeholderParent) {
    // Any extension of the reference is replaced: with a root path of "ui/", the reference
    // "Panel.txt" becomes "ui/Panel.lkbi".
    const std::string name = stripExtension(_rootPath + reference) + kExtension;
    const std::string fullPath = lark::FileUtils::getInstance()->fullPathForFilename(name);
    // An empty path means that the file was not found, which is no sign of a loop; the read then
    // ends on empty data.
    if (std::find(_openDocuments.begin(), _openDocuments.end(), fullPath) != _openDocuments.end() &&
        !fullPath.empty()) {
        lark::log("LKBReader: %s nests itself; its placeholder stays empty",
                  lark::printableName(name).c_str());
        return nullptr;
    }
    // The list runs from the top document down to this one, so its size is the depth reached. If
    // Main nests Panel and Panel asks for Button, it holds two paths.
    if (static_cast<int>(_openDocuments.size()) >= kMaxNestingDepth) {
        lark::log("LKBReader: %s lies deeper than %d nested documents; its placeholder stays empty",
                  lark::printableName(name).c_str(), kMaxNestingDepth);
        return nullptr;
    }
    if (_readBudget->spent.nestedDocuments >= kMaxNestedDocuments) {
        refuseOverBudget(name, "nested documents", kMaxNestedDocuments);
        return nullptr;
    }
    if (_readBudget->spent.nestedNodes >= kMaxNestedNodes) {
        refuseOverBudget(name, "node records in nested documents", kMaxNestedNodes);
        return nullptr;
    }
    // Once one document did not fit, later ones are refused without a look at their size, even if
    // they would fit.
    if (_readBudget->bytesRefused) {
        refuseOverBudget(name, "bytes of nested documents", kMaxNestedBytes);
        return nullptr;
    }
    const std::shared_ptr<lark::Data> bytes = nestedDocumentBytes(fullPath);
    // Charged before the document is read, so a refused one costs no parsing.
    if (!chargeNestedRead(name, bytes->getSize())) {
        return nullptr;
    }
    return readNestedWith(fullPath, bytes, placeholderParent);
}

std::shared_ptr<lark::Data> LKBReader::nestedDocumentBytes(const std::string& fullPath) {
    if (fullPath.empty()) {
        return readWholeFile(fullPath);
    }
    // A file nested many times is loaded once per read. Its size is still charged for each
    // placeholder, because readNestedDocument charges whether or not the bytes were found here.
    auto& files = _readBudget->files;
    const auto found = files.find(fullPath);
    if (found != files.end()) {
        return found->second;
    }
    std::shared_ptr<lark::Data> bytes = readWholeFile(fullPath);
    files.emplace(fullPath, bytes);
    return bytes;
}

bool LKBReader::chargeNestedRead(const std::string& name, int64_t size) {
    ReadCost& spent = _readBudget->spent;
    // Comparing with what is left keeps the sum from overflowing. With a limit of 100 and 70
    // spent, a size of 30 still fits and 31 is refused.
    if (size > kMaxNestedBytes - spent.nestedBytes) {
        _readBudget->bytesRefused = true;
        // Nothing more is read: the files read so far go (the readers open
        // now hold their own).
        _readBudget->files.clear();
        refuseOverBudget(name, "bytes of nested documents", kMaxNestedBytes);
        return false;
    }
    spent.nestedBytes += size;
    ++spent.nestedDocuments;
    _readBudget->textAllowed += kTextPerDocumentByte * size;
    return true;
}

lark::Node* LKBReader::readNestedWith(const std::string& fullPath, const std::shared_ptr<lark::Data>& bytes,
                                      lark::Node* placeholderParent) {
    auto* nested = new LKBReader(this);
    nested->_readsNested = true;
    // Goes into the nested reader's own copy of the list, so the path is gone when that reader is,
    // and a sibling placeholder may nest the same file.
    nested->_openDocuments.push_back(fullPath);
    // The nested root will stand where the placeholder stood, so its document is laid out against
    // the container of the placeholder's parent.
    nested->startDocument(bytes, _owner, _animationManager->getContainerSize(placeholderParent));
    // User objects are left alone here, as the top-level read clears them for the whole tree at
    // its end. Passing the map on brings the nested managers to that read.
    lark::Node* root = nested->readDocument(false, _animationManagers);
    _loadedSpriteSheets.insert(nested->_loadedSpriteSheets.begin(), nested->_loadedSpriteSheets.end());
    if (root != nullptr) {
        LKBAnimationManager* manager = nested->getAnimationManager();
        if (manager->getAutoPlaySequenceId() != -1) {
            manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0.0f);
        }
        // Without an owner the nested lists are passed up one level. Repeated at each level where
        // the condition holds, this carries them towards the top reader.
        if (_scriptControlled && nested->_scriptControlled && _owner == nullptr) {
            carryOwnerListsFrom(nested);
        }
    }
    // What the document made is held from here by the tree (the root by the
    // pool until its placeholder's parent takes it) and its manager by the
    // managers map; the reader's string table and lookups go now rather
    // than with the pool, or every placeholder of the read would keep one.
    nested->release();
    return root;
}

void LKBReader::refuseOverBudget(const std::string& name, const char* what, int limit) {
    // Past the budget every later placeholder is refused too: one line says
    // so rather than one per placeholder.
    if (_readBudget->reported) {
        return;
    }
    _readBudget->reported = true;
    lark::log("LKBReader: %s comes after one read's %d %s; its placeholder stays empty, as do later ones",
              lark::printableName(name).c_str(), limit, what);
}

void LKBReader::carryOwnerListsFrom(LKBReader* nested) {
    // The control events travel with their names and nodes, so the three
    // owner-callback lists stay in step.
    if (!nested->_ownerCallbackNames.empty() && !nested->_ownerCallbackNodes.empty()) {
        // The shorter list sets the count, so a name without a node, or a node without a name, is
        // left behind.
        const std::size_t count =
            std::min(nested->_ownerCallbackNames.size(), nested->_ownerCallbackNodes.size());
        for (std::size_t i = 0; i < count; ++i) {
            addOwnerCallbackName(nested->_ownerCallbackNames[i]);
            addOwnerCallbackNode(nested->_ownerCallbackNodes.at(i));
            // A callback without a control event gets 1, which keeps the lists equally long: with
            // three names, three nodes and two events, the third gets 1.
            addOwnerCallbackControlEvents(i < nested->_ownerCallbackControlEvents.size()
                                              ? nested->_ownerCallbackControlEvents[i].asInt()
                                              : 1);
        }
    }
    if (!nested->_ownerOutletNames.empty() && !nested->_ownerOutletNodes.empty()) {
        const std::size_t count =
            std::min(nested->_ownerOutletNames.size(), nested->_ownerOutletNodes.size());
        for (std::size_t i = 0; i < count; ++i) {
            addOwnerOutletName(nested->_ownerOutletNames[i]);
            addOwnerOutletNode(nested->_ownerOutletNodes.at(i));
        }
    }
}

// --- lists of script-controlled documents

void LKBReader::addOwnerOutletNode(lark::Node* node) {
    if (node != nullptr) {
        _ownerOutletNodes.pushBack(node);
    }
}

void LKBReader::addOwnerCallbackNode(lark::Node* node) {
    if (node != nullptr) {
        _ownerCallbackNodes.pushBack(node);
    }
}

lark::ValueVector LKBReader::getOwnerOutletNames() const {
    // Builds a new list of values on each call; changes to it do not reach the reader.
    lark::ValueVector names;
    for (const std::string& name : _ownerOutletNames) {
        names.push_back(lark::Value(name));
    }
    return names;
}

lark::ValueVector LKBReader::getOwnerCallbackNames() const {
    lark::ValueVector names;
    for (const std::string& name : _ownerCallbackNames) {
        names.push_back(lark::Value(name));
    }
    return names;
}

void LKBReader::addDocumentCallbackName(const std::string& name) {
    // Document callbacks are kept by the document's animation manager, not by the reader, so
    // carryOwnerListsFrom has no need to move them.
    _animationManager->addDocumentCallbackName(name);
}

void LKBReader::addDocumentCallbackNode(lark::Node* node) {
    _animationManager->addDocumentCallbackNode(node);
}

void LKBReader::addDocumentCallbackControlEvents(int32_t events) {
    _animationManager->addDocumentCallbackControlEvents(events);
}

}  // namespace larkbuilder
