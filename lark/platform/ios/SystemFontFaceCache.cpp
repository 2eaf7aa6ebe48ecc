/*
 * Lends FreeType faces to renders and keeps returned ones for reuse, all through one process-wide
 * state guarded by a mutex. acquire takes an idle face out of the kept list or opens a new one,
 * and the lease's end puts it back or closes it. Each lease remembers the library its face came
 * from, which tells giveBack whether a purge has happened in between. The lent counts decide when
 * a library may end, because ending it also destroys its faces.
 */
#include "lark/platform/ios/SystemFontFaceCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "lark/platform/ios/SystemFontLocator.h"

namespace lark {

namespace {

struct KeptFace {
    std::string path;
    int faceIndex;
    FT_Face face;
};

// A library that a purge ended while some of its faces were lent: it ends
// when the last of them comes back.
struct RetiredLibrary {
    FT_Library library;
    size_t lent;
};

// A face is either in kept or held by a lease, never both. lent counts leases of the current
// library only; those of purged libraries are counted in their retired entries.
struct CacheState {
    std::mutex mutex;
    FT_Library library = nullptr;
    // Faces of the current library lent now.
    size_t lent = 0;
    // Idle faces of the current library, the most recently used first.
    std::vector<KeptFace> kept;
    std::vector<RetiredLibrary> retired;
    SystemFontFaceCache::Counts counts;

    ~CacheState() {
        closeKept();
        // With faces still out, the library is left alone, as ending it would destroy faces that
        // leases still point to.
        if (library != nullptr && lent == 0) {
            FT_Done_FreeType(library);
        }
    }

    void closeKept() {
        for (const KeptFace& entry : kept) {
            FT_Done_Face(entry.face);
        }
        kept.clear();
    }

    std::vector<KeptFace>::iterator findKept(const std::string& path, int faceIndex) {
        return std::find_if(kept.begin(), kept.end(), [&](const KeptFace& entry) {
            return entry.faceIndex == faceIndex && entry.path == path;
        });
    }
};

CacheState& state() {
    static CacheState shared;
    return shared;
}

}  // namespace

SystemFontFaceCache::Lease::Lease(Lease&& other) noexcept
    : _path(std::move(other._path)),
      _faceIndex(other._faceIndex),
      _face(other._face),
      _library(other._library) {
    // A null face marks the source as empty, so its destructor gives nothing back and the face is
    // returned just once.
    other._face = nullptr;
    other._library = nullptr;
}

SystemFontFaceCache::Lease& SystemFontFaceCache::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // The face held so far must go back before its fields are overwritten, or it would stay
        // counted as lent.
        giveBack();
        _path = std::move(other._path);
        _faceIndex = other._faceIndex;
        _face = other._face;
        _library = other._library;
        other._face = nullptr;
        other._library = nullptr;
    }
    return *this;
}

SystemFontFaceCache::Lease::~Lease() {
    giveBack();
}

void SystemFontFaceCache::Lease::giveBack() {
    // This test comes before the lock for a reason: acquire destroys empty leases while it holds
    // the same non-recursive mutex.
    if (_face == nullptr) {
        return;
    }
    CacheState& shared = state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // The pointers are enough to compare. A retired library stays alive while its faces are lent,
    // so a newer one cannot have the same address.
    if (_library == shared.library) {
        --shared.lent;
        if (shared.findKept(_path, _faceIndex) != shared.kept.end()) {
            // Another render's copy came back first.
            FT_Done_Face(_face);
        } else {
            shared.kept.insert(shared.kept.begin(), KeptFace{std::move(_path), _faceIndex, _face});
            // The list may briefly hold nine faces; the last, least recently used one is then
            // closed to return to eight.
            if (shared.kept.size() > kCapacity) {
                FT_Done_Face(shared.kept.back().face);
                shared.kept.pop_back();
            }
        }
    } else {
        FT_Done_Face(_face);
        auto retired =
            std::find_if(shared.retired.begin(), shared.retired.end(),
                         [this](const RetiredLibrary& entry) { return entry.library == _library; });
        // If a purge found two faces lent, the first return lowers the count to 1 and the second
        // to 0, which ends the library. The face is closed beforehand, while its library still
        // exists.
        if (retired != shared.retired.end() && --retired->lent == 0) {
            FT_Done_FreeType(retired->library);
            shared.retired.erase(retired);
        }
    }
    _face = nullptr;
    _library = nullptr;
}

SystemFontFaceCache::Lease SystemFontFaceCache::acquire(const std::string& path, int faceIndex) {
    CacheState& shared = state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    Lease lease;
    auto found = shared.findKept(path, faceIndex);
    if (found != shared.kept.end()) {
        lease._face = found->face;
        // Taking the entry out of the list is what keeps a second render from getting the same
        // face.
        shared.kept.erase(found);
    } else {
        if (shared.library == nullptr) {
            FT_Library library = nullptr;
            if (FT_Init_FreeType(&library) != 0) {
                return Lease();
            }
            shared.library = library;
            ++shared.counts.libraryStarts;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(shared.library, path.c_str(), faceIndex, &face) != 0) {
            // The library stays started for the next request, and lent has not been raised, so a
            // failed open needs no undoing.
            return Lease();
        }
        ++shared.counts.faceOpens;
        lease._face = face;
    }
    lease._path = path;
    lease._faceIndex = faceIndex;
    lease._library = shared.library;
    ++shared.lent;
    return lease;
}

void SystemFontFaceCache::purge() {
    // The locator takes and releases its own lock here, before this cache's lock is taken, so the
    // two are never held together.
    SystemFontLocator::forgetFoundFonts();
    CacheState& shared = state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Kept faces are closed while their library is alive; ending it first would leave these
    // pointers dangling.
    shared.closeKept();
    if (shared.library == nullptr) {
        return;
    }
    if (shared.lent == 0) {
        FT_Done_FreeType(shared.library);
    } else {
        shared.retired.push_back(RetiredLibrary{shared.library, shared.lent});
    }
    shared.library = nullptr;
    // The outstanding loans now belong to the retired entry, so the next library starts counting
    // from zero.
    shared.lent = 0;
}

SystemFontFaceCache::Counts SystemFontFaceCache::counts() {
    CacheState& shared = state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    Counts result = shared.counts;
    result.facesKept = shared.kept.size();
    return result;
}

}  // namespace lark
