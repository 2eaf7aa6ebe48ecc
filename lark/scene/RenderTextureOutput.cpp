// RenderTexture: reading the pixels back and saving them.
#include <cctype>
#include <new>

#include "lark/base/Log.h"
#include "lark/base/PixelRows.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/RenderTexture.h"

namespace lark {

namespace {

// A name that stays inside the writable directory: not empty, no parent
// step, no separator (so no absolute path either).
bool isPlainFileName(const std::string& fileName) {
    return !fileName.empty() && fileName.find("..") == std::string::npos &&
           fileName.find('/') == std::string::npos && fileName.find('\\') == std::string::npos;
}

}  // namespace

Image* RenderTexture::newImage(bool flipImage) {
    if (_texture == nullptr || pixelsGivenBack("newImage")) {
        return nullptr;
    }
    const int width = static_cast<int>(_contentSizeInPixels.width);
    const int height = static_cast<int>(_contentSizeInPixels.height);
    const size_t rowBytes = static_cast<size_t>(width) * 4u;
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    // Kept between calls: fresh pages for every frame read cost more than
    // the read itself.
    try {
        _readBuffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        log("RenderTexture::newImage: cannot allocate %zu bytes", bytes);
        return nullptr;
    }
    unsigned char* pixels = _readBuffer.data();

    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    clearCopyTexture();
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const GLenum error = glGetError();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    if (error != GL_NO_ERROR) {
        log("RenderTexture::newImage: the pixels cannot be read (GL error 0x%04X)", error);
        return nullptr;
    }

    if (flipImage) {
        flipRowsInPlace(pixels, rowBytes, static_cast<size_t>(height));
    }
    auto* image = new (std::nothrow) Image();
    if (image == nullptr || !image->initWithRawData(pixels, static_cast<ssize_t>(bytes), width, height, 8)) {
        log("RenderTexture::newImage: no image of %d x %d could be made", width, height);
        if (image != nullptr) {
            image->release();
        }
        return nullptr;
    }
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, const SaveCallback& callback) {
    std::string lower = fileName;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower.find(".png") != std::string::npos) {
        return saveToFile(fileName, Image::Format::PNG, isRGBA, callback);
    }
    return saveToFile(fileName, Image::Format::JPG, false, callback);
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format /*format*/, bool isRGBA,
                               const SaveCallback& callback) {
    // The writer picks the encoding from the name; the format argument only
    // says what the caller asked for.
    if (!isPlainFileName(fileName)) {
        log("RenderTexture::saveToFile: '%s' is not a plain file name (empty, \"..\" or a path separator); "
            "refused",
            printableName(fileName).c_str());
        return false;
    }
    _saveFileCallback = callback;
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    _saveToFileCommand.init(_globalZOrder);
    _saveToFileCommand.func = [this, fullPath, isRGBA] { onSaveToFile(fullPath, isRGBA); };
    _savePending = true;
    Director::getInstance()->getRenderer()->addCommand(&_saveToFileCommand);
    return true;
}

void RenderTexture::onSaveToFile(const std::string& fullPath, bool isRGBA) {
    _savePending = false;
    Image* image = newImage(true);
    if (image != nullptr) {
        image->saveToFile(fullPath, !isRGBA);
    }
    if (_saveFileCallback) {
        _saveFileCallback(this, fullPath);
    }
    if (image != nullptr) {
        image->release();
    }
}

}  // namespace lark
