// The FreeType library and the faces of the system fonts that text renders
// draw with, kept from one render to the next: starting FreeType and opening
// a face (mapping the font file, reading its tables) cost far more than
// drawing a short text, and a screen of system-font labels draws many texts
// with a few faces.
//
// Faces are kept by font file and face index, at most kCapacity of them; the
// one used least recently goes first. purge() lets go of every kept face, of
// the library and of the font names the locator remembers: the director's
// cache purge (memory warnings) and reset and the font atlases' purge run it,
// and the next render starts again.
//
// Thread-safe. A face is lent to one render at a time; a render that asks for
// a face already lent elsewhere opens its own, kept when it comes back if no
// idle copy is. Faces are opened and closed under the cache's lock, as
// FreeType asks of faces sharing one library; a library purged while some of
// its faces are lent ends when the last comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace lark {

class SystemFontFaceCache {
public:
    static constexpr size_t kCapacity = 8;

    // One face lent to a render, given back when the lease ends. Only the
    // render holding it may use the face; the library serves that render's
    // stroker, which must end before the lease.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        FT_FaceRec_* face() const { return _face; }
        FT_LibraryRec_* library() const { return _library; }
        explicit operator bool() const { return _face != nullptr; }

    private:
        friend class SystemFontFaceCache;
        void giveBack();

        std::string _path;
        int _faceIndex = 0;
        FT_FaceRec_* _face = nullptr;
        FT_LibraryRec_* _library = nullptr;
    };

    // The face of the file, kept or opened now; an empty lease when FreeType
    // cannot start or the file holds no such face.
    static Lease acquire(const std::string& path, int faceIndex);

    // Closes every kept face and ends the library (once its lent faces are
    // back).
    static void purge();

    // What the cache has done since the process started.
    struct Counts {
        uint64_t libraryStarts = 0;
        uint64_t faceOpens = 0;
        size_t facesKept = 0;
    };
    static Counts counts();

    SystemFontFaceCache() = delete;
};

}  // namespace lark
