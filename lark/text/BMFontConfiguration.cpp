/*
 * Loads ".fnt" files into configurations and keeps one per file name. A request looks in the cache
 * first; on a miss the file is read, handed to the parser and, once parsed, stored with a
 * reference of the cache's own. The cache exists from the first request until the purge, which
 * releases those references.
 */
#include "lark/text/BMFontConfiguration.h"

#include <memory>

#include "lark/base/Log.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/text/FontAtlasCache.h"

namespace lark {
namespace {

using ConfigurationCache = std::unordered_map<std::string, BMFontConfiguration*>;

std::unique_ptr<ConfigurationCache>& configurationCache() {
    static std::unique_ptr<ConfigurationCache> cache;
    return cache;
}

}  // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string contents = files->getStringFromFile(fntFile);
    if (contents.empty()) {
        UnloadableFiles::failedToLoad("BMFontConfiguration", fntFile);
        return nullptr;
    }
    auto* configuration = new BMFontConfiguration();
    auto resolve = [files, &fntFile](const std::string& page) {
        return files->fullPathFromRelativeFile(page, fntFile);
    };
    if (!bmfont::parse(contents.data(), contents.size(), resolve, configuration->_font)) {
        UnloadableFiles::unreadable("BMFontConfiguration", fntFile);
        // The object is not in the autorelease pool yet, so a failed parse can delete it at once,
        // with whatever was already filled in.
        delete configuration;
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

int BMFontConfiguration::getKerningAmount(uint32_t first, uint32_t second) const {
    auto found = _font.kerning.find(bmfont::kerningKey(first, second));
    return found == _font.kerning.end() ? 0 : found->second;
}

BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile) {
    std::unique_ptr<ConfigurationCache>& cache = configurationCache();
    // Null before the first request and again after each purge, so registration runs once per
    // cache lifetime.
    if (cache == nullptr) {
        cache = std::make_unique<ConfigurationCache>();
        // The director's purge and reset empty this cache too.
        FontAtlasCache::registerWithDirector();
    }
    auto found = cache->find(fntFile);
    if (found != cache->end()) {
        return found->second;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration != nullptr) {
        // This reference outlasts the pool's release. Callers get the pointer without one of their
        // own and must retain it to keep it past a purge.
        configuration->retain();
        (*cache)[fntFile] = configuration;
    }
    return configuration;
}

void FNTConfigRemoveCache() {
    std::unique_ptr<ConfigurationCache>& cache = configurationCache();
    if (cache == nullptr) {
        return;
    }
    for (auto& entry : *cache) {
        entry.second->release();
    }
    cache.reset();
}

}  // namespace lark
