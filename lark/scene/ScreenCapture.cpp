// The screen capture: scheduling on the frame's end, reading the frame
// buffer, and saving on the I/O worker.
#include "lark/scene/ScreenCapture.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <cfloat>
#include <memory>
#include <new>

#include "lark/base/AsyncTaskPool.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/PixelRows.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {
namespace utils {

namespace {

// The capture's process-wide state. Everything but the save result is
// touched on the main thread only.
struct CaptureState {
    // Waiting for the next "director_after_draw", with the dispatcher it
    // waits on; both retained, null when nothing is scheduled.
    EventListenerCustom* pendingListener = nullptr;
    EventDispatcher* pendingDispatcher = nullptr;
    CustomCommand command;
    bool inProgress = false;
    // Written by the I/O worker, read by the completion on the main thread.
    std::atomic<bool> lastSaveResult{false};
};

CaptureState& captureState() {
    static CaptureState state;
    return state;
}

void dropPendingListener(CaptureState& state) {
    if (state.pendingListener == nullptr) {
        return;
    }
    state.pendingDispatcher->removeEventListener(state.pendingListener);
    state.pendingListener->release();
    state.pendingDispatcher->release();
    state.pendingListener = nullptr;
    state.pendingDispatcher = nullptr;
}

// Ends a capture that produced nothing.
void fail(const CaptureCallback& afterCaptured, const char* why) {
    log("captureScreen: %s", why);
    if (afterCaptured) {
        afterCaptured(false, nullptr, std::string());
    }
    captureState().inProgress = false;
}

// The pixels of the bound frame buffer, rows top first; null (with the
// reason) when they cannot be read.
std::unique_ptr<unsigned char[]> readFrame(int width, int height, const char** why) {
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *why = "the frame buffer is incomplete; nothing to read";
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4u;
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
    if (pixels == nullptr) {
        *why = "cannot allocate the frame's pixels";
        return nullptr;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    if (glGetError() != GL_NO_ERROR) {
        *why = "the frame buffer cannot be read";
        return nullptr;
    }
    flipRowsInPlace(pixels.get(), rowBytes, static_cast<size_t>(height));
    return pixels;
}

std::string outputPath(const std::string& filename) {
    if (filename.empty()) {
        return std::string();
    }
    FileUtils* files = FileUtils::getInstance();
    return files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
}

}  // namespace

void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    CaptureState& state = captureState();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (state.pendingListener != nullptr) {
        if (state.pendingDispatcher == dispatcher) {
            return;
        }
        // Scheduled under a director that has gone since: its frame never
        // comes.
        dropPendingListener(state);
    }
    state.command.init(FLT_MAX);
    state.command.func = [afterCaptured, filename] { onCaptureScreen(afterCaptured, filename); };
    state.pendingListener = dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW, [](EventCustom*) {
        CaptureState& captured = captureState();
        dropPendingListener(captured);
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->addCommand(&captured.command);
        renderer->render();
    });
    state.pendingListener->retain();
    state.pendingDispatcher = dispatcher;
    dispatcher->retain();
}

void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    CaptureState& state = captureState();
    if (state.inProgress) {
        if (afterCaptured) {
            afterCaptured(false, nullptr, filename);
        }
        return;
    }
    state.inProgress = true;

    GLViewProtocol* view = Director::getInstance()->getOpenGLView();
    const Size frame = view != nullptr ? view->getFrameSize() : Size::ZERO;
    // Checked as floats: a huge or negative size must not reach the cast.
    if (!(frame.width >= 1.0f && frame.height >= 1.0f && frame.width <= 65536.0f &&
          frame.height <= 65536.0f)) {
        fail(afterCaptured, "no frame to read");
        return;
    }
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    const char* why = nullptr;
    std::unique_ptr<unsigned char[]> pixels = readFrame(width, height, &why);
    if (pixels == nullptr) {
        fail(afterCaptured, why);
        return;
    }
    const ssize_t bytes = static_cast<ssize_t>(width) * height * 4;
    auto* image = new (std::nothrow) Image();
    if (image == nullptr || !image->initWithRawData(pixels.get(), bytes, width, height, 8, false)) {
        if (image != nullptr) {
            image->release();
        }
        fail(afterCaptured, "no image could be made of the frame");
        return;
    }
    pixels.reset();

    const std::string path = outputPath(filename);
    if (path.empty()) {
        // The image was made: that is this capture's success.
        if (afterCaptured) {
            afterCaptured(true, image, std::string());
        }
        image->release();
        state.inProgress = false;
        return;
    }
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [afterCaptured, path](void*) {
            CaptureState& finished = captureState();
            if (afterCaptured) {
                afterCaptured(finished.lastSaveResult.load(), nullptr, path);
            }
            finished.inProgress = false;
        },
        nullptr,
        [image, path] {
            log("onCaptureScreen:%s", printableName(path).c_str());
            captureState().lastSaveResult.store(image->saveToFile(path, true));
            image->release();
        });
}

}  // namespace utils
}  // namespace lark
