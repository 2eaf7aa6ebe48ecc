// Reads the dictionary of a sprite-sheet property list: the sheet's
// "metadata" and one frame entry at a time, in the layout of the sheet's
// "format" (0 to 3), into pixel values a SpriteFrame is made from.
//
// Sheets come from files the game downloads, so every entry is checked
// before it becomes a frame: a key of the wrong kind, a rect key that is
// missing or not of the "{{x,y},{w,h}}" form, values that are not finite,
// negative sizes and regions that leave the texture skip the entry with one
// log line. A format-3 polygon that does not make a mesh is dropped with a
// log line and the frame keeps its quad.
#pragma once

#include <string>
#include <vector>

#include "lark/base/Value.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/platform/PixelFormat.h"
#include "lark/scene/PolygonInfo.h"

namespace lark {
namespace spriteSheet {

struct Metadata {
    int format = 0;
    // "size": the texture size the polygon texture coordinates are for.
    Size textureSize;
    // "textureFileName", relative to the sheet; empty when absent.
    std::string textureFileName;
    // The default alpha pixel format to load the texture with; NONE when
    // "pixelFormat" is absent or names no format.
    PixelFormat pixelFormat = PixelFormat::NONE;
};

// One frame entry, in pixels.
struct Frame {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;
    bool hasAnchor = false;
    Vec2 anchor;
    bool hasPolygon = false;
    PolygonInfo polygon;
};

// Everything of a format-3 entry, or only what a frame rebuilt on a
// reloaded texture takes (no polygon, no anchor).
enum class Detail { Full, GeometryOnly };

// The "metadata" of the sheet (defaults when absent). False, with a log
// line naming `sheet`, when the sheet cannot be read in any format: a
// "metadata" or "format" of the wrong kind, or a format other than 0 to 3.
bool readMetadata(const ValueMap& sheet, const std::string& sheetLabel, Metadata* out);

// The entry `name` of "frames". False, with a log line, when it cannot be a
// frame of a texture of `textureSizeInPixels`.
bool readFrame(const std::string& sheetLabel, const std::string& name, const Value& entry,
               const Metadata& metadata, const Size& textureSizeInPixels, Detail detail, Frame* out);

// The pixel format of a "pixelFormat" name; NONE for any other name.
PixelFormat pixelFormatForName(const std::string& name);

}  // namespace spriteSheet
}  // namespace lark
