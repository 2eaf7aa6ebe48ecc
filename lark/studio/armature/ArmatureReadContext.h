// The state of reading one armature file, and one queued asynchronous load.
//
// A read on the caller's thread hands each decoded record straight to the
// data manager. A read on the loading thread touches no shared store: it
// keeps its records here, in decoding order, with the sprite sheets it
// found, and the main thread's completion of the request inserts them
// (commitRecords) before it reports progress, so that no main-thread
// lookup meets an insertion half done.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Timer.h"

namespace larkstudio {

class AnimationData;
class ArmatureData;
class TextureData;

enum ArmatureFileFormat : int {
    kArmatureFormatXml = 0,
    kArmatureFormatJson = 1,
    kArmatureFormatBinary = 2,
    // Read, but not decoded.
    kArmatureFormatNone = -1,
};

// One queued asynchronous load. Owns a reference to its target.
struct ArmatureLoadRequest {
    std::string filename;
    // The whole file: text, or raw bytes for binary studio data.
    std::string fileContent;
    int format = kArmatureFormatNone;
    // The config path through its last '/', or "".
    std::string baseFilePath;
    lark::Ref* target = nullptr;
    // A member of the target taking the loading progress.
    lark::SEL_SCHEDULE selector = nullptr;
    bool autoLoadSpriteFile = false;
    std::string imagePath;
    std::string plistPath;
};

// Bone name -> parent bone name of one armature.
using ArmatureBoneParents = std::unordered_map<std::string, std::string>;

class ArmatureReadContext {
public:
    ArmatureReadContext() = default;
    // Releases records never committed.
    ~ArmatureReadContext();
    ArmatureReadContext(const ArmatureReadContext&) = delete;
    ArmatureReadContext& operator=(const ArmatureReadContext&) = delete;

    // Take over the reader's reference to a decoded record: added to the
    // data manager under the context's file now, or kept for the main
    // thread when the read belongs to a request.
    void addArmature(ArmatureData* armature);
    void addAnimation(AnimationData* animation);
    void addTexture(TextureData* texture);

    // The bones of the armature named so, as this read would find it in the
    // data manager: the armatures read before it in the same file first,
    // then the manager's (copied under its store lock). False when there is
    // no such armature.
    bool findArmatureBones(const std::string& armatureName, ArmatureBoneParents* parents) const;

    // Whether the JSON and binary readers load the sheets a file lists.
    bool autoLoadSpriteFile() const;

    // Main thread: hands the kept records to the data manager, in the order
    // they were decoded.
    void commitRecords();

    // The request being decoded; null on the synchronous path.
    ArmatureLoadRequest* request = nullptr;
    // Sheet base paths found while decoding a request.
    std::deque<std::string> configFileQueue;
    // The sheets this read has listed so far (base paths in their normal
    // form): a file naming one sheet many times, or many ways, reads it once.
    std::unordered_set<std::string> listedSheets;
    float contentScale = 0.0f;
    std::string filename;
    std::string baseFilePath;
    float xmlVersion = 0.0f;
    float dataVersion = 0.0f;

private:
    enum class RecordKind { Armature, Animation, Texture };
    void keep(RecordKind kind, lark::Ref* record);

    std::vector<std::pair<RecordKind, lark::Ref*>> _pending;
};

}  // namespace larkstudio
