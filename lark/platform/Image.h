// Image: the bytes of an image file turned into pixels in memory, ready to be
// uploaded as a texture; and pixels written back out as PNG or JPEG.
//
// Decoding unwraps LKZ and gzip containers, recognises the kind by its first
// bytes (ImageFormatDetector), unmasks protected images (ProtectedImage) and
// hands the bytes to one decoder: PNG, JPEG, TIFF and WebP through their
// libraries, PVR, PKM, DDS and KTX through the texture containers (which keep
// compressed levels for the GPU or decode them in software, as the engine
// settings say), and TGA for anything else.
//
// An image is initialised once and then read by one thread at a time; the
// texture cache decodes on its loading thread. The two process-wide settings
// may be changed from any thread and apply to decodes that start afterwards.
#pragma once

#include <sys/types.h>

#include <string>

#include "lark/base/Ref.h"
#include "lark/platform/ImagePixels.h"
#include "lark/platform/PixelFormat.h"

namespace lark {

class Image : public Ref {
public:
    enum class Format {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        PROTECTED = 10,  // signature + masked image file; reported as the kind inside
        UNKNOWN = 11,
    };

    Image();
    ~Image() override;

    // Resolves the name through the file utilities (the file path becomes
    // the full path, empty when not found), reads the file and decodes it.
    bool initWithImageFile(const std::string& path);
    // The same for an already resolved path: no name resolution, so it is
    // safe on the texture cache's loading thread.
    bool initWithFullPath(const std::string& fullPath);
    // Decodes an image file held in memory; the bytes stay the caller's.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Bounds what the next decodes may make, for an image whose container
    // says what it can be worth (an image embedded in another file): its
    // wrappers inflate, and its pixels decode, to at most `bytes` each
    // (0: only the limits every image has).
    void setDecodedLimit(uint64_t bytes) { _pixels.decodedLimit = bytes; }
    // Copies width x height RGBA8888 pixels. False for a zero or negative
    // size and for a source shorter than width x height x 4 bytes.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return _pixels.data; }
    ssize_t getDataLen() const { return _pixels.dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _pixels.renderFormat; }
    int getWidth() const { return _pixels.width; }
    int getHeight() const { return _pixels.height; }
    int getNumberOfMipmaps() const { return _pixels.numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _pixels.mipmaps; }
    bool hasPremultipliedAlpha() const { return _pixels.hasPremultipliedAlpha; }
    std::string getFilePath() const { return _filePath; }

    // From the pixel-format table; 0 / false for a render format without an
    // entry (none, ETC, S3TC, ATC).
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // PNG when the lower-cased name contains ".png", JPEG otherwise. 32-bit
    // PNG (straight alpha) when the image has alpha and isToRGB is false,
    // else 24 bits. Only RGBA8888 and RGB888 images can be saved. The file is
    // replaced atomically; false when it could not be written.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    // What the decoded pixels hold in TextureMemory: an image a game keeps
    // (a script's lk.Image) counts against the limits like a texture, from
    // its decode to its destruction.
    uint64_t getHeldBytes() const { return _heldBytes; }

    // PNG images with alpha are premultiplied on decoding; true at start.
    static void setPNGPremultipliedAlphaEnabled(bool enabled);
    // Whether PVR version 2 files hold premultiplied alpha; false at start.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

protected:
    // No owner is left (it dies at the frame's drain): its pixels and their
    // share of the limits go now. Taken again meanwhile, it is an image
    // without pixels.
    void onParkedUnowned() override;

private:
    bool decode(const unsigned char* data, size_t dataLen, int depth);
    // Reserves what the decoded pixels take; a refusal frees them (false,
    // one log line naming the image).
    bool holdDecodedPixels();
    void releaseHeldPixels();
    bool decodeKind(Format kind, const unsigned char* data, size_t dataLen);

    ImagePixels _pixels;
    Format _fileType;
    std::string _filePath;
    uint64_t _heldBytes = 0;
};

}  // namespace lark
