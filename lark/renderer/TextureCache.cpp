/*
 * Maps string keys to textures so that repeated requests for one image share a single Texture2D.
 * Both addImage overloads look in _textures first and build a texture only on a miss, and failures
 * are not stored, so a later call tries again. The map owns one reference to each texture, which
 * the remove methods give up. Returned pointers are borrowed: a caller must retain a texture that
 * has to outlive its entry.
 */
#include "lark/renderer/TextureCache.h"

#include "lark/core/Log.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace {

// A function-local static is built on first use, so the suffix can be set or read even while other
// globals are being initialised.
std::string& alphaFileSuffix() {
    static std::string suffix = "@alpha";
    return suffix;
}

}  // namespace

// Placeholder until the loading thread lands: decodes at once.
struct TextureCache::LoadRequest {};

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    removeAllTextures();
}

std::string TextureCache::getDescription() const {
    return "<TextureCache | Number of textures = " + std::to_string(_textures.size()) + ">";
}

Texture2D* TextureCache::addImage(const std::string& path) {
    // Keying by the resolved path lets different spellings that resolve to the same file share one
    // texture.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        return found->second;
    }
    auto* image = new Image();
    if (!image->initWithImageFile(fullPath)) {
        image->release();
        return nullptr;
    }
    auto* texture = new Texture2D();
    const bool ready = texture->initWithImage(image);
    // The image is needed only while the texture is made, so it is released before the result is
    // checked, covering both outcomes.
    image->release();
    if (!ready) {
        log("TextureCache: cannot make a texture of '%s'", path.c_str());
        texture->release();
        return nullptr;
    }
    // The reference from new passes to the map, so there is no release here.
    _textures.emplace(fullPath, texture);
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (image == nullptr) {
        return nullptr;
    }
    auto found = _textures.find(key);
    // A hit returns the cached texture and ignores the image, even if its pixels differ. To
    // replace a texture, remove its key first.
    if (found != _textures.end()) {
        return found->second;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    return texture;
}

std::unordered_map<std::string, Texture2D*>::const_iterator TextureCache::findEntry(
    const std::string& key) const {
    // The key is tried as given, then as a file name resolved to its full path. A caller's own key
    // therefore wins over a file whose name resolves to another entry.
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    return found;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = findEntry(key);
    return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = findEntry(key);
    if (found != _textures.end()) {
        if (found->second) found->second->release();
        _textures.erase(found);
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) {
        if (entry.second) entry.second->release();
    }
    _textures.clear();
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            // Erasing invalidates the iterator, so the loop must end here.
            return;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 means the cache's own reference is the last one; textures retained
        // elsewhere stay. erase returns the next entry, so the iterator advances by itself only
        // when nothing was erased.
        if (it->second != nullptr && it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Searches the entries one by one, as the map is indexed by key. For a texture made from an
// in-memory image the result is the caller's key, and for one not in the cache it is empty.
std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures) {
        if (entry.second == texture) return entry.first;
    }
    return std::string();
}

void TextureCache::addImageAsync(const std::string& path, const TextureCallback& callback) {
    Texture2D* texture = addImage(path);
    if (callback) callback(texture);
}

void TextureCache::unbindImageAsync(const std::string&) {}

void TextureCache::unbindAllImageAsync() {}

void TextureCache::waitForQuit() {}

void TextureCache::setETC1AlphaFileSuffix(const std::string& suffix) {
    alphaFileSuffix() = suffix;
}

std::string TextureCache::getETC1AlphaFileSuffix() {
    return alphaFileSuffix();
}

}  // namespace lark
