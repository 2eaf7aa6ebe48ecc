#include "lark/text/FontAtlasCache.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/SystemFontFaceCache.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontCharMap.h"
#include "lark/text/FontFNT.h"
#include "lark/text/FontFreeType.h"

namespace lark {
namespace {

const char* const kPurgeStep = "font atlas cache";
const char* const kConfigurationStep = "bitmap-font configurations";
const char* const kFreeTypeStep = "FreeType";

struct CacheState {
    std::unordered_map<std::string, FontAtlas*> atlases;
    // Atlases a purge dropped from the map while someone still held them:
    // no longer found, but still given back.
    std::unordered_set<FontAtlas*> forgotten;
    Director* registeredWith = nullptr;
};

CacheState& cache() {
    static CacheState state;
    return state;
}

std::string formatKey(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatKey(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list retry;
    va_copy(retry, arguments);
    // Keys are looked up for every label made: most fit the stack buffer
    // and are formatted once.
    char buffer[256];
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    std::string key;
    if (length > 0 && static_cast<size_t>(length) < sizeof(buffer)) {
        key.assign(buffer, static_cast<size_t>(length));
    } else if (length > 0) {
        key.assign(static_cast<size_t>(length), '\0');
        std::vsnprintf(&key[0], key.size() + 1, format, retry);
    }
    va_end(retry);
    return key;
}

FontAtlas* find(const std::string& key) {
    auto& atlases = cache().atlases;
    auto found = atlases.find(key);
    if (found == atlases.end()) {
        return nullptr;
    }
    found->second->retain();
    return found->second;
}

// Stores the atlas a font made under the key; null when there is none.
FontAtlas* store(const std::string& key, FontAtlas* atlas) {
    if (atlas != nullptr) {
        cache().atlases[key] = atlas;
    }
    return atlas;
}

template <typename MakeFont>
FontAtlas* findOrCreate(const std::string& key, MakeFont makeFont) {
    FontAtlasCache::registerWithDirector();
    if (FontAtlas* atlas = find(key)) {
        return atlas;
    }
    Font* font = makeFont();
    return font == nullptr ? nullptr : store(key, font->createFontAtlas());
}

}  // namespace

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config) {
    const std::string name = FileUtils::getInstance()->getNewFilename(config.fontFilePath);
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    const std::string key =
        distanceField ? formatKey("df %.2f %d %s", double(config.fontSize), config.outlineSize, name.c_str())
                      : formatKey("%.2f %d %s", double(config.fontSize), config.outlineSize, name.c_str());
    return findOrCreate(key, [&]() -> Font* {
        return FontFreeType::create(name, config.fontSize, config.glyphs, config.customGlyphs, distanceField,
                                    static_cast<float>(config.outlineSize));
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    const std::string name = FileUtils::getInstance()->getNewFilename(fontFileName);
    const std::string key =
        formatKey("%.2f %.2f %s", double(imageOffset.x), double(imageOffset.y), name.c_str());
    return findOrCreate(key, [&]() -> Font* { return FontFNT::create(name, imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return findOrCreate(plistFile, [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
    if (texture == nullptr) {
        return nullptr;
    }
    const std::string key =
        formatKey("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return findOrCreate(
        key, [&]() -> Font* { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    const std::string key =
        formatKey("%d %d %d %s", itemWidth, itemHeight, startCharMap, charMapFile.c_str());
    return findOrCreate(key, [&]() -> Font* {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        return false;
    }
    CacheState& state = cache();
    for (auto entry = state.atlases.begin(); entry != state.atlases.end(); ++entry) {
        if (entry->second == atlas) {
            // While deletions are held the atlas waits for the drain and
            // stays findable (a hit revives it); its destructor forgets it.
            if (atlas->getReferenceCount() == 1 && !Ref::deletionsHeld()) {
                state.atlases.erase(entry);
            }
            atlas->release();
            return true;
        }
    }
    auto forgotten = state.forgotten.find(atlas);
    if (forgotten == state.forgotten.end()) {
        return false;
    }
    if (atlas->getReferenceCount() == 1) {
        state.forgotten.erase(forgotten);
    }
    atlas->release();
    return true;
}

void FontAtlasCache::forgetAtlas(const FontAtlas* atlas) {
    CacheState& state = cache();
    for (auto entry = state.atlases.begin(); entry != state.atlases.end();) {
        entry = entry->second == atlas ? state.atlases.erase(entry) : std::next(entry);
    }
    state.forgotten.erase(const_cast<FontAtlas*>(atlas));
}

void FontAtlasCache::purgeCachedData() {
    CacheState& state = cache();
    const std::vector<std::pair<std::string, FontAtlas*>> purged(state.atlases.begin(), state.atlases.end());
    for (const auto& entry : purged) {
        // An atlas its labels gave back while an earlier one was purged is
        // gone; only those still in the map are alive.
        auto live = state.atlases.find(entry.first);
        if (live != state.atlases.end() && live->second == entry.second) {
            // Its labels ask again on the reset and must find a fresh one,
            // also where the one they gave back waits for the frame's drain.
            state.atlases.erase(live);
            state.forgotten.insert(entry.second);
            entry.second->purgeTexturesAtlas();
        }
    }
    for (const auto& entry : state.atlases) {
        state.forgotten.insert(entry.second);
    }
    state.atlases.clear();
    // The faces system-font labels render with go with the atlases.
    SystemFontFaceCache::purge();
}

void FontAtlasCache::registerWithDirector() {
    CacheState& state = cache();
    Director* director = Director::getInstance();
    if (state.registeredWith == director) {
        return;
    }
    state.registeredWith = director;
    // Atlases hold page textures, so they go before the texture cache drops
    // unused ones, and before the programs and GL state are torn down.
    TeardownSteps& purge = director->getCachePurgeSteps();
    purge.remove(kPurgeStep);
    purge.remove(kConfigurationStep);
    purge.addBefore(Director::kTextureCacheStep, kPurgeStep, &FontAtlasCache::purgeCachedData);
    purge.addBefore(Director::kTextureCacheStep, kConfigurationStep, &FontFNT::purgeCachedData);
    TeardownSteps& teardown = director->getCacheTeardownSteps();
    teardown.remove(kPurgeStep);
    teardown.remove(kConfigurationStep);
    teardown.remove(kFreeTypeStep);
    teardown.addBefore(Director::kProgramCacheStep, kPurgeStep, [] {
        FontAtlasCache::purgeCachedData();
        cache().registeredWith = nullptr;
    });
    teardown.addBefore(Director::kProgramCacheStep, kConfigurationStep, &FontFNT::purgeCachedData);
    teardown.addBefore(Director::kProgramCacheStep, kFreeTypeStep, &FontFreeType::shutdownFreeType);
}

size_t FontAtlasCache::size() {
    return cache().atlases.size();
}

}  // namespace lark
