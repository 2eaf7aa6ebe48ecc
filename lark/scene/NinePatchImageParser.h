// Nine-patch images: PNGs named "*.9.png" whose one-pixel border marks the
// stretchable centre with opaque runs in the top row and the left column.
// The parser reads those runs from a decoded image, or from one frame of a
// sprite sheet cut from such an image (possibly stored rotated 90 degrees
// clockwise), and returns the cap insets in points.
//
// A small value used on the stack; it never owns or retains the image.
#pragma once

#include <string>

#include "lark/base/math/Rect.h"

namespace lark {

class Image;

class NinePatchImageParser {
public:
    NinePatchImageParser() = default;
    // `frame` is in pixels with its origin at the top left; for a rotated
    // frame its size is the unrotated one.
    NinePatchImageParser(Image* image, const Rect& frame, bool rotated);
    virtual ~NinePatchImageParser();

    void setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated);

    // The stretchable centre relative to the frame's top-left pixel, divided
    // by the director's content scale factor. A run that never turns
    // transparent again ends at 0 (so a negative size), as the format says.
    // Rect::ZERO, with a log line, for no image, an image that is not
    // RGBA8888, or a frame that does not lie inside the image.
    Rect parseCapInset() const;

    // Longer than 6 characters and ending in ".9.png" (case-sensitive).
    static bool isNinePatchImage(const std::string& filepath);

private:
    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

}  // namespace lark
