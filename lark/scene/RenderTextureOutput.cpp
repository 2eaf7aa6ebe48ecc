// RenderTexture: reading the pixels back and saving them.
#include <cctype>
#include <new>

#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"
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
    _pendingSaves.remove_if([](const PendingSave& save) { return save.done; });
    PendingSave& save = _pendingSaves.emplace_back();
    save.callback = callback;
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    save.command.init(_globalZOrder);
    save.command.func = [this, &save, fullPath, isRGBA] { onSaveToFile(save, fullPath, isRGBA); };
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!renderer->isRendering()) {
        renderer->addCommand(&save.command);
        return true;
    }
    // Asked for while a frame is drawn (from another save's callback): the
    // queue being drawn is emptied once drawn, so the command joins the next
    // frame's, through the scheduler's next update. The texture is kept
    // until then.
    retain();
    const bool posted = MainThreadQueue::post(
        [this, &save] {
            Director::getInstance()->getRenderer()->addCommand(&save.command);
            release();
        },
        "RenderTexture::saveToFile");
    if (!posted) {
        save.done = true;
        release();
    }
    return posted;
}

void RenderTexture::onSaveToFile(PendingSave& save, const std::string& fullPath, bool isRGBA) {
    Image* image = newImage(true);
    const bool written = image != nullptr && image->saveToFile(fullPath, !isRGBA);
    if (!written) {
        log("RenderTexture::saveToFile: %s was not written (%s)", printableName(fullPath).c_str(),
            image == nullptr ? "no image could be read from the texture" : "the image could not be stored");
    }
    if (image != nullptr) {
        image->release();
    }
    // Marked done only after its callback: a save the callback asks for
    // lets go of the saves that ran, and this one is still running.
    if (save.callback) {
        save.callback(this, fullPath, written);
    }
    save.done = true;
}

}  // namespace lark
