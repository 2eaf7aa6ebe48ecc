// Owns every texture made from an image file and hands out the same
// Texture2D for the same file, keyed by the file's full path (or by a key the
// caller chooses for an in-memory image).
//
// addImage decodes at once on the main thread; addImageAsync decodes on one
// loading thread and delivers the texture from a per-frame callback on the
// main thread. The director owns the one instance.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "lark/core/Ref.h"
#include "lark/core/math/Rect.h"

namespace lark {

class Image;
class Texture2D;

class TextureCache : public Ref {
public:
    using TextureCallback = std::function<void(Texture2D*)>;

    TextureCache();
    ~TextureCache() override;

    // "<TextureCache | Number of textures = N>"
    virtual std::string getDescription() const;

    // The texture of the file at `path` (resolved by the file utilities),
    // decoded and cached on first use; null when the file cannot be found
    // or decoded.
    Texture2D* addImage(const std::string& path);
    // The texture cached under `key` (used unchanged), or one made from
    // `image` and cached under it.
    Texture2D* addImage(Image* image, const std::string& key);

    // Decodes on the loading thread; the callback runs on the main thread
    // with the texture, or with null when the file cannot be loaded.
    virtual void addImageAsync(const std::string& path, const TextureCallback& callback);
    // The requests still load and cache their textures; only their callbacks
    // are dropped.
    virtual void unbindImageAsync(const std::string& path);
    virtual void unbindAllImageAsync();

    bool reloadTexture(const std::string& path);
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    // Drops every texture only the cache holds.
    void removeUnusedTextures();
    std::string getTextureFilePath(Texture2D* texture) const;
    void renameTextureWithKey(const std::string& sourceName, const std::string& destinationName);

    // Ends the loading thread; the director calls it before releasing the
    // cache.
    void waitForQuit();
    std::string getCachedTextureInfo() const;

    // Appended to an ETC image's path to name its alpha file; empty turns
    // alpha files off. "@alpha" at start.
    static void setETC1AlphaFileSuffix(const std::string& suffix);
    static std::string getETC1AlphaFileSuffix();

private:
    struct LoadRequest;

    std::unordered_map<std::string, Texture2D*>::const_iterator findEntry(const std::string& key) const;

    std::unique_ptr<std::thread> _loadingThread;
    std::deque<LoadRequest*> _pendingRequests;
    std::deque<LoadRequest*> _requestQueue;
    std::deque<LoadRequest*> _responseQueue;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
};

}  // namespace lark
