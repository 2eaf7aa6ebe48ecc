/*
 * Keeps one texture per key, normally the file's resolved path, and holds one reference to each.
 * addImage decodes and creates the texture within the call. addImageAsync instead queues a request
 * that `_pendingRequests` owns and the loading thread fills through a plain pointer; a scheduled
 * function later collects the decoded images, makes the textures and runs the callbacks. That
 * function stays scheduled while requests are outstanding. Requests must outlive the thread's use
 * of them, so cancelling clears only the callback, and the destructor stops the thread before it
 * drops them.
 */
#include "lark/scene/TextureCache.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/NormalPath.h"
#include "lark/platform/TextureMemory.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureLoadRequest.h"
#include "lark/renderer/TextureLoadingThread.h"
#include "lark/scene/Director.h"
#include "lark/scene/FrameEndOwners.h"
#include "lark/scene/NinePatchImageParser.h"

namespace lark {
namespace {

// Together with the cache's address this names the scheduled function, so scheduling, checking and
// unscheduling must use the same key.
const char* const kDeliveryKey = "TextureCache::deliverLoadedTextures";

// A function-local static is built on first use, so the suffix is ready even for a call made
// during static initialization. All caches share it.
std::string& alphaFileSuffix() {
    static std::string suffix = "@alpha";
    return suffix;
}

// The key of a file: its full path as the file utilities resolve it
// (search paths, resolution order, lookup dictionary), in its lexical
// normal form, so that every name of one file keys one texture.
std::string resolvePath(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    // An empty result stands for a file that was not found; the loading functions test for it
    // before they decode anything.
    return files != nullptr ? lexicallyNormalPath(files->fullPathForFilename(path)) : std::string();
}

bool fileExists(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files != nullptr && files->isFileExist(path);
}

// Nine-patch images carry their stretchable centre in their border; it
// becomes the texture's default cap insets.
void applyNinePatchInsets(Image* image, Texture2D* texture, const std::string& path) {
    if (!NinePatchImageParser::isNinePatchImage(path)) {
        return;
    }
    const Rect frame(0.0f, 0.0f, static_cast<float>(image->getWidth()),
                     static_cast<float>(image->getHeight()));
    const NinePatchImageParser parser(image, frame, false);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset());
}

// Gives `texture` the decoded alpha image as its alpha texture.
void attachAlphaTexture(Texture2D* texture, Image* alphaImage, Texture2D::PixelFormat format) {
    auto* alphaTexture = new Texture2D();
    if (alphaTexture->initWithImage(alphaImage, format)) {
        texture->setAlphaTexture(alphaTexture);
    } else {
        log("TextureCache: cannot make the alpha texture of '%s'",
            printableName(alphaImage->getFilePath()).c_str());
    }
    // Gives up the creation reference on both paths, so after a failure the unused texture is
    // freed here.
    alphaTexture->release();
}

// An image that stays the caller's until the scope ends.
struct ImageHolder {
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
};

}  // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    // The decode in progress finishes first: it writes into a request.
    waitForQuit();
    unscheduleDelivery();
    if (!_pendingRequests.empty()) {
        log("TextureCache: %zu image loads dropped unfinished with the cache", _pendingRequests.size());
        _pendingRequests.clear();
    }
    removeAllTextures();
}

std::string TextureCache::getDescription() const {
    return "<TextureCache | Number of textures = " + std::to_string(_textures.size()) + ">";
}

// ---------------------------------------------------------------------------
// Synchronous loading

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = resolvePath(path);
    if (fullPath.empty()) {
        UnloadableFiles::notFound("TextureCache", path);
        return nullptr;
    }
    auto found = _textures.find(fullPath);
    // An entry with a null texture counts as missing and is filled again below.
    if (found != _textures.end() && found->second != nullptr) {
        return found->second;
    }
    ImageHolder decoded;
    if (!decoded.image->initWithImageFile(fullPath)) {
        UnloadableFiles::unreadable("TextureCache", path);
        return nullptr;
    }
    // A texture made inside a read of a file (a UI file naming the image)
    // is part of what that read makes.
    int64_t charged = 0;
    // The cost is worked out from the decoded image and charged before the texture exists, so a
    // refusal leaves nothing to undo and nothing cached.
    const auto bytes = static_cast<int64_t>(
        Texture2D::bytesForImage(decoded.image, Texture2D::getDefaultAlphaPixelFormat()));
    if (!AllocationAllowance::chargeImageTextureCurrent(bytes,
                                                        static_cast<int64_t>(TextureMemory::getImageLimit()),
                                                        "an image file's texture", &charged)) {
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(decoded.image)) {
        log("TextureCache: cannot make a texture of '%s'", printableName(path).c_str());
        texture->release();
        // Returns the amount reported in `charged`, since no texture came of it.
        AllocationAllowance::refundCurrent(charged);
        return nullptr;
    }
    // The creation reference becomes the cache's.
    _textures[fullPath] = texture;

    const std::string& suffix = alphaFileSuffix();
    // The alpha file is named by appending the suffix to the path as the caller wrote it:
    // "hero.pkm" looks for "hero.pkm@alpha". An empty suffix turns the search off. If the alpha
    // file does not load, the colour texture is still returned.
    if (decoded.image->getFileType() == Image::Format::ETC && !suffix.empty() && fileExists(path + suffix)) {
        ImageHolder alpha;
        if (alpha.image->initWithImageFile(path + suffix)) {
            attachAlphaTexture(texture, alpha.image, Texture2D::getDefaultAlphaPixelFormat());
        }
    }
    applyNinePatchInsets(decoded.image, texture, path);
    return texture;
}

// The key is stored as given, without path resolution, and an existing texture under it wins over
// the image. The caller keeps its own reference to `image`.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (image == nullptr) {
        return nullptr;
    }
    auto found = _textures.find(key);
    if (found != _textures.end() && found->second != nullptr) {
        return found->second;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures[key] = texture;
    return texture;
}

bool TextureCache::reloadTexture(const std::string& path) {
    const std::string fullPath = resolvePath(path);
    if (fullPath.empty()) {
        return false;
    }
    auto found = _textures.find(fullPath);
    if (found == _textures.end() || found->second == nullptr) {
        // A texture that is not cached yet is simply loaded, which also counts as success.
        return addImage(fullPath) != nullptr;
    }
    ImageHolder decoded;
    if (!decoded.image->initWithImageFile(fullPath)) {
        return false;
    }
    // The existing object is filled again instead of being replaced, so those who already hold the
    // texture see the new picture. A failed decode returns earlier and leaves it as it was.
    return found->second->initWithImage(decoded.image, Texture2D::getDefaultAlphaPixelFormat());
}

void TextureCache::renameTextureWithKey(const std::string& sourceName, const std::string& destinationName) {
    auto found = findEntry(sourceName);
    if (found == _textures.end()) {
        return;
    }
    // A copy, so the erase at the end does not depend on the iterator after the map has changed.
    const std::string sourceKey = found->first;
    Texture2D* texture = found->second;
    ImageHolder decoded;
    if (texture == nullptr || !decoded.image->initWithImageFile(destinationName)) {
        return;
    }
    // The same texture object takes on the destination file's picture before its key moves, so its
    // holders need no new pointer.
    if (!texture->initWithImage(decoded.image)) {
        log("TextureCache::renameTextureWithKey: cannot make a texture of '%s'",
            printableName(destinationName).c_str());
        return;
    }
    const std::string destinationKey = resolvePath(destinationName);
    // Without this return, the texture's own entry would count as a taken destination, and the
    // texture would be released and its entry erased.
    if (destinationKey == sourceKey) {
        return;
    }
    if (_textures.count(destinationKey) != 0) {
        // No entry is left to hold the source texture.
        texture->release();
    } else {
        _textures[destinationKey] = texture;
    }
    _textures.erase(sourceKey);
}

// ---------------------------------------------------------------------------
// Lookup and removal

TextureCache::TextureMap::const_iterator TextureCache::findEntry(const std::string& key) const {
    // The exact key goes first because textures added from an Image may have keys that are not
    // paths. Only when that misses is the key resolved as a file name.
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        found = _textures.find(resolvePath(key));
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
        // Only the cache's reference goes; a texture that others hold lives on, but a later load
        // of the file makes a second one.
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

// The map is keyed by name, so finding a texture takes a walk over the entries. The loop ends at
// the match because the erase invalidates its iterator.
void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    // Inside a script call what the script let go still waits for the
    // frame's drain: owners sure to die then do not make a texture used.
    std::optional<FrameEndOwners> dying;
    if (Ref::deletionsHeld()) {
        dying.emplace();
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        Texture2D* texture = it->second;
        const uint32_t dyingHolds = dying ? dying->doomedHoldsOn(texture) : 0;
        // One reference is the cache's own. With a count of 3 and two dying holds, 1 + 2 matches
        // and the texture goes; with one dying hold, some other owner remains and it stays.
        if (texture != nullptr && texture->getReferenceCount() == 1 + dyingHolds) {
            it = _textures.erase(it);
            if (dyingHolds > 0) {
                // Only dying owners are left: its memory goes now, for what
                // the same call loads next.
                texture->releaseGLTexture();
            }
            texture->release();
        } else {
            ++it;
        }
    }
}

// Returns the entry's key, which is a path only if the texture was cached under one; an unknown
// texture gives an empty string.
std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures) {
        if (entry.second == texture) return entry.first;
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// Asynchronous loading

void TextureCache::addImageAsync(const std::string& path, const TextureCallback& callback) {
    const std::string fullPath = resolvePath(path);
    auto found = _textures.find(fullPath);
    if (found != _textures.end() && found->second != nullptr) {
        if (callback) callback(found->second);
        return;
    }
    if (fullPath.empty() || !fileExists(fullPath)) {
        UnloadableFiles::notFound("TextureCache", path);
        if (callback) callback(nullptr);
        return;
    }
    if (!_loadingThread) {
        _loadingThread = std::make_unique<TextureLoadingThread>();
    }
    // A thread that has quit is not replaced, so after waitForQuit() files that are not cached yet
    // can be loaded only through addImage.
    if (_loadingThread->hasQuit()) {
        log("TextureCache::addImageAsync: the loading thread has quit; '%s' is not loaded",
            printableName(path).c_str());
        if (callback) callback(nullptr);
        return;
    }
    // Delivery is arranged before the request is queued, so that no request waits with nothing to
    // answer it.
    if (!scheduleDelivery()) {
        log("TextureCache::addImageAsync: no scheduler to deliver '%s'", printableName(path).c_str());
        if (callback) callback(nullptr);
        return;
    }
    _pendingRequests.push_back(std::make_unique<TextureLoadRequest>(
        fullPath, callback, Texture2D::getDefaultAlphaPixelFormat(), alphaFileSuffix()));
    // The thread gets a plain pointer. The request sits behind a unique_ptr, so its address holds
    // while the queue around it changes.
    _loadingThread->enqueue(_pendingRequests.back().get());
}

// The request stays queued, as the thread may be working on it. Its image is still decoded and its
// texture cached; only the callback is dropped, for every pending request of this file.
void TextureCache::unbindImageAsync(const std::string& path) {
    if (_pendingRequests.empty()) {
        return;
    }
    const std::string fullPath = resolvePath(path);
    for (auto& request : _pendingRequests) {
        if (request->fileName == fullPath) {
            request->callback = nullptr;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    for (auto& request : _pendingRequests) {
        request->callback = nullptr;
    }
}

// The thread object is kept after it quits, so delivery can still collect finished decodes and see
// from hasQuit() that the remaining requests need an answer.
void TextureCache::waitForQuit() {
    if (_loadingThread) {
        _loadingThread->quit();
    }
}

bool TextureCache::scheduleDelivery() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (scheduler == nullptr) {
        return false;
    }
    // Both tests are needed: the director may have a different scheduler by now, or the function
    // may be gone from the same one.
    if (scheduler == _deliveryScheduler && scheduler->isScheduled(kDeliveryKey, this)) {
        return true;
    }
    // Also when something unscheduled it from outside: outstanding requests
    // must still arrive.
    unscheduleDelivery();
    // The reference keeps the scheduler alive until unscheduleDelivery, which must address the one
    // used here even if the director has since changed its own.
    scheduler->retain();
    _deliveryScheduler = scheduler;
    scheduler->schedule([this](float dt) { deliverLoadedTextures(dt); }, this, 0.0f, kRepeatForever, 0.0f,
                        false, kDeliveryKey);
    return true;
}

void TextureCache::unscheduleDelivery() {
    if (_deliveryScheduler != nullptr) {
        _deliveryScheduler->unschedule(kDeliveryKey, this);
        _deliveryScheduler->release();
        _deliveryScheduler = nullptr;
    }
}

void TextureCache::deliverLoadedTextures(float /*dt*/) {
    // A callback may release the cache's last owner; it goes at the end.
    retain();
    while (TextureLoadRequest* decoded = _loadingThread->popResponse()) {
        // Taking the request out first gives this loop ownership, so a callback may change the
        // queue. The request and its images last until the end of the iteration, after the
        // callback.
        std::unique_ptr<TextureLoadRequest> request = takePendingRequest(decoded);
        if (!request) {
            continue;
        }
        Texture2D* texture = textureForDecoded(*request);
        if (request->callback) {
            request->callback(texture);
        }
    }
    // Comes after the loop above, so images decoded before the thread quit are still delivered and
    // only the rest are answered with null.
    if (_loadingThread->hasQuit()) {
        answerUnservedRequests();
    }
    // Tested after the callbacks, since one of them may have queued another image that still needs
    // delivery.
    if (_pendingRequests.empty()) {
        unscheduleDelivery();
    }
    release();
}

std::unique_ptr<TextureLoadRequest> TextureCache::takePendingRequest(TextureLoadRequest* request) {
    // The front one, as the loading thread answers in request order.
    for (auto it = _pendingRequests.begin(); it != _pendingRequests.end(); ++it) {
        if (it->get() == request) {
            std::unique_ptr<TextureLoadRequest> taken = std::move(*it);
            _pendingRequests.erase(it);
            return taken;
        }
    }
    log("TextureCache: a decoded image came back for no pending request");
    return nullptr;
}

Texture2D* TextureCache::textureForDecoded(TextureLoadRequest& request) {
    // Looked up before the decode's result is checked, so with two requests for one file the
    // second gets the first one's texture, even if its own decode failed.
    auto found = _textures.find(request.fileName);
    if (found != _textures.end() && found->second != nullptr) {
        // An earlier request (or addImage) made it; this decode is not needed.
        return found->second;
    }
    if (!request.loadSuccess) {
        UnloadableFiles::unreadable("TextureCache", request.fileName);
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(request.image, request.pixelFormat)) {
        log("TextureCache: cannot make a texture of '%s'", printableName(request.fileName).c_str());
        texture->release();
        return nullptr;
    }
    applyNinePatchInsets(request.image, texture, request.fileName);
    if (request.alphaLoadSuccess) {
        attachAlphaTexture(texture, request.alphaImage, request.pixelFormat);
    }
    // The cache's reference; the creation one lasts the frame, so the
    // callback's texture survives a callback that removes it from the cache.
    texture->retain();
    texture->autorelease();
    _textures[request.fileName] = texture;
    return texture;
}

void TextureCache::answerUnservedRequests() {
    while (!_pendingRequests.empty()) {
        // Each request leaves the queue before its callback runs, and the loop tests the queue
        // afresh each time, so a callback may call back into the cache.
        std::unique_ptr<TextureLoadRequest> request = std::move(_pendingRequests.front());
        _pendingRequests.pop_front();
        log("TextureCache: the loading thread has quit; '%s' is not loaded",
            printableName(request->fileName).c_str());
        if (request->callback) {
            request->callback(nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Reports

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    char line[4096];
    uint64_t totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        if (texture == nullptr) {
            continue;
        }
        const auto bpp = static_cast<uint64_t>(texture->getBitsPerPixelForFormat());
        const auto width = static_cast<uint64_t>(texture->getPixelsWide());
        const auto height = static_cast<uint64_t>(texture->getPixelsHigh());
        // 64 bits: a 16384 x 16384 RGBA texture holds more bits than 32 count.
        const uint64_t bits = width * height * bpp;
        // Whole bytes are added up here, while the line below divides bits by 8192 to get KB: 1024
        // x 1024 at 32 bits is 33554432 bits, or 4096 KB.
        totalBytes += bits / 8;
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), static_cast<unsigned long>(width),
                      static_cast<unsigned long>(height), static_cast<long>(bpp),
                      static_cast<unsigned long>(bits / 8192));
        info += line;
    }
    // The count is the number of entries, including those with a null texture that the loop
    // skipped.
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    info += line;
    return info;
}

void TextureCache::setETC1AlphaFileSuffix(const std::string& suffix) {
    // Takes effect for all caches at once. The synchronous load reads the suffix each time it
    // makes a texture, and textures already cached are not revisited.
    alphaFileSuffix() = suffix;
}

std::string TextureCache::getETC1AlphaFileSuffix() {
    return alphaFileSuffix();
}

}  // namespace lark
