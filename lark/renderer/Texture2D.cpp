/*
 * Owns one GL texture together with the bytes reserved for it in TextureMemory, and fills it from
 * raw pixels, images, mipmap chains or text drawn by the device. The init paths check and convert
 * their input and then meet in initWithMipmaps, which drops the old texture, reserves memory for
 * the new one and uploads it. _name and _heldBytes belong together, and releaseGLTexture clears
 * both. Calls that change the texels or the sampling of a live texture tell the renderer first,
 * since it may already have drawn with the old ones. Sizes are stored in pixels and divided by the
 * content scale factor when handed out as content sizes.
 */
#include "lark/renderer/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Configuration.h"
#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/math/SaturatingCast.h"
#include "lark/gl/GLCalls.h"
#include "lark/platform/Image.h"
#include "lark/platform/ImagePixels.h"
#include "lark/platform/TextureMemory.h"
#include "lark/platform/ios/Device.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/PixelConversions.h"
#include "lark/renderer/Renderer.h"

namespace lark {

// With AUTO an image keeps its own render format and a text bitmap stays RGBA8888, so neither is
// converted.
Texture2D::PixelFormat Texture2D::s_defaultAlphaPixelFormat = Texture2D::PixelFormat::AUTO;

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    // Both objects are held retained by their setters, so each needs one release here. The alpha
    // texture may already have gone in onParkedUnowned, which nulls the pointer.
    if (_alphaTexture != nullptr) {
        _alphaTexture->release();
    }
    if (_shaderProgram != nullptr) {
        _shaderProgram->release();
    }
    delete _ninePatchInfo;
    releaseGLTexture();
}

std::string Texture2D::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
                  static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), static_cast<double>(_maxS),
                  static_cast<double>(_maxT));
    return text;
}

namespace {

// GL reads rows padded to the unpack alignment: pick the largest alignment
// the row size is a multiple of, so tightly packed rows are read as they are.
// What `count` levels of `info`'s format take in GL, largest first: their
// data as given when compressed, the pixels otherwise.
uint64_t levelBytes(const MipmapInfo* mipmaps, int count, const PixelFormatInfo& info, int pixelsWide,
                    int pixelsHigh) {
    // Counted in 64 bits so that large sides do not overflow an int. Two RGBA8888 levels from 256
    // x 128 take 256 * 128 * 32 / 8 = 131072 bytes plus 128 * 64 * 32 / 8 = 32768, together
    // 163840. A negative compressed length counts as 0.
    uint64_t bytes = 0;
    uint64_t width = static_cast<uint64_t>(std::max(pixelsWide, 1));
    uint64_t height = static_cast<uint64_t>(std::max(pixelsHigh, 1));
    for (int level = 0; level < count; ++level) {
        bytes += info.compressed ? static_cast<uint64_t>(std::max(mipmaps[level].len, 0))
                                 : width * height * static_cast<uint64_t>(info.bpp) / 8;
        // Sides halve rounding down and stop at 1, the same steps the upload loop takes: 5 x 2, 2
        // x 1, 1 x 1. The two must agree, or the reservation would not match what is uploaded.
        width = std::max<uint64_t>(width / 2, 1);
        height = std::max<uint64_t>(height / 2, 1);
    }
    return bytes;
}

// A row of 12 bytes is no multiple of 8 but one of 4, so it gets 4; a row of 15 bytes gets 1. Were
// that row read with alignment 4, GL would step 16 bytes per row and the picture would shear.
GLint unpackAlignmentForRow(int bytesPerRow) {
    if (bytesPerRow % 8 == 0) {
        return 8;
    }
    if (bytesPerRow % 4 == 0) {
        return 4;
    }
    if (bytesPerRow % 2 == 0) {
        return 2;
    }
    return 1;
}

}  // namespace

// The arguments are checked before the old texture is touched, so a call refused by those checks
// leaves the texture as it was. From releaseGLTexture on, the old texture is gone whatever the
// outcome. Level 0 has the given size and each further level must be half the one before, rounded
// down but at least 1. The levels are only read, and GL copies them, so the caller may free them
// afterwards.
bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int count, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    if (count < 1) {
        log("Texture2D::initWithMipmaps: no mipmap levels");
        return false;
    }
    if (mipmaps == nullptr) {
        log("Texture2D::initWithMipmaps: mipmaps is nullptr");
        return false;
    }
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    auto found = table.find(pixelFormat);
    if (found == table.end()) {
        log("Texture2D::initWithMipmaps: pixel format %d cannot be uploaded", static_cast<int>(pixelFormat));
        return false;
    }
    const PixelFormatInfo& info = found->second;

    // This turns away only a driver without any compressed format. One that has some other format
    // than this one gets as far as the upload, where the glGetError check reports it.
    if (info.compressed) {
        Configuration* configuration = Configuration::getInstance();
        if (!configuration->supportsPVRTC() && !configuration->supportsETC() &&
            !configuration->supportsS3TC() && !configuration->supportsATITC()) {
            log("Texture2D::initWithMipmaps: the driver supports no compressed texture format");
            return false;
        }
    }

    // The texture this one had goes first; the new one must fit beside the
    // others before GL allocates it.
    releaseGLTexture();
    const uint64_t bytes = levelBytes(mipmaps, count, info, pixelsWide, pixelsHigh);
    // On refusal _heldBytes is still 0 from releaseGLTexture, so nothing is later given back that
    // was never reserved. The credit is what initWithImage sets for the image being uploaded.
    if (!TextureMemory::reserve(bytes, describeForLimit(pixelsWide, pixelsHigh), _imageCredit)) {
        return false;
    }
    _heldBytes = bytes;

    // An alignment of 1 suits every row size, so chains use it: smaller levels need not keep the
    // first row's multiple. A 4-pixel RGB888 row has 12 bytes, the next level's 6 and the last
    // one's 3.
    GLint alignment = 1;
    if (count == 1 && !info.compressed) {
        alignment = unpackAlignmentForRow(pixelsWide * info.bpp / 8);
    }
    // GL keeps this setting from one texture to the next, so it is set for each upload and not
    // left as the previous one had it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    glGenTextures(1, &_name);
    GLStateCache::bindTexture2D(_name);

    // GL's default minifying filter reads mipmaps, and a texture with only level 0 would be
    // incomplete under it and not sample properly. A single level therefore gets a filter that
    // uses no mipmaps.
    if (count == 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // GLES2 samples a texture whose sides are not powers of two only with clamped wrapping; under
    // GL's default, repeat, it would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Reading the error here also clears it, so an earlier failure is not put down to the first
    // level uploaded below. It is logged but does not stop the upload.
    GLenum pending = glGetError();
    if (pending != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %s %d\n", pending, __FILE__, "initWithMipmaps", __LINE__);
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int level = 0; level < count; ++level) {
        const MipmapInfo& mipmap = mipmaps[level];
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, info.internalFormat, width, height, 0, mipmap.len,
                                   mipmap.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(info.internalFormat), width, height, 0,
                         info.format, info.type, mipmap.address);
        }
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            log("Texture2D::initWithMipmaps: error uploading level %d (%d x %d): 0x%04X", level, width,
                height, error);
            // The GL name and the reservation stay with this object until the next init or the
            // destructor gives them back. The size and format fields below are not updated, so
            // callers must go by the result.
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    // These fields are set only once all levels are in GL. The content size is kept in pixels
    // here, and getContentSize divides it by the scale. A _maxS and _maxT of 1 mean that the
    // picture fills the whole texture.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Levels alone do not say whether their colour is premultiplied, so the flag is cleared. The
    // image and text paths set it after this call; set before, it would be lost here.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = count > 1;

    // This is the program drawQuad draws with; until an init or setGLProgram supplies one,
    // drawQuad refuses.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// Wraps the data as a chain of one level. The length matters only for compressed formats: for the
// others GL reads as many bytes as the size and format call for, so the buffer must hold that
// many. Null data in an uncompressed format gives storage with undefined texels. The content size
// argument is ignored, and the pixel size is used.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
    MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Works out the bytes initWithImage would reserve for an image, without touching GL, by splitting
// the cases the same way: chains and compressed images count in their own format, the rest in the
// target format. A 100 x 50 image bound for RGB565 takes 100 * 50 * 16 / 8 = 10000 bytes. The
// result is 0 for a null image, or for a chain or compressed image whose format is not in the
// table.
uint64_t Texture2D::bytesForImage(Image* image, PixelFormat format) {
    if (image == nullptr) {
        return 0;
    }
    const PixelFormat renderFormat = image->getRenderFormat();
    const int count = image->getNumberOfMipmaps();
    if (count > 1 || image->isCompressed()) {
        const PixelFormatInfo* info = findPixelFormatInfo(renderFormat);
        if (info == nullptr) {
            return 0;
        }
        MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(image->getDataLen());
        return count > 1
                   ? levelBytes(image->getMipmaps(), count, *info, image->getWidth(), image->getHeight())
                   : levelBytes(&level, 1, *info, image->getWidth(), image->getHeight());
    }
    const PixelFormat target =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;
    int bpp = getBitsPerPixelForFormat(target);
    // A target without a table entry reports 0 bits, which would make the image seem to cost
    // nothing, so its own format is counted instead.
    if (bpp == 0) {
        bpp = getBitsPerPixelForFormat(renderFormat);
    }
    return uint64_t(std::max(image->getWidth(), 0)) * uint64_t(std::max(image->getHeight(), 0)) *
           uint64_t(bpp) / 8;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, getDefaultAlphaPixelFormat());
}

// The format asked for applies only to a single uncompressed level; mipmap chains and compressed
// images go to GL in the format they came in. NONE and AUTO both mean the image's own format.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr) {
        log("Texture2D::initWithImage: image is nullptr");
        return false;
    }
    // Set before the upload, because describeForLimit names the texture by this path when it
    // describes the reservation.
    _filePath = image->getFilePath();

    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // Checked before any conversion or upload, so an image that is too big costs no further memory
    // and the GL texture held so far stays.
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        log("Texture2D::initWithImage: image (%d x %d) is bigger than the maximum texture size %d",
            imageWidth, imageHeight, maxTextureSize);
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    const PixelFormat target =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;

    // Images are made on the way to a texture and dropped right after: the
    // image's reservation stands for memory about to go. (An image a game
    // keeps lets its texture pass the limit by at most the one image.)
    _imageCredit = image->getHeldBytes();
    bool uploaded = false;
    // The chain test comes first, so a compressed image with several levels is uploaded with all
    // of them and not as one block.
    if (image->getNumberOfMipmaps() > 1) {
        uploaded = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth,
                                   imageHeight);
    } else if (image->isCompressed()) {
        MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(image->getDataLen());
        uploaded = initWithMipmaps(&level, 1, renderFormat, imageWidth, imageHeight);
    } else {
        unsigned char* converted = nullptr;
        ssize_t convertedLen = 0;
        PixelFormat convertedFormat = convertPixelData(image->getData(), image->getDataLen(), renderFormat,
                                                       target, &converted, &convertedLen);
        // The upload goes by the format the conversion returned and not by the target, since the
        // returned one describes the bytes in the buffer.
        uploaded = initWithData(converted, convertedLen, convertedFormat, imageWidth, imageHeight,
                                Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
        // The conversion may hand back the image's own bytes. Those belong to the image, so only a
        // separate buffer is freed, and only after GL has copied it.
        if (converted != image->getData()) {
            std::free(converted);
        }
    }
    // Cleared after success and failure alike, so that a later init from raw data is not credited
    // with an image it does not use.
    _imageCredit = 0;

    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    // A failed upload must not pass for a usable texture.
    return uploaded;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment,
                               bool enableWrap, int overflow) {
    // Fields not set here keep the definition's defaults. The font size is cut to a whole number,
    // so 12.9 becomes 12.
    FontDefinition definition;
    definition._fontName = fontName;
    definition._fontSize = static_cast<int32_t>(fontSize);
    definition._dimensions = dimensions;
    definition._alignment = hAlignment;
    definition._vertAlignment = vAlignment;
    definition._fontFillColor = Color3B(255, 255, 255);
    definition._enableWrap = enableWrap;
    definition._overflow = overflow;
    return initWithString(text, definition);
}

namespace {

// What the device draws for a string texture: the definition with the size,
// box and stroke scaled by the content scale factor and no shadow, and the
// alignment as one code. False (logged) for empty text or a vertical
// alignment out of range.
bool deviceTextDefinition(const char* text, const FontDefinition& fontDefinition, const char* operation,
                          FontDefinition& definition, Device::TextAlign& align) {
    if (text == nullptr || text[0] == '\0') {
        log("%s: the text is empty", operation);
        return false;
    }

    // Device::TextAlign: vertical part in the high nibble, horizontal in the low.
    unsigned vertical = 0;
    switch (fontDefinition._vertAlignment) {
        case TextVAlignment::TOP:
            vertical = 0x10;
            break;
        case TextVAlignment::CENTER:
            vertical = 0x30;
            break;
        case TextVAlignment::BOTTOM:
            vertical = 0x20;
            break;
        default:
            log("%s: vertical alignment %d is not valid", operation,
                static_cast<int>(fontDefinition._vertAlignment));
            return false;
    }
    unsigned horizontal = 0;
    switch (fontDefinition._alignment) {
        case TextHAlignment::LEFT:
            horizontal = 0x1;
            break;
        case TextHAlignment::RIGHT:
            horizontal = 0x2;
            break;
        // Anything other than left or right is centred, values out of range included; only the
        // vertical alignment can make the call fail.
        default:
            horizontal = 0x3;
            break;
    }
    // The two parts use different bits, so adding them combines them: bottom and right give 0x20 +
    // 0x2 = 0x22.
    align = static_cast<Device::TextAlign>(vertical + horizontal);

    // The device works in pixels. At a scale of 2, size 20 becomes 40 and a 100 x 50 box becomes
    // 200 x 100, and callers that report sizes divide by the same scale again. saturatingInt keeps
    // a huge font size within int, where a plain cast would be undefined.
    const float scale = FrameDriver::installedContentScaleFactor();
    definition = fontDefinition;
    definition._fontSize = saturatingInt(static_cast<float>(definition._fontSize) * scale);
    definition._dimensions.width *= scale;
    definition._dimensions.height *= scale;
    definition._strokeSize *= scale;
    definition._shadowEnabled = false;
    return true;
}

// What drawing a text into a bitmap of `bitmapBytes` (RGBA8888) allocates:
// the texture it keeps, in the default alpha format, and on the way the
// bitmap and, where that format differs, a converted copy of the texture's
// size, both freed once the texture is uploaded.
Texture2D::TextDrawingBytes textDrawingBytes(int64_t bitmapBytes) {
    // A 100 x 50 bitmap has 20000 bytes. With a 16-bit target the texture keeps 20000 / 32 * 16 =
    // 10000 bytes and 20000 + 10000 = 30000 are transient; with AUTO or RGBA8888 both figures are
    // 20000. The 32 is the bitmap's bits per pixel.
    const Texture2D::PixelFormat target = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::TextDrawingBytes drawing;
    drawing.kept = bitmapBytes;
    drawing.transient = bitmapBytes;
    if (target != Texture2D::PixelFormat::AUTO && target != Texture2D::PixelFormat::RGBA8888) {
        drawing.kept = bitmapBytes / 32 * Texture2D::getBitsPerPixelForFormat(target);
        drawing.transient += drawing.kept;
    }
    return drawing;
}

// Callers pass the definition already scaled for the device, so the logged size is in pixels and
// can differ from the one the game asked for.
void logUndrawableText(const char* operation, const char* text, const FontDefinition& definition) {
    AllocationAllowance::logFailure("%s: the device could not draw \"%s\" with font \"%s\" size %d",
                                    operation, text, printableName(definition._fontName).c_str(),
                                    static_cast<int>(definition._fontSize));
}

}  // namespace

// Measures the text without making a texture. The size is that of the whole text box in
// scaled-back units, while the drawing bytes cover only the part with something drawn in it, which
// is what initWithStringDrawnPart uploads. Neither output is written on failure.
bool Texture2D::getStringContentSize(const char* text, const FontDefinition& fontDefinition, Size& size,
                                     TextDrawingBytes* drawing) {
    const char* const operation = "Texture2D::getStringContentSize";
    FontDefinition definition;
    Device::TextAlign align = Device::TextAlign::TOP_LEFT;
    if (!deviceTextDefinition(text, fontDefinition, operation, definition, align)) {
        return false;
    }
    Device::TextDrawnPart part;
    if (!Device::getTextureSizeForTextDrawnPart(text, definition, align, part)) {
        logUndrawableText(operation, text, definition);
        return false;
    }
    const float scale = FrameDriver::installedContentScaleFactor();
    size = Size(static_cast<float>(part.bitmapWidth) / scale, static_cast<float>(part.bitmapHeight) / scale);
    // The 64-bit 4, the bytes of an RGBA8888 pixel, comes first so that the whole product is
    // worked out in 64 bits.
    if (drawing != nullptr) {
        *drawing = textDrawingBytes(int64_t{4} * part.width * part.height);
    }
    return true;
}

// Uploads the full bitmap the device draws, empty margins included; initWithStringDrawnPart
// uploads only the drawn part and says where it sits. The old texture is untouched if the text
// cannot be drawn.
bool Texture2D::initWithString(const char* text, const FontDefinition& fontDefinition) {
    const char* const operation = "Texture2D::initWithString";
    FontDefinition definition;
    Device::TextAlign align = Device::TextAlign::TOP_LEFT;
    if (!deviceTextDefinition(text, fontDefinition, operation, definition, align)) {
        return false;
    }
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data bitmap = Device::getTextureDataForText(text, definition, align, width, height, premultiplied);
    if (bitmap.isNull()) {
        logUndrawableText(operation, text, definition);
        return false;
    }
    return initWithTextBitmap(bitmap, width, height, premultiplied);
}

// Uploads only the part of the text box that has something drawn in it, which saves texture memory
// for a small text in a large box. The caller places the texture at `part` within `box`; both are
// written only on success.
bool Texture2D::initWithStringDrawnPart(const char* text, const FontDefinition& fontDefinition, Rect& part,
                                        Size& box) {
    const char* const operation = "Texture2D::initWithStringDrawnPart";
    FontDefinition definition;
    Device::TextAlign align = Device::TextAlign::TOP_LEFT;
    if (!deviceTextDefinition(text, fontDefinition, operation, definition, align)) {
        return false;
    }
    Device::TextDrawnPart drawn;
    bool premultiplied = false;
    Data bitmap = Device::getTextureDataForTextDrawnPart(text, definition, align, drawn, premultiplied);
    if (bitmap.isNull()) {
        logUndrawableText(operation, text, definition);
        return false;
    }
    if (!initWithTextBitmap(bitmap, drawn.width, drawn.height, premultiplied)) {
        return false;
    }
    // The bitmap's rows run top down; the box's y runs up from its bottom.
    const float scale = FrameDriver::installedContentScaleFactor();
    // With a scale of 2, a bitmap 100 high and a part 30 high starting 10 rows from the top, 100 -
    // 10 - 30 = 60 rows lie below it, so its y is 60 / 2 = 30.
    part = Rect(static_cast<float>(drawn.x) / scale,
                static_cast<float>(drawn.bitmapHeight - drawn.y - drawn.height) / scale,
                static_cast<float>(drawn.width) / scale, static_cast<float>(drawn.height) / scale);
    box = Size(static_cast<float>(drawn.bitmapWidth) / scale, static_cast<float>(drawn.bitmapHeight) / scale);
    return true;
}

bool Texture2D::initWithTextBitmap(Data& bitmap, int width, int height, bool premultiplied) {
    unsigned char* pixels = bitmap.getBytes();
    auto pixelsLen = static_cast<ssize_t>(bitmap.getSize());
    PixelFormat format = PixelFormat::RGBA8888;
    const PixelFormat target = getDefaultAlphaPixelFormat();
    // The bitmap was charged where it was drawn; the texture is charged
    // here with the converted copy. Once the texture is uploaded the bitmap
    // and the copy are freed, and only the texture stays charged.
    const TextDrawingBytes drawing = textDrawingBytes(static_cast<int64_t>(pixelsLen));
    // Only the converted copy is left once the bitmap is taken off, so this is 0 when no
    // conversion is needed. For a 20000-byte bitmap and a 16-bit target it is 10000: 10000 + 10000
    // are charged below, 30000 refunded at the end, and with the bitmap's earlier 20000 that
    // leaves the 10000 of the texture.
    const int64_t convertedBytes = drawing.transient - static_cast<int64_t>(pixelsLen);
    // Charged before the conversion allocates anything, so a text over the allowance is refused
    // while the old texture is still in place.
    if (!AllocationAllowance::chargeCurrent(drawing.kept + convertedBytes, "a text texture")) {
        return false;
    }
    if (convertedBytes > 0) {
        unsigned char* converted = nullptr;
        ssize_t convertedLen = 0;
        format = convertFromRGBA8888(bitmap.getBytes(), pixelsLen, target, &converted, &convertedLen);
        pixels = converted;
        pixelsLen = convertedLen;
    }

    const bool uploaded = initWithData(pixels, pixelsLen, format, width, height,
                                       Size(static_cast<float>(width), static_cast<float>(height)));
    // The pointers differ only after a conversion. The bitmap's own bytes belong to the Data
    // object, which frees them itself.
    if (pixels != bitmap.getBytes()) {
        std::free(pixels);
    }
    AllocationAllowance::refundCurrent(drawing.transient);
    // Must follow initWithData, which clears the flag.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// Raises the installed renderer's change count, by which it can tell that sprites drawn ahead in
// this pass used texels or filters that no longer hold. Without an installed renderer there is
// nothing to tell.
void Texture2D::noteChangeToRenderer() {
    if (Renderer* renderer = FrameDriver::installedRenderer()) {
        renderer->noteTextureChanged();
    }
}

// Replaces a rectangle of level 0, given in pixels. The data must be in the texture's own pixel
// format, and the rectangle must lie inside the texture. Smaller levels keep their old texels
// until generateMipmap is called again.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) {
        return false;
    }
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    auto found = table.find(_pixelFormat);
    if (found == table.end()) {
        log("Texture2D::updateWithData: pixel format %d cannot be uploaded", static_cast<int>(_pixelFormat));
        return false;
    }
    noteChangeToRenderer();
    GLStateCache::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, found->second.format,
                    found->second.type, data);
    return true;
}

// A minifying filter that reads mipmaps needs the levels to exist, and in GLES2 sides that are not
// powers of two need clamped wrapping; otherwise the texture is incomplete. The filters belong to
// the texture, so everything that draws with it is affected.
void Texture2D::setTexParameters(const TexParams& texParams) {
    noteChangeToRenderer();
    GLStateCache::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) {
        return;
    }
    // The flag is kept even when there is no GL texture yet, because initWithMipmaps reads it to
    // choose the filters. Returning early when it is already set also spares the renderer a change
    // that would be none.
    _antialiasEnabled = true;
    if (_name == 0) {
        return;
    }
    noteChangeToRenderer();
    GLStateCache::bindTexture2D(_name);
    // Only the minifying filter can use mipmaps, so the magnifying one has no mipmap variant to
    // choose.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The counterpart of setAntiAliasTexParameters: nearest-texel sampling, remembered for later
// uploads when there is no GL texture yet.
void Texture2D::setAliasTexParameters() {
    if (!_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = false;
    if (_name == 0) {
        return;
    }
    noteChangeToRenderer();
    GLStateCache::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::generateMipmap() {
    // Memory is reserved only the first time. A later call rebuilds the levels from level 0 in
    // storage that is already counted, as is needed after updateWithData.
    if (!_hasMipmaps) {
        // The levels below take a third of level 0 more.
        const uint64_t extra = _heldBytes / 3;
        if (!TextureMemory::reserve(extra, describeForLimit(_pixelsWide, _pixelsHigh) + "'s mipmaps")) {
            return;
        }
        _heldBytes += extra;
    }
    noteChangeToRenderer();
    GLStateCache::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    // From now on the alias and antialias setters choose mipmap filters. The current minifying
    // filter is not changed here, so the new levels are not sampled until one that uses mipmaps is
    // set.
    _hasMipmaps = true;
}

// A texture 200 pixels wide has a content width of 100 at a scale of 2. The scale is read at each
// call, so the result follows a later change of it.
Size Texture2D::getContentSize() const {
    const float scale = FrameDriver::installedContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program) {
    assignRetained(_shaderProgram, program);
}

// Null is ignored, so this can replace an alpha texture but not remove one. The premultiplied flag
// is set here and cleared by every successful init, so the alpha texture has to be set after the
// init.
void Texture2D::setAlphaTexture(Texture2D* alphaTexture) {
    if (alphaTexture == nullptr) {
        return;
    }
    assignRetained(_alphaTexture, alphaTexture);
    _hasPremultipliedAlpha = true;
}

// The result 0 is no texture in GL, so callers can use it to tell whether there is a separate
// alpha texture.
GLuint Texture2D::getAlphaTextureName() const {
    return _alphaTexture != nullptr ? _alphaTexture->getName() : 0;
}

// May be called repeatedly: the second time the name and the byte count are 0 and nothing is given
// back twice. The deletion goes through GLStateCache because bindings do too, and GL may hand out
// the same name again for a new texture.
void Texture2D::releaseGLTexture() {
    if (_name != 0) {
        GLStateCache::deleteTexture(_name);
    }
    _name = 0;
    TextureMemory::release(_heldBytes);
    _heldBytes = 0;
}

// Gives up the GL memory while the object itself lives on; the program and the cap insets stay
// until the destructor. The alpha pointer is cleared before the release, so neither code run by
// that release nor the destructor finds a pointer that is no longer held.
void Texture2D::onParkedUnowned() {
    releaseGLTexture();
    if (_alphaTexture != nullptr) {
        Texture2D* alpha = _alphaTexture;
        _alphaTexture = nullptr;
        alpha->release();
    }
}

std::string Texture2D::describeForLimit(int pixelsWide, int pixelsHigh) const {
    if (!_filePath.empty()) {
        return "the texture of '" + printableName(_filePath) + "'";
    }
    return "a texture of " + std::to_string(pixelsWide) + " x " + std::to_string(pixelsHigh) + " pixels";
}

// Takes over a GL texture made elsewhere, which releaseGLTexture will later delete. Nothing is
// reserved here, yet heldBytes will be given back to TextureMemory, so it must be what the caller
// has already reserved for this texture. Pixel format, program and filters are left as they are.
void Texture2D::adoptGLTexture(GLuint name, int pixelsWide, int pixelsHigh, uint64_t heldBytes) {
    releaseGLTexture();
    _name = name;
    _heldBytes = heldBytes;
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
}

// A null frame sets the inset for the texture as a whole, and any other frame gets an entry under
// its pointer, replacing an earlier one. The table is made on first use, since a texture without
// insets needs none.
void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (_ninePatchInfo == nullptr) {
        _ninePatchInfo = new NinePatchInfo();
    }
    if (spriteFrame == nullptr) {
        _ninePatchInfo->capInsetSize = capInsets;
    } else {
        _ninePatchInfo->capInsetMap[spriteFrame] = capInsets;
    }
}

// A frame without its own entry falls back to the inset of the whole texture, and a texture that
// was never given any inset answers with the zero rectangle.
Rect Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const {
    if (_ninePatchInfo == nullptr) {
        return Rect::ZERO;
    }
    if (spriteFrame != nullptr) {
        auto found = _ninePatchInfo->capInsetMap.find(spriteFrame);
        if (found != _ninePatchInfo->capInsetMap.end()) {
            return found->second;
        }
    }
    return _ninePatchInfo->capInsetSize;
}

// Removes only the frame's own entry, after which the frame gets the whole texture's inset again.
// A frame without an entry is ignored.
void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spriteFrame) {
    if (_ninePatchInfo != nullptr) {
        _ninePatchInfo->capInsetMap.erase(spriteFrame);
    }
}

// Draws at the texture's size in pixels, without dividing by the content scale. A 128 x 64 texture
// at (10, 20) covers x from 10 to 138 and y from 20 to 84.
void Texture2D::drawAtPoint(const Vec2& point) {
    const float width = static_cast<float>(_pixelsWide) * _maxS;
    const float height = static_cast<float>(_pixelsHigh) * _maxT;
    const GLfloat vertices[8] = {
        point.x, point.y,          point.x + width, point.y,
        point.x, point.y + height, point.x + width, point.y + height,
    };
    drawQuad(vertices);
}

// Stretches the whole picture over the rectangle. The corners go lower left, lower right, upper
// left, upper right, the order that both the triangle strip and drawQuad's coordinates rely on.
void Texture2D::drawInRect(const Rect& rect) {
    const GLfloat vertices[8] = {
        rect.origin.x, rect.origin.y,  rect.getMaxX(), rect.origin.y,
        rect.origin.x, rect.getMaxY(), rect.getMaxX(), rect.getMaxY(),
    };
    drawQuad(vertices);
}

void Texture2D::drawQuad(const GLfloat vertices[8]) {
    if (_shaderProgram == nullptr) {
        log("Texture2D::drawQuad: the texture has no program (never initialised)");
        return;
    }
    // Texture rows run from the top of the picture down while y runs up, so the two lower corners
    // take _maxT and the two upper ones 0. Without this the picture would be upside down.
    const GLfloat coordinates[8] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};

    GLStateCache::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                      (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    // The program must be current before its uniforms are set, since GL writes uniforms to the
    // program in use.
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GLStateCache::bindTexture2D(_name);
    // These are pointers to arrays in this process's memory, which GL reads during drawArrays. No
    // vertex buffer may be bound at this point, or GL would take them as offsets into that buffer.
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    gl::calls.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    return pixelFormatInfoMap();
}

int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    // ETC, S3TC and ATC have no entry: report 0 rather than fail the lookup.
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    auto found = table.find(format);
    return found == table.end() ? 0 : found->second.bpp;
}

int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(_pixelFormat);
}

// The strings are constants and must not be freed. Formats without a case, AUTO among them, give
// null, so check the result before printing it.
const char* Texture2D::getStringForFormat() const {
    switch (_pixelFormat) {
        case PixelFormat::RGBA8888:
            return "RGBA8888";
        case PixelFormat::RGB888:
            return "RGB888";
        case PixelFormat::RGB565:
            return "RGB565";
        case PixelFormat::A8:
            return "A8";
        case PixelFormat::I8:
            return "I8";
        case PixelFormat::AI88:
            return "AI88";
        case PixelFormat::RGBA4444:
            return "RGBA4444";
        case PixelFormat::RGB5A1:
            return "RGB5A1";
        case PixelFormat::PVRTC4:
            return "PVRTC4";
        case PixelFormat::PVRTC4A:
            return "PVRTC4A";
        case PixelFormat::PVRTC2:
            return "PVRTC2";
        case PixelFormat::PVRTC2A:
            return "PVRTC2A";
        case PixelFormat::ETC:
            return "ETC";
        case PixelFormat::S3TC_DXT1:
            return "S3TC_DXT1";
        case PixelFormat::S3TC_DXT3:
            return "S3TC_DXT3";
        case PixelFormat::S3TC_DXT5:
            return "S3TC_DXT5";
        case PixelFormat::ATC_RGB:
            return "ATC_RGB";
        case PixelFormat::ATC_EXPLICIT_ALPHA:
            return "ATC_EXPLICIT_ALPHA";
        case PixelFormat::ATC_INTERPOLATED_ALPHA:
            return "ATC_INTERPOLATED_ALPHA";
        default:
            return nullptr;
    }
}

// Shared by all textures, and read when an image or text is uploaded: a change affects later
// uploads only, and textures already made keep their format.
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return s_defaultAlphaPixelFormat;
}

// The output may be the input pointer itself or a new buffer for the caller to release with
// std::free. Compare the two before freeing, as initWithImage does, and interpret the bytes by the
// returned format.
Texture2D::PixelFormat Texture2D::convertPixelData(unsigned char* data, ssize_t dataLen,
                                                   PixelFormat originFormat, PixelFormat format,
                                                   unsigned char** outData, ssize_t* outDataLen) {
    return pixelconv::convert(data, dataLen, originFormat, format, outData, outDataLen);
}

// This and the functions below do one source format each, for callers that already know what they
// hold; convertPixelData picks by the origin format it is given.
Texture2D::PixelFormat Texture2D::convertFromI8(unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                unsigned char** outData, ssize_t* outDataLen) {
    return pixelconv::fromI8(data, dataLen, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertFromAI88(unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                  unsigned char** outData, ssize_t* outDataLen) {
    return pixelconv::fromAI88(data, dataLen, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertFromRGB888(unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                    unsigned char** outData, ssize_t* outDataLen) {
    return pixelconv::fromRGB888(data, dataLen, format, outData, outDataLen);
}

// Used for text bitmaps, which the device draws in this format. initWithTextBitmap frees the
// output once it is uploaded, unless it is the bitmap's own memory.
Texture2D::PixelFormat Texture2D::convertFromRGBA8888(unsigned char* data, ssize_t dataLen,
                                                      PixelFormat format, unsigned char** outData,
                                                      ssize_t* outDataLen) {
    return pixelconv::fromRGBA8888(data, dataLen, format, outData, outDataLen);
}

}  // namespace lark
