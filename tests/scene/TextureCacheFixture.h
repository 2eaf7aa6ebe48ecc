// What the texture-cache tests share: a headless director on the shared GL
// context, a resource directory of PNG files written here with libpng, file
// utilities that note which thread read each file (and can hold a read until
// the test lets it go), and frames run until a condition holds.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/GLTest.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

constexpr Color4B kRedTexel = packedColor(0xFF0000FFu);
constexpr Color4B kGreenTexel = packedColor(0x00FF00FFu);
constexpr Color4B kBlueTexel = packedColor(0x0000FFFFu);

// File utilities over a resource root that journal every whole-file read
// with its thread, and can hold the reads of one file name until released.
class RecordingFileUtils : public FileUtilsApple {
public:
    using FileUtils::init;

    struct Read {
        std::string path;
        std::thread::id thread;
    };

    Data getDataFromFile(const std::string& filename) override {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _reads.push_back({filename, std::this_thread::get_id()});
            if (!_held.empty() && endsWith(filename, _held)) {
                ++_holding;
                _changed.notify_all();
                _changed.wait(lock, [this] { return _held.empty(); });
                --_holding;
            }
        }
        return FileUtilsApple::getDataFromFile(filename);
    }

    // Reads of files whose path ends in `name` wait until release().
    void hold(const std::string& name) {
        std::lock_guard<std::mutex> lock(_mutex);
        _held = name;
    }
    // True once a read is waiting; false after the time given.
    bool waitUntilHolding(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, limit, [this] { return _holding > 0; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(_mutex);
        _held.clear();
        _changed.notify_all();
    }

    std::vector<Read> reads() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _reads;
    }

private:
    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Read> _reads;
    std::string _held;
    int _holding = 0;
};

// Lets held reads go after a delay, from its own thread: for tests whose
// main thread must block (joining the loading thread) while a read is held.
class DelayedRelease {
public:
    explicit DelayedRelease(RecordingFileUtils* files)
        : _thread([files] {
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (files != nullptr) {
                  files->release();
              }
          }) {}
    ~DelayedRelease() { _thread.join(); }

private:
    std::thread _thread;
};

// A width x height RGBA PNG of the pixels at `path`.
inline bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// A width x height RGBA PNG of one colour at `path`.
inline bool writePng(const std::string& path, int width, int height, const Color4B& colour) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
        pixels[i + 3] = colour.a;
    }
    return writePng(path, width, height, pixels);
}

// A 10 x 10 nine-patch picture at `path`: transparent but for the markers,
// opaque at 3..5 in the top row and at 2..6 in the left column, so that its
// insets are (3, 2, 3, 5) at content scale 1.
inline bool writeNinePatchPng(const std::string& path) {
    std::vector<uint8_t> pixels(10 * 10 * 4, 0);
    auto mark = [&pixels](int x, int y) { pixels[(static_cast<size_t>(y) * 10 + x) * 4 + 3] = 255; };
    for (int x = 3; x <= 5; ++x) mark(x, 0);
    for (int y = 2; y <= 6; ++y) mark(0, y);
    return writePng(path, 10, 10, pixels);
}

inline void expectNinePatchInsets(Texture2D* texture) {
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isContain9PatchInfo());
    const Rect insets = texture->getSpriteFrameCapInset(nullptr);
    EXPECT_FLOAT_EQ(insets.origin.x, 3.0f);
    EXPECT_FLOAT_EQ(insets.origin.y, 2.0f);
    EXPECT_FLOAT_EQ(insets.size.width, 3.0f);
    EXPECT_FLOAT_EQ(insets.size.height, 5.0f);
}

// The texture's pixel at (x, y), read back through a frame buffer.
inline Color4B texturePixel(Texture2D* texture, int x, int y) {
    const PixelRect pixels =
        PixelRect::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
    return pixels.at(x, y);
}

class TextureCacheTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (context == nullptr) {
            return;
        }
        ASSERT_TRUE(tmp.ok());
        director = startHeadlessDirector(Size(960.0f, 640.0f));
        // The texture size limit and the ETC support of this context.
        useDriverCapabilities();
        files = new RecordingFileUtils();
        ASSERT_TRUE(files->init());
        files->setResourceRootPath(tmp.path());
        FileUtils::setDelegate(files);
        cache = director->getTextureCache();
        ASSERT_NE(cache, nullptr);
    }

    void TearDown() override {
        if (context != nullptr) {
            if (files != nullptr) {
                files->release();
            }
            // Ends the loading thread and releases the cache and the file
            // utilities (with them the recording ones).
            shutDownDirector();
        }
        TextureCache::setETC1AlphaFileSuffix("@alpha");
        GLTest::TearDown();
    }

    // Writes a PNG below the resource root; returns its full path.
    std::string png(const std::string& name, const Color4B& colour, int width = 4, int height = 4) {
        const std::string path = tmp / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(writePng(path, width, height, colour)) << path;
        return path;
    }

    // The ETC1 picture as "tex.pkm" and the picture of its alpha beside it
    // as "tex.pkm@alpha".
    void copyEtcPair() {
        std::filesystem::copy_file(fixturePath("texture-cache/colour.pkm"), tmp / "tex.pkm");
        std::filesystem::copy_file(fixturePath("texture-cache/alpha.pkm"), tmp / "tex.pkm@alpha");
    }

    // Runs frames until `done` or about ten seconds; the result of `done`.
    bool runFramesUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < 5000; ++frame) {
            if (done()) {
                return true;
            }
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    void runFrames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            director->mainLoop();
        }
    }

    TempDir tmp{"texture-cache"};
    Director* director = nullptr;
    RecordingFileUtils* files = nullptr;
    TextureCache* cache = nullptr;
};

}  // namespace test
}  // namespace lark
