/*
 * Keeps name-keyed stores of armature, animation and texture records, and beside them a list per
 * config file of the names and sheets that file added. The load calls open the file's record and
 * set the auto-load flag before they hand the path to DataReaderHelper. The add methods note the
 * name in the record and then store the data, and unloading a file walks its record to undo each
 * entry. Changes to the armature store hold the store lock, because copyArmatureBones reads that
 * store from the loading thread.
 */
#include "lark/studio/armature/ArmatureDataManager.h"

#include <new>

#include "lark/studio/armature/ArmatureSpriteFrameCache.h"
#include "lark/studio/armature/DataReaderHelper.h"

namespace larkstudio {

namespace {
ArmatureDataManager* s_armatureDataManager = nullptr;
}

// The check and the assignment take no lock, so first use must not happen on two threads at once.
// A failed init leaves the pointer null, and the next call tries again.
ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (s_armatureDataManager == nullptr) {
        auto* manager = new (std::nothrow) ArmatureDataManager();
        if (manager != nullptr && !manager->init()) {
            manager->release();
            manager = nullptr;
        }
        s_armatureDataManager = manager;
    }
    return s_armatureDataManager;
}

void ArmatureDataManager::destroyInstance() {
    ArmatureSpriteFrameCache::purge();
    // Purging the reader before the release means its thread has stopped by the time the armature
    // store is torn down.
    DataReaderHelper::purge();
    if (s_armatureDataManager != nullptr) {
        ArmatureDataManager* manager = s_armatureDataManager;
        // Cleared before the release, so nothing that runs during destruction can fetch the dying
        // manager through the static pointer.
        s_armatureDataManager = nullptr;
        manager->release();
    }
}

ArmatureDataManager::~ArmatureDataManager() {
    _animationDatas.clear();
    {
        std::lock_guard<std::mutex> lock(_armatureStoreLock);
        _armatureDatas.clear();
    }
    _textureDatas.clear();
    _fileRecords.clear();
}

bool ArmatureDataManager::init() {
    {
        std::lock_guard<std::mutex> lock(_armatureStoreLock);
        _armatureDatas.clear();
    }
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

void ArmatureDataManager::addArmatureData(const std::string& name, ArmatureData* data,
                                          const std::string& configFilePath) {
    // The file record is updated outside the lock, since the loading thread reads only the
    // armature store. A name added twice for one file is listed twice but has one stored record.
    getFileRecord(configFilePath)->armatures.push_back(name);
    std::lock_guard<std::mutex> lock(_armatureStoreLock);
    _armatureDatas.insert(name, data);
}

// Reads without the lock: changes come from this same main thread, and the loading thread only
// reads.
ArmatureData* ArmatureDataManager::getArmatureData(const std::string& name) const {
    return _armatureDatas.at(name);
}

// Takes the record out of the store but leaves the name in its file's list.
void ArmatureDataManager::removeArmatureData(const std::string& name) {
    std::lock_guard<std::mutex> lock(_armatureStoreLock);
    _armatureDatas.erase(name);
}

void ArmatureDataManager::addAnimationData(const std::string& name, AnimationData* data,
                                           const std::string& configFilePath) {
    getFileRecord(configFilePath)->animations.push_back(name);
    _animationDatas.insert(name, data);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& name) const {
    return _animationDatas.at(name);
}

void ArmatureDataManager::removeAnimationData(const std::string& name) {
    _animationDatas.erase(name);
}

void ArmatureDataManager::addTextureData(const std::string& name, TextureData* data,
                                         const std::string& configFilePath) {
    getFileRecord(configFilePath)->textures.push_back(name);
    _textureDatas.insert(name, data);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& name) const {
    return _textureDatas.at(name);
}

void ArmatureDataManager::removeTextureData(const std::string& name) {
    _textureDatas.erase(name);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    addFileRecord(configFilePath);
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath) {
    addFileRecord(configFilePath);
    // Set before the read, so that the sheets the file lists are skipped in favour of the one
    // added below.
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, lark::Ref* target,
                                                   lark::SEL_SCHEDULE selector) {
    addFileRecord(configFilePath);
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, lark::Ref* target,
                                                   lark::SEL_SCHEDULE selector) {
    addFileRecord(configFilePath);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->addDataFromFileAsync(imagePath, plistPath, configFilePath, target,
                                                          selector);
    // Runs right after queuing, without waiting for the file to be decoded.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    const auto found = _fileRecords.find(configFilePath);
    if (found != _fileRecords.end()) {
        // Moved out first: removing records never touches file records, but
        // the lists must outlive the erase below either way.
        const ArmatureFileRecord record = std::move(found->second);
        _fileRecords.erase(found);
        for (const std::string& name : record.armatures) removeArmatureData(name);
        for (const std::string& name : record.animations) removeAnimationData(name);
        for (const std::string& name : record.textures) removeTextureData(name);
        for (const std::string& plist : record.plistFiles) {
            ArmatureSpriteFrameCache::getInstance()->removeSpriteFrameFromFile(plist);
        }
    }
    // Outside the block above, so the reader forgets the file even when no record of it was found.
    DataReaderHelper::getInstance()->removeConfigFile(configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    getFileRecord(configFilePath)->plistFiles.push_back(plistPath);
    ArmatureSpriteFrameCache::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

// The pointer stays valid while other files are added, because unordered_map does not move its
// elements on a rehash; it dangles once this file's record is erased.
ArmatureFileRecord* ArmatureDataManager::getFileRecord(const std::string& configFilePath) {
    return &_fileRecords[configFilePath];
}

void ArmatureDataManager::addFileRecord(const std::string& configFilePath) {
    // emplace leaves an existing record untouched, so loading a file again keeps the names already
    // listed for it.
    _fileRecords.emplace(configFilePath, ArmatureFileRecord());
}

bool ArmatureDataManager::copyArmatureBones(const std::string& armatureName,
                                            std::unordered_map<std::string, std::string>* parents) const {
    // Held through the whole copy, so the main thread cannot erase the armature midway. The
    // strings are copies and stay usable after the lock is gone. Entries already in the caller's
    // map are kept unless a bone has the same name, and a false return leaves the map unchanged.
    std::lock_guard<std::mutex> lock(_armatureStoreLock);
    const ArmatureData* armature = _armatureDatas.at(armatureName);
    if (armature == nullptr) {
        return false;
    }
    for (const auto& bone : armature->boneDataDic) {
        (*parents)[bone.first] = bone.second->parentName;
    }
    return true;
}

}  // namespace larkstudio
