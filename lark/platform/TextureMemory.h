// What the engine's textures may hold at once, and what one decoded image
// may take.
//
// Readers of game files bound what their own records buy, but a file can
// always name one more image, one more layer, one more text; a bound one of
// them forgot must not let a few hundred bytes fill the memory. So every
// texture (from image files, texts, glyph atlases, render textures, raw
// data) reserves its bytes here before it is allocated and gives them back
// when its GL texture goes, and every image decoder checks the size its
// file's header declares before it decodes or allocates anything: an image
// larger than the one-image limit, or one the textures held could not take
// on top of what they hold, is refused with one log line naming the file.
//
// The defaults follow what a real game on a phone holds: a 2D game keeps
// some 100 to 300 MB of textures, and a 2 GB phone ends an app at about
// 1.4 GB, so the textures together may hold 512 MB; the oldest arm64 phones
// take textures of at most 4096 pixels a side, so one image may take 64 MB
// (4096 x 4096 RGBA8888). The engine settings "lark.texture.memory_limit_mb"
// and "lark.texture.image_limit_mb" change them (the director applies them
// at start-up).
//
// Any thread: the texture cache's loading thread checks images against what
// the main thread's textures hold.
#pragma once

#include <cstdint>
#include <string>

namespace lark {

class TextureMemory {
public:
    static constexpr uint64_t kDefaultLimit = uint64_t(512) << 20;
    static constexpr uint64_t kDefaultImageLimit = uint64_t(64) << 20;

    // What all textures together may hold.
    static void setLimit(uint64_t bytes);
    static uint64_t getLimit();
    // What one decoded image, and one texture, may take.
    static void setImageLimit(uint64_t bytes);
    static uint64_t getImageLimit();
    // What the live textures hold now.
    static uint64_t getHeldBytes();

    // Whether `bytes` for `what` would be taken now, without taking them:
    // for a caller that allocates on the way to a texture (a render
    // texture's zeroed pixels). Logs one line naming `what` otherwise.
    static bool admits(uint64_t bytes, const std::string& what);
    // Whether an image of `bytes` decoded from `source` (a file name; empty
    // for bytes in memory) may be made: within the one-image limit and what
    // the textures leave. Logs one line naming the source otherwise.
    static bool admitsImage(uint64_t bytes, const std::string& source, const char* codec);

    // Takes `bytes` for a texture `what` ("the texture of 'a.png'") is about
    // to allocate; false, with one log line naming it, when it would pass
    // the one-image limit or the limit of all textures.
    static bool reserve(uint64_t bytes, const std::string& what);
    // The same for a texture made from an image whose own reservation
    // (`credit` bytes, see Image) is about to go: the limit of all textures
    // is checked as if it were gone already, so an image on its way to a
    // texture never counts twice.
    static bool reserve(uint64_t bytes, const std::string& what, uint64_t credit);
    // Gives back bytes a texture reserved, once its GL texture is gone.
    static void release(uint64_t bytes);

    // Asked, on the thread that hit it, before bytes past the limit of all
    // textures are refused: it may find memory that nothing can use any
    // more (objects a script dropped that wait for the frame's drain) and
    // give it back; true when it gave back anything, and the bytes are then
    // checked once more. Installed by the script host; null removes it.
    using PressureRelief = bool (*)();
    static void setPressureRelief(PressureRelief relief);
};

}  // namespace lark
