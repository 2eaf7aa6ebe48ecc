// The process-wide table of named sprite frames, filled from sprite-sheet
// property lists: a dictionary of frames on one texture, in one of four
// layouts (lark/scene/SpriteSheetReader.h), with aliases for format-3
// frames. The cache remembers the sheet names it loaded through a file name
// so that a sheet is read once; the first sheet that defines a frame name
// keeps it.
//
// Textures come from the director's texture cache. Main thread only.
#pragma once

#include <set>
#include <string>

#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/scene/SpriteFrame.h"

namespace lark {

class Texture2D;

namespace spriteSheet {
struct Frame;
struct Metadata;
}  // namespace spriteSheet

class SpriteFrameCache : public Ref {
public:
    // The name of the cache's step in the director's purge and teardown.
    static const char* const kCacheStep;

    // Created on first use, when it also takes its place in the director's
    // purge and teardown.
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    bool init();

    // The sheet's texture is the metadata's "textureFileName" beside the
    // sheet, else the sheet's name with ".png" for its extension.
    void addSpriteFramesWithFile(const std::string& plist);
    // The texture file is used as given.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // A sheet already in memory; its name is not remembered.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Stores the frame under the name, replacing a frame already there.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    // The frame of that name or alias; null when there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrames();
    // Drops the frames only the cache holds; when any went, every sheet may
    // be loaded again.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // Reloads a loaded sheet's texture from its file and rebuilds the
    // sheet's frames on it; false when the sheet was not loaded.
    bool reloadTexture(const std::string& plist);

protected:
    SpriteFrameCache();
    ~SpriteFrameCache() override;

private:
    static void registerWithDirector();

    void addFrames(const ValueMap& frames, const spriteSheet::Metadata& metadata, Texture2D* texture,
                   const std::string& sheetLabel);
    // Makes the frame, enters its aliases and stores it under the name.
    SpriteFrame* storeFrame(const std::string& name, const spriteSheet::Frame& read, Texture2D* texture);
    void removeSpriteFramesFromDictionary(const ValueMap& sheet);
    // Frames rebuilt on a reloaded texture replace those of their names.
    void rebuildFrames(const ValueMap& frames, const spriteSheet::Metadata& metadata, Texture2D* texture,
                       const std::string& sheetLabel);
    // Releases the frame stored under the name, if any.
    void removeFrame(Map<std::string, SpriteFrame*>::const_iterator position);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string> _loadedFileNames;
};

}  // namespace lark
