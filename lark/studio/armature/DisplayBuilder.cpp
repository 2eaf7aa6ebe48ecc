/*
 * Turns display records into render nodes and keeps the shown node in step with its bone. A
 * display entry carries the record in and the finished node out, so the record must be set on the
 * entry before createDisplay picks a builder by its type. Nested armatures pass a check of the
 * chain above them and a build budget first, and a refusal leaves the entry without a new node.
 * The per-frame update works on the node the bone currently shows, then moves the collision
 * outlines of the current entry along with it.
 */
#include "lark/studio/armature/DisplayBuilder.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureBuildBudget.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/Bone.h"
#include "lark/studio/armature/ColliderDetector.h"
#include "lark/studio/armature/DecorativeDisplay.h"
#include "lark/studio/armature/DisplayManager.h"
#include "lark/studio/armature/Skin.h"
#include "lark/studio/armature/TransformMath.h"

namespace larkstudio {

namespace {

// Cuts from the last dot only: "arm.psd" gives "arm", "a.b.png" gives "a.b", a name without a dot
// stays whole and ".png" gives an empty name.
std::string textureNameOf(const std::string& displayName) {
    const size_t dot = displayName.find_last_of('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

// Whether a nested armature of `name` under `bone` would repeat an
// armature above it or nest too deep.
bool nestingRefused(const Bone* bone, const std::string& name) {
    // Counts the armatures from the bone's own outward through their parent bones. With a limit of
    // 8, seven armatures in the chain still admit one more and the eighth refuses it. A null bone,
    // or one without an armature, has no chain and is never refused.
    int depth = 0;
    for (const Armature* armature = bone != nullptr ? bone->getArmature() : nullptr; armature != nullptr;) {
        if (armature->getName() == name) {
            lark::log("DisplayBuilder: armature \"%s\" would show itself as a display",
                      lark::printableName(name).c_str());
            return true;
        }
        if (++depth >= kMaxNestedArmatureDepth) {
            lark::log("DisplayBuilder: armature \"%s\" nests deeper than %d",
                      lark::printableName(name).c_str(), kMaxNestedArmatureDepth);
            return true;
        }
        const Bone* outer = armature->getParentBone();
        armature = outer != nullptr ? outer->getArmature() : nullptr;
    }
    return false;
}

}  // namespace

// Gives the entry its own copy of the record, so later changes to the caller's record don't reach
// it. When the budget is spent or the type is unknown, the entry keeps whatever it held before.
void DisplayBuilder::addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData) {
    if (!ArmatureBuildBudget::takeNode()) {
        return;
    }
    DisplayData* copy = nullptr;
    // The copy must have the class that matches its type, because createSpriteDisplay casts the
    // record statically on the strength of that type.
    switch (displayData->displayType) {
        case kDisplaySprite:
            copy = new SpriteDisplayData();
            break;
        case kDisplayArmature:
            copy = new ArmatureDisplayData();
            break;
        case kDisplayParticle:
            copy = new ParticleDisplayData();
            break;
        default:
            return;
    }
    copy->copy(displayData);
    decoDisplay->setDisplayData(copy);
    // The entry holds its own reference by now, so this drops the one from new and leaves the
    // entry as owner.
    copy->release();
    createDisplay(bone, decoDisplay);
}

void DisplayBuilder::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    const DisplayData* data = decoDisplay->getDisplayData();
    if (data == nullptr) {
        return;
    }
    switch (data->displayType) {
        case kDisplaySprite:
            createSpriteDisplay(bone, decoDisplay);
            break;
        case kDisplayArmature:
            createArmatureDisplay(bone, decoDisplay);
            break;
        case kDisplayParticle:
            createParticleDisplay(bone, decoDisplay);
            break;
        default:
            break;
    }
}

void DisplayBuilder::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    auto* displayData = static_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
    const std::string textureName = textureNameOf(displayData->displayName);
    // Frames are looked up with a ".png" ending whatever the record says, so "arm.psd" asks for
    // "arm.png". An empty name makes a skin without a frame.
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    decoDisplay->setDisplay(skin);
    if (skin == nullptr) {
        return;
    }
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, displayData->displayName, skin);
    // A non-null armature also proves the bone non-null, which the bone record branch below relies
    // on.
    const Armature* armature = bone != nullptr ? bone->getArmature() : nullptr;
    if (armature != nullptr) {
        const ArmatureData* armatureData = armature->getArmatureData();
        // Data from version 0.3 on places the skin by the display's own skin record; older data,
        // such as 0.2, or an armature without data uses the bone's record instead.
        if (armatureData != nullptr && armatureData->dataVersion >= 0.3f) {
            skin->setSkinRecord(displayData->skinData);
        } else {
            skin->setSkinRecord(*bone->getBoneData());
        }
    }
}

// Also called by DisplayManager for skins made elsewhere. Without a texture record under the
// shortened name, the skin keeps its anchor and gets no outlines.
void DisplayBuilder::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay,
                                       const std::string& displayName, Skin* skin) {
    const std::string textureName = textureNameOf(displayName);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    TextureData* textureData = manager != nullptr ? manager->getTextureData(textureName) : nullptr;
    if (textureData == nullptr) {
        return;
    }
    skin->setAnchorPoint(lark::Vec2(textureData->pivotX, textureData->pivotY));
    if (!textureData->contourDataList.empty()) {
        ColliderDetector* detector = ColliderDetector::create(bone);
        detector->addContourDataList(textureData->contourDataList);
        decoDisplay->setColliderDetector(detector);
    }
}

void DisplayBuilder::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    const std::string& name = decoDisplay->getDisplayData()->displayName;
    // The order matters: a display refused for its nesting is turned away before it can take
    // anything from the nested armature budget.
    if (nestingRefused(bone, name) || !ArmatureBuildBudget::takeNestedArmature()) {
        return;
    }
    decoDisplay->setDisplay(Armature::create(name, bone));
}

void DisplayBuilder::createParticleDisplay(Bone* /*bone*/, DecorativeDisplay* decoDisplay) {
    lark::ParticleSystemQuad* system =
        lark::ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
    if (system == nullptr) {
        return;
    }
    // The armature draws and moves the system itself; it never becomes a
    // child, and it keeps no parent pointer that could outlive the armature.
    system->removeFromParentAndCleanup(true);
    decoDisplay->setDisplay(system);
}

void DisplayBuilder::updateDisplay(Bone* bone, float dt, bool dirty) {
    lark::Node* display = bone->getDisplayRenderNode();
    if (display == nullptr) {
        return;
    }
    switch (bone->getDisplayRenderNodeType()) {
        case kDisplaySprite:
            // A sprite depends only on the bone's transform, so an unchanged bone ends the whole
            // update here, outlines included.
            if (!dirty) {
                return;
            }
            if (auto* skin = dynamic_cast<Skin*>(display)) skin->updateArmatureTransform();
            break;
        case kDisplayParticle: {
            // The bone's matrix is split into parts and only position and scale are passed on; the
            // system then advances by dt even when the bone has not moved.
            BaseData info;
            TransformMath::matrixToBaseData(bone->getNodeToArmatureTransform(), &info);
            display->setPosition(info.x, info.y);
            display->setScaleX(info.scaleX);
            display->setScaleY(info.scaleY);
            display->update(dt);
            break;
        }
        case kDisplayArmature:
            display->sortAllChildren();
            display->update(dt);
            break;
        default:
            display->setAdditionalTransform(bone->getNodeToArmatureTransform());
            break;
    }

    DecorativeDisplay* decoDisplay = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    if (dirty && decoDisplay != nullptr && decoDisplay->getColliderDetector() != nullptr &&
        bone->getArmature() != nullptr) {
        lark::Mat4 displayTransform = display->getNodeToParentTransform();
        // Moves the matrix's translation from the node's origin to its anchor point, so the
        // outlines are placed around the anchor. For an unscaled, unrotated node with translation
        // (90, 80) and anchor (10, 20) in points, it becomes (100, 100).
        const lark::Vec2 anchor =
            lark::applyTransformToPoint(display->getAnchorPointInPoints(), displayTransform);
        displayTransform.m[12] = anchor.x;
        displayTransform.m[13] = anchor.y;
        decoDisplay->getColliderDetector()->updateTransform(
            lark::concatTransforms(bone->getArmature()->getNodeToParentTransform(), displayTransform));
    }
}

}  // namespace larkstudio
