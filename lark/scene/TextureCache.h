// Owns every texture made from an image file and hands out the same
// Texture2D for the same file, keyed by the file's full path in its lexical
// normal form (lark/platform/NormalPath.h), so that "img/z.png",
// "img/./z.png" and "img//z.png" are one texture; or by a key the caller
// chooses for an in-memory image.
//
// A texture addImage makes while a read of a file has its allocation
// allowance installed (a UI file naming the image) is charged to that read
// (AllocationAllowance::chargeImageTextureCurrent) before it is made; every
// texture reserves its memory in TextureMemory, and every decode checks the
// image's size from its header first.
//
// addImage decodes at once on the main thread; addImageAsync decodes on one
// loading thread (started by the first request, serving requests in order)
// and delivers the texture from a callback that runs every frame on the
// director's scheduler while requests are outstanding. ETC images get the
// alpha texture of their "@alpha" sibling file, ".9.png" images their
// nine-patch insets.
//
// The director owns the one instance and ends its loading thread with
// waitForQuit before releasing it. A cache released with requests in flight
// still waits for the decode in progress and drops the requests without
// calling them back. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "lark/base/Ref.h"
#include "lark/base/math/Rect.h"

namespace lark {

class Image;
class Scheduler;
class Texture2D;
class TextureLoadingThread;
struct TextureLoadRequest;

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
    // with the texture, or with null when the file cannot be loaded. A path
    // already cached, or one that does not exist, is answered before this
    // returns.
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

    // Ends the loading thread once the decode in progress is done; the
    // director calls it before releasing the cache. Requests not decoded by
    // then, and any made afterwards, are answered with null.
    void waitForQuit();
    std::string getCachedTextureInfo() const;

    // Appended to an ETC image's path to name its alpha file; empty turns
    // alpha files off. "@alpha" at start.
    static void setETC1AlphaFileSuffix(const std::string& suffix);
    static std::string getETC1AlphaFileSuffix();

private:
    using TextureMap = std::unordered_map<std::string, Texture2D*>;

    TextureMap::const_iterator findEntry(const std::string& key) const;

    // The per-frame delivery on the main thread: turns decoded images into
    // textures, caches them and runs the callbacks, in request order.
    void deliverLoadedTextures(float dt);
    Texture2D* textureForDecoded(TextureLoadRequest& request);
    // Answers null to the requests a quit loading thread will never serve.
    void answerUnservedRequests();
    std::unique_ptr<TextureLoadRequest> takePendingRequest(TextureLoadRequest* request);
    bool scheduleDelivery();
    void unscheduleDelivery();

    std::unique_ptr<TextureLoadingThread> _loadingThread;
    // Every request not yet delivered, in request order; the loading thread
    // answers in that order too.
    std::deque<std::unique_ptr<TextureLoadRequest>> _pendingRequests;
    // Where the delivery is scheduled, retained so that it can be taken off
    // again whichever of the two goes first.
    Scheduler* _deliveryScheduler = nullptr;
    TextureMap _textures;
};

}  // namespace lark
