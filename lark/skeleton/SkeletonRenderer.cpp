/*
 * Loads a skeleton into a scene node, keeps its lifetime and time, and forwards pose, skin and
 * attachment calls to the skeleton library. The four public initialisers differ only in file
 * format and atlas source; they meet in initWithAtlas, which stores the atlas and attachment
 * loader before reading, and end in finishInit, which creates the instance and calls initialize. A
 * node takes an atlas once and holds it until destruction. The forwarding calls test _skeleton
 * first, so they may be made on a node that failed to load. The vertex buffer kept here is scratch
 * space that drawing and bounds refill.
 */
#include "lark/skeleton/SkeletonRenderer.h"

#include <GLES2/gl2.h>

#include <new>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/skeleton/Atlas.h"
#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/LarkAttachmentLoader.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonBinary.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/SkeletonJson.h"

namespace skel {

namespace {

// Enough for a region and small meshes; larger meshes grow it.
constexpr int kInitialWorldVertexFloats = 1000;

enum class SkeletonFileKind { kJson, kBinary };

// Returns null on failure and writes *error only if the reader left a message, so the caller's
// string must start out empty. The scale has to be set on the reader before the read, because it
// is applied to the data as it is parsed.
skSkeletonData* readSkeletonFile(SkeletonFileKind kind, skAttachmentLoader* loader, const std::string& file,
                                 float scale, std::string* error) {
    skSkeletonData* data = nullptr;
    if (kind == SkeletonFileKind::kJson) {
        skSkeletonJson* json = skSkeletonJson_create(loader);
        json->scale = scale;
        data = skSkeletonJson_readSkeletonDataFile(json, file.c_str());
        // The message is copied into the caller's string while the reader still exists; after the
        // dispose below, its pointer could no longer be relied on.
        if (data == nullptr && json->error != nullptr) {
            *error = json->error;
        }
        skSkeletonJson_dispose(json);
    } else {
        skSkeletonBinary* binary = skSkeletonBinary_create(loader);
        binary->scale = scale;
        data = skSkeletonBinary_readSkeletonDataFile(binary, file.c_str());
        if (data == nullptr && binary->error != nullptr) {
            *error = binary->error;
        }
        skSkeletonBinary_dispose(binary);
    }
    return data;
}

}  // namespace

// Takes JSON skeletons only; a binary one needs a node made by hand and initWithBinaryFile. On
// failure the release drops the half-built node, whose destructor frees whatever the load had
// already stored.
SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonFile,
                                                   const std::string& atlasFile, float scale) {
    auto* node = new SkeletonRenderer();
    if (!node->initWithJsonFile(skeletonFile, atlasFile, scale)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonRenderer::SkeletonRenderer()
    : _ownsSkeletonData(false),
      _atlas(nullptr),
      _attachmentLoader(nullptr),
      _blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      _worldVertices(nullptr),
      _worldVertexCapacity(0),
      _premultipliedAlpha(false),
      _skeleton(nullptr),
      _timeScale(1),
      _debugSlots(false),
      _debugBones(false) {}

// The delegated constructor sets every member first, so the load starts from a valid empty node.
// The result is dropped here: a caller learns of a failure by getSkeleton() returning null.
SkeletonRenderer::SkeletonRenderer(const std::string& skeletonFile, const std::string& atlasFile, float scale)
    : SkeletonRenderer() {
    initWithJsonFile(skeletonFile, atlasFile, scale);
}

SkeletonRenderer::~SkeletonRenderer() {
    if (_skeleton != nullptr) {
        // The data pointer is read out before the skeleton is disposed, since it is reached
        // through the skeleton. The instance goes before the data it was created from.
        skSkeletonData* data = _skeleton->data;
        skSkeleton_dispose(_skeleton);
        _skeleton = nullptr;
        if (_ownsSkeletonData) {
            skSkeletonData_dispose(data);
        }
    }
    // The attachments went with the data; the loader that prepared their
    // vertices and the atlas whose textures they used go after them.
    if (_attachmentLoader != nullptr) {
        skAttachmentLoader_dispose(_attachmentLoader);
    }
    if (_atlas != nullptr) {
        skAtlas_dispose(_atlas);
    }
    delete[] _worldVertices;
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile,
                                        float scale) {
    return initWithFiles(true, skeletonFile, atlasFile, scale);
}

bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonFile, const std::string& atlasFile,
                                          float scale) {
    return initWithFiles(false, skeletonFile, atlasFile, scale);
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonFile, skAtlas* atlas, float scale) {
    return initWithAtlas(true, skeletonFile, atlas, scale);
}

bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonFile, skAtlas* atlas, float scale) {
    return initWithAtlas(false, skeletonFile, atlas, scale);
}

// Once the atlas is read, its ownership passes to initWithAtlas, so nothing is freed here on a
// later failure.
bool SkeletonRenderer::initWithFiles(bool json, const std::string& skeletonFile, const std::string& atlasFile,
                                     float scale) {
    skAtlas* atlas = skAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (atlas == nullptr) {
        lark::log("Skeleton: the atlas %s could not be read", lark::printableName(atlasFile).c_str());
        return false;
    }
    return initWithAtlas(json, skeletonFile, atlas, scale);
}

bool SkeletonRenderer::initWithAtlas(bool json, const std::string& skeletonFile, skAtlas* atlas,
                                     float scale) {
    // Testing _atlas as well refuses a node whose earlier load failed after the atlas was stored.
    // The atlas passed in is disposed even on this path, because the caller gave it up by calling.
    if (_skeleton != nullptr || _atlas != nullptr) {
        lark::log("Skeleton: %s: this node already holds a skeleton",
                  lark::printableName(skeletonFile).c_str());
        skAtlas_dispose(atlas);
        return false;
    }
    // Both members are stored before the read, so that if it fails the destructor still finds and
    // frees them.
    _atlas = atlas;
    _attachmentLoader = &LarkAttachmentLoader_create(atlas)->super;
    std::string error;
    skSkeletonData* data = readSkeletonFile(json ? SkeletonFileKind::kJson : SkeletonFileKind::kBinary,
                                            _attachmentLoader, skeletonFile, scale, &error);
    return finishInit(data, error.c_str(), skeletonFile);
}

bool SkeletonRenderer::finishInit(skSkeletonData* data, const char* error, const std::string& skeletonFile) {
    // The fixed text stands in when the reader gave no message. The temporary strings made by
    // printableName last until the end of the whole log call, so their c_str pointers hold for it.
    if (data == nullptr) {
        // The reader's error names what the file names (a region, a bone).
        lark::log("Skeleton: %s could not be read: %s", lark::printableName(skeletonFile).c_str(),
                  error != nullptr && *error != '\0' ? lark::printableName(error).c_str()
                                                     : "the file is missing or empty");
        return false;
    }
    _skeleton = skSkeleton_create(data);
    _ownsSkeletonData = true;
    // The data is disposed here because the destructor reaches it only through _skeleton, which is
    // null on this path; it is therefore freed exactly once.
    if (_skeleton == nullptr) {
        skSkeletonData_dispose(data);
        return false;
    }
    initialize();
    return true;
}

// The GL_ONE source factor and the premultiplied flag belong together: draw multiplies colours by
// alpha when the flag is set. When a load starts in the constructor, this version runs and not a
// subclass's override, as the derived part does not exist yet.
void SkeletonRenderer::initialize() {
    reserveWorldVertices(kInitialWorldVertexFloats);
    _blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setOpacityModifyRGB(true);
    setGLProgramState(lark::GLProgramState::getOrCreateWithGLProgramName(
        lark::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

// Grows only: with room for 1000 floats, a request for 600 returns at once and one for 1200
// replaces the buffer. Old contents are not carried over, so reserve before computing vertices,
// and do not keep the old pointer across a call.
bool SkeletonRenderer::reserveWorldVertices(int count) const {
    if (count <= _worldVertexCapacity) {
        return true;
    }
    auto* grown = new (std::nothrow) float[static_cast<size_t>(count)];
    if (grown == nullptr) {
        return false;
    }
    // The old buffer goes only after the new one exists, so a failed allocation leaves pointer and
    // capacity matching.
    delete[] _worldVertices;
    _worldVertices = grown;
    _worldVertexCapacity = count;
    return true;
}

// When a JavaScript handler reports the event as handled, the base call and the scheduling are
// both skipped; onExit mirrors this.
void SkeletonRenderer::onEnter() {
    if (_scriptType == lark::kScriptTypeJavascript &&
        lark::ScriptEngineManager::sendNodeEventToScriptExtended(this, lark::kNodeOnEnter)) {
        return;
    }
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonRenderer::onExit() {
    if (_scriptType == lark::kScriptTypeJavascript &&
        lark::ScriptEngineManager::sendNodeEventToScriptExtended(this, lark::kNodeOnExit)) {
        return;
    }
    Node::onExit();
    unscheduleUpdate();
}

void SkeletonRenderer::update(float deltaTime) {
    if (_skeleton != nullptr) {
        // A time scale of 2 turns a step of 0.016 into 0.032, and 0 freezes the skeleton's time.
        // World transforms are not computed here; that is updateWorldTransform's work.
        skSkeleton_update(_skeleton, deltaTime * _timeScale);
    }
}

void SkeletonRenderer::setOpacityModifyRGB(bool value) {
    _premultipliedAlpha = value;
}

bool SkeletonRenderer::isOpacityModifyRGB() const {
    return _premultipliedAlpha;
}

void SkeletonRenderer::setBlendFunc(const lark::BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
}

const lark::BlendFunc& SkeletonRenderer::getBlendFunc() const {
    return _blendFunc;
}

// rendererObject is untyped, so the cast relies on the attachment loader having put an
// AttachmentVertices there. draw skips an attachment for which this returns null, and writes
// positions and colours into the object it gets.
AttachmentVertices* SkeletonRenderer::getAttachmentVertices(skRegionAttachment* attachment) const {
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

AttachmentVertices* SkeletonRenderer::getAttachmentVertices(skMeshAttachment* attachment) const {
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

void SkeletonRenderer::updateWorldTransform() {
    if (_skeleton != nullptr) {
        skSkeleton_updateWorldTransform(_skeleton);
    }
}

void SkeletonRenderer::setToSetupPose() {
    if (_skeleton != nullptr) {
        skSkeleton_setToSetupPose(_skeleton);
    }
}

void SkeletonRenderer::setBonesToSetupPose() {
    if (_skeleton != nullptr) {
        skSkeleton_setBonesToSetupPose(_skeleton);
    }
}

void SkeletonRenderer::setSlotsToSetupPose() {
    if (_skeleton != nullptr) {
        skSkeleton_setSlotsToSetupPose(_skeleton);
    }
}

skBone* SkeletonRenderer::findBone(const std::string& boneName) const {
    return _skeleton != nullptr ? skSkeleton_findBone(_skeleton, boneName.c_str()) : nullptr;
}

skSlot* SkeletonRenderer::findSlot(const std::string& slotName) const {
    return _skeleton != nullptr ? skSkeleton_findSlot(_skeleton, slotName.c_str()) : nullptr;
}

bool SkeletonRenderer::setSkin(const std::string& skinName) {
    // Both branches are const char*, so this picks the pointer overload and does not call itself.
    // setAttachment below works the same way.
    return setSkin(skinName.empty() ? nullptr : skinName.c_str());
}

bool SkeletonRenderer::setSkin(const char* skinName) {
    // An empty name clears the skin whichever form it came in.
    if (skinName != nullptr && *skinName == '\0') {
        skinName = nullptr;
    }
    // False also when no skeleton is loaded, even for a request to clear the skin.
    return _skeleton != nullptr && skSkeleton_setSkinByName(_skeleton, skinName) != 0;
}

skAttachment* SkeletonRenderer::getAttachment(const std::string& slotName,
                                              const std::string& attachmentName) const {
    return _skeleton != nullptr
               ? skSkeleton_getAttachmentForSlotName(_skeleton, slotName.c_str(), attachmentName.c_str())
               : nullptr;
}

bool SkeletonRenderer::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    return setAttachment(slotName, attachmentName.empty() ? nullptr : attachmentName.c_str());
}

bool SkeletonRenderer::setAttachment(const std::string& slotName, const char* attachmentName) {
    if (attachmentName != nullptr && *attachmentName == '\0') {
        attachmentName = nullptr;
    }
    return _skeleton != nullptr && skSkeleton_setAttachment(_skeleton, slotName.c_str(), attachmentName) != 0;
}

}  // namespace skel
