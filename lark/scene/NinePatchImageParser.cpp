#include "lark/scene/NinePatchImageParser.h"

#include <cstddef>
#include <cstdint>

#include "lark/base/Log.h"
#include "lark/platform/Image.h"
#include "lark/scene/Director.h"

namespace lark {
namespace {

struct Run {
    int start;
    int end;
};

// Walks `count` pixels from `first`, `step` bytes apart, and returns the
// first opaque-to-transparent run: it starts where the alpha last changed
// to a non-zero value and ends at the first change to 0.
Run scanRun(const unsigned char* first, std::ptrdiff_t step, int count) {
    Run run{0, 0};
    if (count <= 0) {
        return run;
    }
    unsigned char previous = first[3];
    for (int i = 0; i < count; ++i) {
        const unsigned char alpha = first[i * step + 3];
        if (alpha != previous) {
            if (alpha == 0) {
                run.end = i;
                return run;
            }
            run.start = i;
        }
        previous = alpha;
    }
    return run;
}

// Frame coordinates are truncated to whole pixels; NaN and values no image
// can have are refused.
bool toPixels(float value, int* out) {
    if (!(value > -65536.0f && value < 65536.0f)) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frame, bool rotated)
    : _image(image), _imageFrame(frame), _isRotated(rotated) {}

NinePatchImageParser::~NinePatchImageParser() = default;

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated) {
    _image = image;
    _imageFrame = frame;
    _isRotated = rotated;
}

Rect NinePatchImageParser::parseCapInset() const {
    if (_image == nullptr || _image->getData() == nullptr) {
        log("NinePatchImageParser: no image to parse");
        return Rect::ZERO;
    }
    if (_image->getRenderFormat() != PixelFormat::RGBA8888) {
        log("NinePatchImageParser: the image is not RGBA8888; it has no marker alpha");
        return Rect::ZERO;
    }
    const int64_t imageWidth = _image->getWidth();
    const int64_t imageHeight = _image->getHeight();
    if (imageWidth <= 0 || imageHeight <= 0 || _image->getDataLen() < imageWidth * imageHeight * 4) {
        log("NinePatchImageParser: the image holds too few pixels");
        return Rect::ZERO;
    }

    int x = 0;
    int y = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    if (!toPixels(_imageFrame.origin.x, &x) || !toPixels(_imageFrame.origin.y, &y) ||
        !toPixels(_imageFrame.size.width, &frameWidth) || !toPixels(_imageFrame.size.height, &frameHeight)) {
        log("NinePatchImageParser: the frame is not a rectangle of pixels");
        return Rect::ZERO;
    }
    // A rotated frame spans frame height pixels across and frame width down.
    const int across = _isRotated ? frameHeight : frameWidth;
    const int down = _isRotated ? frameWidth : frameHeight;
    // The horizontal scan reads `across` pixels of row y from column x; the
    // vertical one `down` pixels of one column from row y.
    const int64_t column = _isRotated ? int64_t(x) + across - 1 : x;
    const bool rowInside =
        across <= 0 || (x >= 0 && y >= 0 && y < imageHeight && x + int64_t(across) <= imageWidth);
    const bool columnInside =
        down <= 0 || (column >= 0 && column < imageWidth && y >= 0 && y + int64_t(down) <= imageHeight);
    if (!rowInside || !columnInside) {
        log("NinePatchImageParser: frame (%d, %d, %d, %d) does not lie inside the %lld x %lld image", x, y,
            frameWidth, frameHeight, static_cast<long long>(imageWidth), static_cast<long long>(imageHeight));
        return Rect::ZERO;
    }

    const unsigned char* pixels = _image->getData();
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(imageWidth) * 4;
    // Rotated, the frame's left column is the region's top row (read from
    // right to left) and its top row the region's right-hand column.
    const Run horizontal =
        across > 0 ? scanRun(pixels + (std::ptrdiff_t(y) * imageWidth + x) * 4, 4, across) : Run{0, 0};
    const Run vertical = down > 0
                             ? scanRun(pixels + (std::ptrdiff_t(y) * imageWidth + column) * 4, rowBytes, down)
                             : Run{0, 0};

    Rect insets;
    if (!_isRotated) {
        insets.setRect(float(horizontal.start), float(vertical.start),
                       float(horizontal.end - horizontal.start), float(vertical.end - vertical.start));
    } else {
        insets.setRect(float(vertical.start), float(frameHeight - horizontal.end),
                       float(vertical.end - vertical.start), float(horizontal.end - horizontal.start));
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    insets.origin.x /= scale;
    insets.origin.y /= scale;
    insets.size.width /= scale;
    insets.size.height /= scale;
    return insets;
}

bool NinePatchImageParser::isNinePatchImage(const std::string& filepath) {
    static const std::string kSuffix = ".9.png";
    return filepath.size() > kSuffix.size() &&
           filepath.compare(filepath.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

}  // namespace lark
