/*
 * Builds a cube-map texture from six image files and hands it to the base texture. loadFace()
 * decodes each file and repacks it to 8-bit RGB or RGBA, and init() then checks the sizes, makes
 * room and uploads. All six faces are decoded and measured before the earlier cube map is
 * released, so a bad file costs nothing already on the GPU. Bytes reserved for the new map are
 * given back on each later failure, until adoptGLTexture() takes them over together with the GL
 * name.
 */
#include "lark/renderer/TextureCube.h"

#include <cstdlib>
#include <new>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/TextureMemory.h"
#include "lark/renderer/GLStateCache.h"

namespace lark {

namespace {

// One decoded face, repacked into the bytes GL takes for it.
struct FacePixels {
    FacePixels() = default;
    // The pixels are freed here only when conversion made a buffer of its own. Otherwise they lie
    // inside the image and go with it, and freeing them as well would be a double free.
    ~FacePixels() {
        if (owned) {
            std::free(data);
        }
        if (image != nullptr) {
            image->release();
        }
    }
    FacePixels(const FacePixels&) = delete;
    FacePixels& operator=(const FacePixels&) = delete;

    Image* image = nullptr;
    unsigned char* data = nullptr;
    bool owned = false;
    GLenum format = GL_RGBA;
};

// Faces are uploaded with unsigned bytes: anything else (compressed
// levels, 16-bit packings) is repacked first, so GL never reads past the
// decoded bytes.
bool loadFace(const std::string& path, FacePixels* face) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        log("TextureCube::init: face image \"%s\" not found", printableName(path).c_str());
        return false;
    }
    // Stored in the face before decoding, so that the face's destructor releases the image on each
    // failing return below.
    face->image = new (std::nothrow) Image();
    if (face->image == nullptr || !face->image->initWithFullPath(fullPath)) {
        log("TextureCube::init: cannot decode face image \"%s\"", printableName(fullPath).c_str());
        return false;
    }
    Image* image = face->image;
    if (image->isCompressed() || image->getData() == nullptr) {
        log("TextureCube::init: face image \"%s\" has no uncompressed pixels",
            printableName(fullPath).c_str());
        return false;
    }
    const bool alpha = image->hasAlpha();
    const Texture2D::PixelFormat wanted =
        alpha ? Texture2D::PixelFormat::RGBA8888 : Texture2D::PixelFormat::RGB888;
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    const Texture2D::PixelFormat got = Texture2D::convertPixelData(
        image->getData(), image->getDataLen(), image->getRenderFormat(), wanted, &out, &outLen);
    // Recorded before the result is checked, so that a converted buffer is freed even when the
    // face is then refused. Getting the image's own pointer back means no new buffer was made.
    face->data = out;
    face->owned = out != image->getData();
    // The bytes glTexImage2D will read: a 256 x 256 face needs 196,608 as RGB and 262,144 as RGBA.
    // A shorter buffer is refused, since GL is given no length and would read beyond its end.
    const ssize_t expected = static_cast<ssize_t>(image->getWidth()) * image->getHeight() * (alpha ? 4 : 3);
    if (got != wanted || out == nullptr || outLen < expected) {
        log("TextureCube::init: face image \"%s\" has pixels a cube map cannot take",
            printableName(fullPath).c_str());
        return false;
    }
    face->format = alpha ? GL_RGBA : GL_RGB;
    return true;
}

}  // namespace

TextureCube* TextureCube::create(const std::string& positiveX, const std::string& negativeX,
                                 const std::string& positiveY, const std::string& negativeY,
                                 const std::string& positiveZ, const std::string& negativeZ) {
    return createAutoreleased<TextureCube>(&TextureCube::init, positiveX, negativeX, positiveY, negativeY,
                                           positiveZ, negativeZ);
}

// Six empty strings, so getImagePaths() has one entry per face even before init().
TextureCube::TextureCube() : _imagePaths(kFaceCount) {}

TextureCube::~TextureCube() = default;

bool TextureCube::init(const std::string& positiveX, const std::string& negativeX,
                       const std::string& positiveY, const std::string& negativeY,
                       const std::string& positiveZ, const std::string& negativeZ) {
    // Replaced before anything is loaded, so after a failed init() the paths name the files that
    // were asked for.
    _imagePaths = {positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ};

    // All six faces stay in memory until init() returns, and their destructors clean up on every
    // return path.
    FacePixels faces[kFaceCount];
    for (int i = 0; i < kFaceCount; ++i) {
        if (!loadFace(_imagePaths[static_cast<size_t>(i)], &faces[i])) {
            return false;
        }
    }
    // A cube map with faces of different sizes is incomplete: it would
    // sample as black while looking created.
    const int size = faces[0].image->getWidth();
    // Face 0 is tested too, which is what proves it square: for a first face of 512 x 256, size is
    // 512 and its own height of 256 fails.
    for (const FacePixels& face : faces) {
        if (face.image->getWidth() != size || face.image->getHeight() != size) {
            log("TextureCube::init: faces must be square and of one size (first face %d x %d, \"%s\" %d x "
                "%d)",
                size, faces[0].image->getHeight(), printableName(face.image->getFilePath()).c_str(),
                face.image->getWidth(), face.image->getHeight());
            return false;
        }
    }

    // Starts at 0 because GL leaves it untouched when the query fails; a face of any positive size
    // is then refused.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &maxSize);
    if (size > maxSize) {
        log("TextureCube::init: faces of %d x %d exceed the largest cube map GL takes (%d)", size, size,
            maxSize);
        return false;
    }

    // The cube map this one had goes first; the new one must fit beside
    // the other textures before GL allocates it.
    releaseGLTexture();
    // Counted in 64 bits: six RGBA faces of 512 x 512 take 6 * 1,048,576 = 6,291,456 bytes. The
    // same number must go to release() or adoptGLTexture() later, or the accounting drifts.
    uint64_t bytes = 0;
    for (const FacePixels& face : faces) {
        bytes += uint64_t(size) * uint64_t(size) * (face.format == GL_RGBA ? 4 : 3);
    }
    if (!TextureMemory::reserve(bytes,
                                "the cube map of '" + printableName(faces[0].image->getFilePath()) + "'")) {
        return false;
    }
    // Errors pending from earlier calls must not be taken for the upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        log("TextureCube::init: cannot create a GL texture");
        TextureMemory::release(bytes);
        return false;
    }
    GLStateCache::bindTextureOnUnit(0, name, GL_TEXTURE_CUBE_MAP);
    // Rows are packed without padding. With GL's default alignment of 4, an RGB row 5 pixels wide
    // (15 bytes) would be read as 16, skewing the rows after it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < kFaceCount; ++i) {
        const FacePixels& face = faces[i];
        // The six face targets are consecutive values in the order of the paths: i = 3 is
        // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. The internal format equals the pixel format, as OpenGL
        // ES 2 demands.
        glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), 0,
                     static_cast<GLint>(face.format), size, size, 0, face.format, GL_UNSIGNED_BYTE,
                     face.data);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so without this
    // line the cube map would be incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Read once after all six uploads and the parameters: an error from any of them discards the
    // whole cube map.
    const GLenum error = glGetError();
    GLStateCache::bindTextureOnUnit(0, 0, GL_TEXTURE_CUBE_MAP);
    if (error != GL_NO_ERROR) {
        // A face GL refused would leave a cube map that samples as black.
        log("TextureCube::init: GL refused the faces (error 0x%04X)", error);
        GLStateCache::deleteTexture(name);
        TextureMemory::release(bytes);
        return false;
    }
    // From here on the base holds the name and the byte count, so neither is released in this
    // function any more.
    adoptGLTexture(name, size, size, bytes);
    return true;
}

// Needs a successful init(): with name 0 the parameters would land on GL's default cube map. As
// only level 0 exists, a minFilter that uses mipmaps would make the cube map incomplete.
void TextureCube::setTexParameters(const TexParams& texParams) {
    if (getName() == 0) {
        log("TextureCube::setTexParameters: the cube map was never created");
        return;
    }
    GLStateCache::bindTextureOnUnit(0, getName(), GL_TEXTURE_CUBE_MAP);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
    GLStateCache::bindTextureOnUnit(0, 0, GL_TEXTURE_CUBE_MAP);
}

}  // namespace lark
