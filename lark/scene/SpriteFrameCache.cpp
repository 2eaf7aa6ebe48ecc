/*
 * Reads sprite sheets into named frames and hands them out by name or alias. Loading resolves the
 * sheet, reads its metadata, finds a texture and passes both to addFrames, which stores one frame
 * per usable entry. Removals go through removeFrame, which also clears what the texture keeps for
 * a dying frame. A reference count of 1 means that only the cache holds the frame, and the purge
 * depends on it. The set of loaded sheet names stops repeated loads, so removals that could leave
 * a sheet incomplete have to forget names there.
 */
#include "lark/scene/SpriteFrameCache.h"

#include <climits>
#include <iterator>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/NinePatchImageParser.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteSheetReader.h"
#include "lark/scene/TextureCache.h"

namespace lark {
namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

constexpr size_t kReservedEntries = 20;
const char* const kContentLabel = "sheet content";

// Loads one sheet's texture with the sheet's default alpha pixel format and
// puts the previous default back afterwards.
class SheetPixelFormat {
public:
    // NONE means the sheet asks for no format of its own; the default is then neither changed nor
    // restored.
    explicit SheetPixelFormat(PixelFormat format)
        : _previous(Texture2D::getDefaultAlphaPixelFormat()), _changed(format != PixelFormat::NONE) {
        if (_changed) Texture2D::setDefaultAlphaPixelFormat(format);
    }
    ~SheetPixelFormat() {
        if (_changed) Texture2D::setDefaultAlphaPixelFormat(_previous);
    }
    // A copy would restore the previous default a second time, possibly over a later change.
    SheetPixelFormat(const SheetPixelFormat&) = delete;
    SheetPixelFormat& operator=(const SheetPixelFormat&) = delete;

private:
    PixelFormat _previous;
    bool _changed;
};

TextureCache* textureCache() {
    return Director::getInstance()->getTextureCache();
}

// The quiet counterpart of readSheet for removals: it needs no metadata, and a sheet without a
// usable dictionary just removes nothing.
const ValueMap* framesOf(const ValueMap& sheet) {
    auto found = sheet.find("frames");
    if (found == sheet.end() || found->second.getType() != Value::Type::MAP) return nullptr;
    return &found->second.asValueMap();
}

// The frames and metadata of a sheet that has frames to add; null, with a
// log line when the sheet is malformed, otherwise.
const ValueMap* readSheet(const ValueMap& sheet, const std::string& sheetLabel,
                          spriteSheet::Metadata* metadata) {
    auto found = sheet.find("frames");
    if (found == sheet.end()) return nullptr;
    if (found->second.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: %s: \"frames\" is not a dictionary, the sheet is skipped",
            printableName(sheetLabel).c_str());
        return nullptr;
    }
    // The returned pointer leads into the caller's sheet, so the sheet must outlive each use of
    // the frames.
    if (!spriteSheet::readMetadata(sheet, sheetLabel, metadata)) return nullptr;
    return &found->second.asValueMap();
}

// The sheet's name with ".png" for its extension; a dot in a folder name
// is not an extension.
std::string siblingPngPath(const std::string& plist) {
    const size_t slash = plist.find_last_of('/');
    const size_t dot = plist.find_last_of('.');
    // "ui/hero.plist" gives "ui/hero.png". In "v1.2/hero" the last dot is at 2 and the slash at 4,
    // so the name has no extension and becomes "v1.2/hero.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plist + ".png";
    return plist.substr(0, dot) + ".png";
}

std::string texturePathFor(const std::string& plist, const spriteSheet::Metadata& metadata) {
    // A texture named in the metadata is looked up relative to the sheet; the sibling image is
    // only the fallback.
    if (metadata.textureFileName.empty()) return siblingPngPath(plist);
    return FileUtils::getInstance()->fullPathFromRelativeFile(metadata.textureFileName, plist);
}

Texture2D* loadTexture(const std::string& path, PixelFormat pixelFormat) {
    // Lives until after addImage has returned, so the format applies to this load alone.
    SheetPixelFormat sheetPixelFormat(pixelFormat);
    return textureCache()->addImage(path);
}

ValueMap sheetFromContent(const std::string& plistContent) {
    // The reader takes its length as an int, and a larger size would not survive the cast. The
    // empty map returned instead has no "frames" entry, so callers find nothing to add or remove.
    if (plistContent.size() > static_cast<size_t>(INT_MAX)) {
        log("SpriteFrameCache: sheet content of %zu bytes is too large", plistContent.size());
        return ValueMap();
    }
    return FileUtils::getInstance()->getValueMapFromData(plistContent.data(),
                                                         static_cast<int>(plistContent.size()));
}

// The frames of ".9.png" names carry the cap insets their pixels mark; the
// sheet's image is decoded once, for the first such frame.
class NinePatchInsets {
public:
    // The texture is borrowed, not retained, so it must outlive this object.
    explicit NinePatchInsets(Texture2D* texture) : _texture(texture) {}
    ~NinePatchInsets() {
        if (_image != nullptr) _image->release();
    }
    NinePatchInsets(const NinePatchInsets&) = delete;
    NinePatchInsets& operator=(const NinePatchInsets&) = delete;

    void addFor(const std::string& name, SpriteFrame* frame) {
        // The name is tested first, so a sheet without such frames never pays for decoding its
        // image.
        if (!NinePatchImageParser::isNinePatchImage(name) || !decoded()) return;
        NinePatchImageParser parser(_image, frame->getRectInPixels(), frame->isRotated());
        _texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
    }

private:
    bool decoded() {
        if (!_tried) {
            // Set before the attempt, so an image that fails to decode is not tried again for each
            // further frame.
            _tried = true;
            _image = new Image();
            if (!_image->initWithImageFile(textureCache()->getTextureFilePath(_texture))) {
                _image->release();
                _image = nullptr;
            }
        }
        return _image != nullptr;
    }

    Texture2D* _texture;
    Image* _image = nullptr;
    bool _tried = false;
};

// The full path of a sprite sheet; empty, and told of, when it is missing.
std::string resolveSheet(const std::string& plist) {
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    if (fullPath.empty()) UnloadableFiles::notFound("SpriteFrameCache", plist);
    return fullPath;
}

}  // namespace

const char* const SpriteFrameCache::kCacheStep = "sprite-frame cache";

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new SpriteFrameCache();
        // The pointer is already set here, so a call to getInstance during the set-up finds this
        // cache instead of creating another.
        s_sharedSpriteFrameCache->init();
        registerWithDirector();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::registerWithDirector() {
    // The director's reset destroys the cache before the program cache; a
    // purge with a view drops the frames nobody else holds before the
    // texture cache drops its unused textures, so that textures only those
    // frames held go in the same purge.
    Director* director = Director::getInstance();
    TeardownSteps& teardown = director->getCacheTeardownSteps();
    // Removing the step first keeps it single when the cache is created again after
    // destroyInstance; the purge step below does the same.
    teardown.remove(kCacheStep);
    teardown.addBefore(Director::kProgramCacheStep, kCacheStep, &SpriteFrameCache::destroyInstance);
    TeardownSteps& purge = director->getCachePurgeSteps();
    purge.remove(kCacheStep);
    purge.addBefore(Director::kTextureCacheStep, kCacheStep, [] {
        // Tests the pointer rather than calling getInstance, so that a purge never creates a cache
        // only to empty it.
        if (s_sharedSpriteFrameCache != nullptr && Director::getInstance()->getOpenGLView() != nullptr) {
            s_sharedSpriteFrameCache->removeUnusedSpriteFrames();
        }
    });
}

void SpriteFrameCache::destroyInstance() {
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so nothing can reach the cache through this pointer while its
    // destructor runs.
    s_sharedSpriteFrameCache = nullptr;
    if (cache != nullptr) cache->release();
}

SpriteFrameCache::SpriteFrameCache() = default;

SpriteFrameCache::~SpriteFrameCache() {
    // Goes through removeFrame for each frame, so that cap insets of frames that die here leave
    // their textures too.
    removeSpriteFrames();
}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(kReservedEntries);
    _spriteFramesAliases.max_load_factor(1.0f);
    _spriteFramesAliases.reserve(kReservedEntries);
    _loadedFileNames.clear();
    return true;
}

// The texture comes from the sheet's metadata or, failing that, from the image beside the sheet.
// The overloads below differ in where the texture comes from; the steps around it are the same.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    const std::string fullPath = resolveSheet(plist);
    // Loaded sheets are known by the name exactly as passed in, not by the full path, so two
    // spellings of one file count as two sheets.
    if (fullPath.empty() || isSpriteFramesWithFileLoaded(plist)) return;
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    spriteSheet::Metadata metadata;
    if (const ValueMap* frames = readSheet(sheet, plist, &metadata)) {
        Texture2D* texture = loadTexture(texturePathFor(plist, metadata), metadata.pixelFormat);
        if (texture != nullptr) addFrames(*frames, metadata, texture, plist);
    }
    // A sheet that was found is remembered whether or not it yielded frames, so a malformed one is
    // not parsed and logged again on each call.
    _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    // A sheet that cannot be found is not remembered, so that it loads once
    // it is there.
    const std::string fullPath = resolveSheet(plist);
    if (fullPath.empty() || isSpriteFramesWithFileLoaded(plist)) return;
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    spriteSheet::Metadata metadata;
    if (const ValueMap* frames = readSheet(sheet, plist, &metadata)) {
        Texture2D* texture = loadTexture(textureFileName, metadata.pixelFormat);
        if (texture != nullptr) addFrames(*frames, metadata, texture, plist);
    }
    _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    // Tested before the sheet is looked up, so a call without a texture leaves the sheet free to
    // be loaded later.
    if (texture == nullptr) {
        log("SpriteFrameCache: %s: no texture to add the sheet's frames to", printableName(plist).c_str());
        return;
    }
    const std::string fullPath = resolveSheet(plist);
    if (fullPath.empty() || isSpriteFramesWithFileLoaded(plist)) return;
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    spriteSheet::Metadata metadata;
    if (const ValueMap* frames = readSheet(sheet, plist, &metadata))
        addFrames(*frames, metadata, texture, plist);
    _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
    if (texture == nullptr) {
        log("SpriteFrameCache: %s: no texture to add the sheet's frames to", kContentLabel);
        return;
    }
    // Content has no file name to remember, so each call parses it again; names already stored are
    // then skipped in addFrames.
    const ValueMap sheet = sheetFromContent(plistContent);
    spriteSheet::Metadata metadata;
    if (const ValueMap* frames = readSheet(sheet, kContentLabel, &metadata)) {
        addFrames(*frames, metadata, texture, kContentLabel);
    }
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _loadedFileNames.count(plist) != 0;
}

void SpriteFrameCache::addFrames(const ValueMap& frames, const spriteSheet::Metadata& metadata,
                                 Texture2D* texture, const std::string& sheetLabel) {
    const Size textureSize = texture->getContentSizeInPixels();
    // One instance serves the whole loop, so the image is decoded at most once per sheet.
    NinePatchInsets insets(texture);
    for (const auto& entry : frames) {
        const std::string& name = entry.first;
        // The first frame stored under a name stays, so sprites and callers that use it are not
        // cut off by a later sheet with the same name.
        if (_spriteFrames.contains(name)) continue;
        spriteSheet::Frame read;
        if (!spriteSheet::readFrame(sheetLabel, name, entry.second, metadata, textureSize,
                                    spriteSheet::Detail::Full, &read)) {
            // An unreadable entry costs only itself; the rest of the sheet still loads.
            continue;
        }
        SpriteFrame* frame = storeFrame(name, read, texture);
        if (read.hasPolygon) frame->setPolygonInfo(read.polygon);
        if (read.hasAnchor) frame->setAnchorPoint(read.anchor);
        // Comes after storeFrame because the parser needs the frame's pixel rect and rotation, and
        // the texture files the insets under the frame itself.
        insets.addFor(name, frame);
    }
}

// Makes a frame from pixel values and stores it with its aliases. The returned pointer is
// borrowed: it stays good only while the cache or another owner holds the frame.
SpriteFrame* SpriteFrameCache::storeFrame(const std::string& name, const spriteSheet::Frame& read,
                                          Texture2D* texture) {
    // Not autoreleased: until someone else takes the frame the cache is its
    // only owner, which is what removeUnusedSpriteFrames asks.
    auto* frame = new SpriteFrame();
    frame->initWithTexture(texture, read.rect, read.rotated, read.offset, read.originalSize);
    // An alias is stored as the frame's name, not as a pointer, so it holds no reference and
    // follows whatever frame is stored under that name. If two frames claim one alias, the later
    // wins.
    for (const std::string& alias : read.aliases) _spriteFramesAliases[alias] = Value(name);
    _spriteFrames.insert(name, frame);
    // The count is 1 after new, 2 once the map holds the frame, and 1 again here.
    frame->release();
    return frame;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (frame == nullptr) {
        log("SpriteFrameCache::addSpriteFrame: frame \"%s\" is null", printableName(frameName).c_str());
        return;
    }
    _spriteFrames.insert(frameName, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // A frame's own name wins over an equal alias.
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame != nullptr) return frame;
    // A lookup never adds to the alias table, so misses cannot grow it.
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    const std::string frameName = alias->second.asString();
    // An alias is resolved one step only and may outlive its frame, in which case the name it
    // leads to is simply not found.
    return frameName.empty() ? nullptr : _spriteFrames.at(frameName);
}

// Drops one frame from the map. The position must be valid and is not usable afterwards, so loops
// have to take the next one beforehand.
void SpriteFrameCache::removeFrame(Map<std::string, SpriteFrame*>::const_iterator position) {
    SpriteFrame* frame = position->second;
    // The texture keys cap insets by the frame's address: a frame about to
    // die takes its entry with it, so no later frame at that address finds
    // it. A frame named by a file got none from this cache.
    if (frame->getReferenceCount() == 1 && frame->getTextureFilename().empty()) {
        if (Texture2D* texture = frame->getTexture()) texture->removeSpriteFrameCapInset(frame);
    }
    _spriteFrames.erase(position);
}

void SpriteFrameCache::removeSpriteFrames() {
    while (!_spriteFrames.empty()) removeFrame(_spriteFrames.cbegin());
    // Aliases and sheet names go as well: no alias may point to an emptied table, and each sheet
    // must be able to load again.
    _spriteFramesAliases.clear();
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    for (auto it = _spriteFrames.cbegin(); it != _spriteFrames.cend();) {
        // The cache's own reference is the only one left, so nobody else can be using the frame.
        if (it->second->getReferenceCount() == 1) {
            // Taken before removeFrame, which makes the current position unusable.
            auto next = std::next(it);
            removeFrame(it);
            it = next;
            removed = true;
        } else {
            ++it;
        }
    }
    // The cache does not record which sheet a frame came from, so it forgets them all. Loading a
    // sheet again then brings back the missing frames, while addFrames skips those still stored.
    if (removed) _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    auto alias = _spriteFramesAliases.find(name);
    // The name may be an alias; an empty result means that it is not one and is taken as the
    // frame's own name.
    const std::string frameName =
        alias == _spriteFramesAliases.end() ? std::string() : alias->second.asString();
    if (!frameName.empty()) {
        auto found = _spriteFrames.find(frameName);
        if (found != _spriteFrames.end()) removeFrame(found);
        _spriteFramesAliases.erase(frameName);
    } else {
        auto found = _spriteFrames.find(name);
        if (found != _spriteFrames.end()) removeFrame(found);
    }
    // As in removeUnusedSpriteFrames, the frame's sheet is unknown, so all sheets may be loaded
    // again.
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    // The sheet is read again to learn its frame names, since the cache keeps no list of them per
    // sheet.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    // A sheet that yields nothing removes nothing, and its name stays among the loaded ones.
    if (sheet.empty()) return;
    removeSpriteFramesFromDictionary(sheet);
    _loadedFileNames.erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    const ValueMap sheet = sheetFromContent(plistContent);
    if (!sheet.empty()) removeSpriteFramesFromDictionary(sheet);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& sheet) {
    const ValueMap* frames = framesOf(sheet);
    if (frames == nullptr) return;
    for (const auto& entry : *frames) {
        // Frames are matched by name alone, so one stored under the same name from another source
        // goes too.
        auto found = _spriteFrames.find(entry.first);
        if (found != _spriteFrames.end()) removeFrame(found);
    }
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    if (texture == nullptr) return;
    for (auto it = _spriteFrames.cbegin(); it != _spriteFrames.cend();) {
        // For a frame that only names its file, this comparison asks the texture cache for the
        // texture.
        if (it->second->getTexture() == texture) {
            auto next = std::next(it);
            removeFrame(it);
            it = next;
        } else {
            ++it;
        }
    }
}

bool SpriteFrameCache::reloadTexture(const std::string& plist) {
    // Only a sheet loaded under exactly this name can be reloaded; false tells the caller that it
    // was not.
    if (!isSpriteFramesWithFileLoaded(plist)) return false;
    // The name comes back only once the reloaded texture has been found, so until then the sheet
    // can be loaded in the ordinary way.
    _loadedFileNames.erase(plist);

    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    spriteSheet::Metadata metadata;
    const ValueMap* frames = readSheet(sheet, plist, &metadata);
    const std::string texturePath = texturePathFor(plist, metadata);
    if (!textureCache()->reloadTexture(texturePath)) return true;

    // Fetched by path after the reload, so the frames are built on the texture the cache holds
    // now.
    Texture2D* texture = textureCache()->getTextureForKey(texturePath);
    if (texture != nullptr) {
        if (frames != nullptr) rebuildFrames(*frames, metadata, texture, plist);
        _loadedFileNames.insert(plist);
    }
    return true;
}

// Replaces the sheet's frames with new objects on the given texture. Unlike addFrames it does not
// skip stored names, and it reads only the geometry.
void SpriteFrameCache::rebuildFrames(const ValueMap& frames, const spriteSheet::Metadata& metadata,
                                     Texture2D* texture, const std::string& sheetLabel) {
    const Size textureSize = texture->getContentSizeInPixels();
    for (const auto& entry : frames) {
        const std::string& name = entry.first;
        auto stored = _spriteFrames.find(name);
        // The old frame leaves the map before the new one is stored. Anyone else who holds it
        // keeps the old object and must fetch the frame by name again to get the new one.
        if (stored != _spriteFrames.end()) removeFrame(stored);
        spriteSheet::Frame read;
        if (!spriteSheet::readFrame(sheetLabel, name, entry.second, metadata, textureSize,
                                    spriteSheet::Detail::GeometryOnly, &read)) {
            // The old frame is already gone, so an entry that no longer reads leaves its name
            // without a frame.
            continue;
        }
        storeFrame(name, read, texture);
    }
}

}  // namespace lark
