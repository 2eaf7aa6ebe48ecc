// The scene-graph node that shows one skeleton: it loads skeleton data
// from a JSON or binary skeleton file with its texture atlas, owns the
// skeleton instance, advances its time while running, and draws its region
// and mesh attachments in draw order as triangle commands through the
// process-wide skel::SkeletonBatch, with slot outlines and bones on demand.
//
// A node whose skeleton or atlas cannot be read has no skeleton: its
// initialisers return false after logging the reader's error, its create
// functions return null, and nothing updates or draws it.
#pragma once

#include <string>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Rect.h"
#include "lark/scene/BlendProtocol.h"
#include "lark/scene/Node.h"

namespace skel {

class AttachmentVertices;
struct skAtlas;
struct skAttachment;
struct skAttachmentLoader;
struct skBone;
struct skMeshAttachment;
struct skRegionAttachment;
struct skSkeleton;
struct skSkeletonData;
struct skSlot;

class SkeletonRenderer : public lark::Node, public lark::BlendProtocol {
public:
    // Null when the files cannot be read; autoreleased otherwise.
    static SkeletonRenderer* createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                            float scale = 1);

    SkeletonRenderer();
    SkeletonRenderer(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonRenderer() override;

    // The first form reads the atlas file; the second takes the atlas over
    // (also on failure). False, with the reader's error logged, when the
    // atlas or the skeleton cannot be read.
    bool initWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);
    bool initWithJsonFile(const std::string& skeletonFile, skAtlas* atlas, float scale = 1);
    bool initWithBinaryFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);
    bool initWithBinaryFile(const std::string& skeletonFile, skAtlas* atlas, float scale = 1);

    // lark::Node
    void onEnter() override;
    void onExit() override;
    void draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t transformFlags) override;
    lark::Rect getBoundingBox() const override;
    void update(float deltaTime) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    virtual void drawDebug(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t transformFlags);
    void setBlendFunc(const lark::BlendFunc& blendFunc) override;
    const lark::BlendFunc& getBlendFunc() const override;
    // Runs at the end of every successful initialisation.
    virtual void initialize();
    virtual AttachmentVertices* getAttachmentVertices(skRegionAttachment* attachment) const;
    virtual AttachmentVertices* getAttachmentVertices(skMeshAttachment* attachment) const;

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    skBone* findBone(const std::string& boneName) const;
    skSlot* findSlot(const std::string& slotName) const;
    // "" or null clears the skin; true when the skin was found (or
    // cleared).
    bool setSkin(const std::string& skinName);
    bool setSkin(const char* skinName);
    skAttachment* getAttachment(const std::string& slotName, const std::string& attachmentName) const;
    // "" or null clears the slot; true when the slot (and attachment)
    // exist.
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);
    bool setAttachment(const std::string& slotName, const char* attachmentName);

    // Null while no skeleton has loaded.
    skSkeleton* getSkeleton() const { return _skeleton; }
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

    // Floats the world-vertex buffer holds; grows to the largest attachment.
    int getWorldVertexCapacity() const { return _worldVertexCapacity; }

protected:
    // The initialisers' common steps: JSON or binary, from an atlas file or
    // an atlas taken over.
    bool initWithFiles(bool json, const std::string& skeletonFile, const std::string& atlasFile, float scale);
    bool initWithAtlas(bool json, const std::string& skeletonFile, skAtlas* atlas, float scale);
    bool finishInit(skSkeletonData* data, const char* error, const std::string& skeletonFile);
    // Room for `count` floats of world vertices; false when memory is out.
    bool reserveWorldVertices(int count) const;

    bool _ownsSkeletonData;
    skAtlas* _atlas;
    skAttachmentLoader* _attachmentLoader;
    lark::BlendFunc _blendFunc;
    // Scratch space, also for the bounding box of a const node.
    mutable float* _worldVertices;
    mutable int _worldVertexCapacity;
    bool _premultipliedAlpha;
    skSkeleton* _skeleton;
    float _timeScale;
    bool _debugSlots;
    bool _debugBones;
};

}  // namespace skel
