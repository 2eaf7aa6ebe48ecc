// The process-wide store of armature records. Scripts and editor
// components ask it to load armature files (at once, or decoded on the
// loading thread); the readers put what they decode into it by name; the
// armature node and its displays look records up by name. For every config
// file it remembers the records and sprite sheets the file brought in, so
// that one call unloads them all.
//
// Main thread only. The loading thread never writes here: it only copies an
// armature's bone names under the store lock (ArmatureReadContext), which
// main-thread changes of the armature store therefore take too.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Timer.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace larkstudio {

// What one config file added, each list in the order added.
struct ArmatureFileRecord {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

class ArmatureDataManager : public lark::Ref {
public:
    // Made (and initialised) on first use; null when that fails.
    static ArmatureDataManager* getInstance();
    // Purges the armature sheets and the reader (which stops its thread),
    // then releases the manager.
    static void destroyInstance();

    ~ArmatureDataManager() override;

    virtual bool init();

    // Store under the name (releasing a record stored there before) and
    // list the name in the config file's record.
    void addArmatureData(const std::string& name, ArmatureData* data, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& name) const;
    void removeArmatureData(const std::string& name);
    void addAnimationData(const std::string& name, AnimationData* data,
                          const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& name) const;
    void removeAnimationData(const std::string& name);
    void addTextureData(const std::string& name, TextureData* data, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& name) const;
    void removeTextureData(const std::string& name);

    const lark::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const lark::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const lark::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    // Reads the file now; JSON and binary files load the sheets they list.
    void addArmatureFileInfo(const std::string& configFilePath);
    // Reads the file now and loads the given sheet instead of listed ones.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Queues the file for the loading thread; the selector of the target
    // hears the progress on a later frame.
    void addArmatureFileInfoAsync(const std::string& configFilePath, lark::Ref* target,
                                  lark::SEL_SCHEDULE selector);
    // The same, adding the given sheet at once (and again on completion).
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, lark::Ref* target,
                                  lark::SEL_SCHEDULE selector);
    // Removes every record and sheet the file added, and lets the file be
    // read again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    // Created empty when absent.
    ArmatureFileRecord* getFileRecord(const std::string& configFilePath);
    void addFileRecord(const std::string& configFilePath);
    bool hasFileRecord(const std::string& configFilePath) const {
        return _fileRecords.count(configFilePath) != 0;
    }

    // The loading thread's view of an armature: its bone names and their
    // parents, copied under the store lock. False when none is stored.
    bool copyArmatureBones(const std::string& armatureName,
                           std::unordered_map<std::string, std::string>* parents) const;

protected:
    ArmatureDataManager() = default;

private:
    lark::Map<std::string, ArmatureData*> _armatureDatas;
    lark::Map<std::string, AnimationData*> _animationDatas;
    lark::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, ArmatureFileRecord> _fileRecords;
    // Guards the armature store against the loading thread's copies.
    mutable std::mutex _armatureStoreLock;
};

}  // namespace larkstudio
