/*
 * Routes decoded armature, animation and texture records to one of two places, chosen by whether
 * `request` is set. With a request they collect in `_pending`, each still carrying the reader's
 * reference, until commitRecords replays them through keep with the request cleared. Without one
 * they go straight to the data manager. Bone lookups search the pending records first, because
 * those have not reached the manager yet.
 */
#include "lark/studio/armature/ArmatureReadContext.h"

#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace larkstudio {

ArmatureReadContext::~ArmatureReadContext() {
    for (auto& entry : _pending) {
        entry.second->release();
    }
}

void ArmatureReadContext::keep(RecordKind kind, lark::Ref* record) {
    if (request != nullptr) {
        _pending.emplace_back(kind, record);
        return;
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (manager != nullptr) {
        switch (kind) {
            case RecordKind::Armature: {
                auto* armature = static_cast<ArmatureData*>(record);
                manager->addArmatureData(armature->name, armature, filename);
                break;
            }
            case RecordKind::Animation: {
                auto* animation = static_cast<AnimationData*>(record);
                manager->addAnimationData(animation->name, animation, filename);
                break;
            }
            case RecordKind::Texture: {
                auto* texture = static_cast<TextureData*>(record);
                manager->addTextureData(texture->name, texture, filename);
                break;
            }
        }
    }
    // The manager holds its own reference to what it stores, so this drops the reader's. With no
    // manager, the record is simply let go.
    record->release();
}

void ArmatureReadContext::addArmature(ArmatureData* armature) {
    keep(RecordKind::Armature, armature);
}

void ArmatureReadContext::addAnimation(AnimationData* animation) {
    keep(RecordKind::Animation, animation);
}

void ArmatureReadContext::addTexture(TextureData* texture) {
    keep(RecordKind::Texture, texture);
}

void ArmatureReadContext::commitRecords() {
    // Handed over one by one, so that a record inserted is no longer ours
    // to release.
    std::vector<std::pair<RecordKind, lark::Ref*>> pending;
    pending.swap(_pending);
    ArmatureLoadRequest* owner = request;
    // With `request` null, keep takes its direct path; left set, it would push every record back
    // into `_pending`.
    request = nullptr;
    for (auto& entry : pending) {
        keep(entry.first, entry.second);
    }
    request = owner;
}

bool ArmatureReadContext::findArmatureBones(const std::string& armatureName,
                                            ArmatureBoneParents* parents) const {
    // Searched newest first, so of two pending armatures with one name the later is used.
    // `parents` is added to, not cleared.
    for (auto entry = _pending.rbegin(); entry != _pending.rend(); ++entry) {
        if (entry->first != RecordKind::Armature) {
            continue;
        }
        const auto* armature = static_cast<const ArmatureData*>(entry->second);
        if (armature->name == armatureName) {
            for (const auto& bone : armature->boneDataDic) {
                (*parents)[bone.first] = bone.second->parentName;
            }
            return true;
        }
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    return manager != nullptr && manager->copyArmatureBones(armatureName, parents);
}

bool ArmatureReadContext::autoLoadSpriteFile() const {
    // A queued read answers from the flag stored in its request, so it does not ask the manager
    // while decoding.
    if (request != nullptr) {
        return request->autoLoadSpriteFile;
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    return manager != nullptr && manager->isAutoLoadSpriteFile();
}

}  // namespace larkstudio
