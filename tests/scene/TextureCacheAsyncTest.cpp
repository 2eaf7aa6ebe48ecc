// The texture cache's asynchronous half, with director frames running: the
// loading thread decodes, the main thread uploads and calls back, in request
// order; unbound requests, failed decodes, a quit loading thread and caches
// that go away with images still decoding.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/TextureCache.h"
#include "tests/scene/TextureCacheFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace {

using test::DelayedRelease;
using test::kGreenTexel;
using test::kRedTexel;
using test::LogCapture;
using test::sameColor;
using test::TextureCacheTest;
using test::texturePixel;

// What one request's callback saw.
struct Answer {
    int request;
    Texture2D* texture;
    std::thread::id thread;
};

class TextureCacheAsyncTest : public TextureCacheTest {
protected:
    TextureCache::TextureCallback answerAs(int request) {
        return [this, request](Texture2D* texture) {
            answers.push_back({request, texture, std::this_thread::get_id()});
        };
    }

    // Requests `first` and `second` (red and green PNGs) of `target`, the
    // first held in its decode until the file utilities release it.
    void requestWithFirstHeld(TextureCache* target, const std::string& first, const std::string& second) {
        png(first, kRedTexel);
        png(second, kGreenTexel);
        files->hold(first);
        target->addImageAsync(first, answerAs(1));
        target->addImageAsync(second, answerAs(2));
        ASSERT_TRUE(files->waitUntilHolding());
    }

    // The threads that read files whose path contains `fragment`.
    std::vector<std::thread::id> readersOf(const std::string& fragment) const {
        std::vector<std::thread::id> threads;
        for (const auto& read : files->reads()) {
            if (read.path.find(fragment) != std::string::npos) {
                threads.push_back(read.thread);
            }
        }
        return threads;
    }

    std::vector<Answer> answers;
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(TextureCacheAsyncTest, CachedAndMissingFilesAreAnsweredBeforeTheCallReturns) {
    png("cached.png", kRedTexel);
    Texture2D* cached = cache->addImage("cached.png");
    ASSERT_NE(cached, nullptr);

    struct Case {
        const char* path;
        Texture2D* expected;
    };
    for (const Case& c : {Case{"cached.png", cached}, Case{"missing.png", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.path);
        answers.clear();
        cache->addImageAsync(c.path, answerAs(1));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].texture, c.expected);
    }
    // Nothing was left for the loading thread.
    EXPECT_EQ(files->reads().size(), 1u);
}

TEST_F(TextureCacheAsyncTest, FiftyImagesArriveOnceEachInRequestOrder) {
    constexpr int kImages = 50;
    for (int i = 0; i < kImages; ++i) {
        const Color4B colour(static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i * 5),
                             static_cast<uint8_t>(i), 255);
        png("many/" + std::to_string(i) + ".png", colour, 16, 8);
    }
    std::vector<Color4B> uploaded;
    for (int i = 0; i < kImages; ++i) {
        cache->addImageAsync("many/" + std::to_string(i) + ".png", [this, i, &uploaded](Texture2D* texture) {
            answers.push_back({i, texture, std::this_thread::get_id()});
            // The GL context is current on the main thread only: what reads
            // back here was uploaded there.
            uploaded.push_back(texture != nullptr ? texturePixel(texture, 5, 3) : Color4B());
        });
    }
    EXPECT_TRUE(answers.empty()) << "nothing is delivered before a frame runs";

    ASSERT_TRUE(runFramesUntil([&] { return answers.size() >= kImages; }));
    runFrames(3);
    ASSERT_EQ(answers.size(), static_cast<size_t>(kImages));
    for (int i = 0; i < kImages; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i].request, i);
        ASSERT_NE(answers[i].texture, nullptr);
        EXPECT_EQ(answers[i].thread, mainThread);
        EXPECT_EQ(cache->getTextureForKey("many/" + std::to_string(i) + ".png"), answers[i].texture);
        const Color4B expected(static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i * 5),
                               static_cast<uint8_t>(i), 255);
        EXPECT_TRUE(sameColor(uploaded[i], expected));
    }

    // Every file was read once, on one thread that is not the main thread.
    const std::vector<std::thread::id> decoders = readersOf("/many/");
    EXPECT_EQ(decoders.size(), static_cast<size_t>(kImages));
    const std::set<std::thread::id> threads(decoders.begin(), decoders.end());
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), mainThread);
}

TEST_F(TextureCacheAsyncTest, WithTheLoadingThreadRefusedImagesAreReadHereAndArriveAsEver) {
    png("first.png", kRedTexel);
    png("second.png", kGreenTexel);
    {
        // The cache makes its loading thread with the first request.
        test::RefusedThreads refused("TextureCache");
        LogCapture logs;
        cache->addImageAsync("first.png", answerAs(1));
        cache->addImageAsync("second.png", answerAs(2));
        EXPECT_TRUE(logs.contains("TextureCache: cannot start the loading thread (" +
                                  std::string(ThreadStart::kRefusedOnRequest) +
                                  "); images load on the thread that asks for them"));
    }
    EXPECT_TRUE(answers.empty()) << "nothing is delivered before a frame runs";
    ASSERT_TRUE(runFramesUntil([&] { return answers.size() >= 2; }));
    ASSERT_EQ(answers.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(answers[i].request, i + 1);
        ASSERT_NE(answers[i].texture, nullptr);
        EXPECT_EQ(answers[i].thread, mainThread);
    }
    EXPECT_TRUE(sameColor(texturePixel(answers[0].texture, 0, 0), kRedTexel));
    EXPECT_TRUE(sameColor(texturePixel(answers[1].texture, 0, 0), kGreenTexel));
    const std::vector<std::thread::id> readers = readersOf("first.png");
    ASSERT_EQ(readers.size(), 1u);
    EXPECT_EQ(readers[0], mainThread);
}

TEST_F(TextureCacheAsyncTest, TwoRequestsForOnePathGetOneTextureInRequestOrder) {
    png("twice.png", kGreenTexel);
    cache->addImageAsync("twice.png", answerAs(1));
    cache->addImageAsync("twice.png", answerAs(2));

    ASSERT_TRUE(runFramesUntil([&] { return answers.size() >= 2; }));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].request, 1);
    EXPECT_EQ(answers[1].request, 2);
    ASSERT_NE(answers[0].texture, nullptr);
    EXPECT_EQ(answers[1].texture, answers[0].texture);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    // Requests are not merged: both were decoded, the second to no use.
    EXPECT_EQ(readersOf("/twice.png").size(), 2u);
}

TEST_F(TextureCacheAsyncTest, AnUnboundRequestStillCachesItsTextureButCallsNothing) {
    struct Case {
        const char* name;
        void (*unbind)(TextureCache*);
        size_t answered;  // by the other request
    };
    const Case cases[] = {
        {"by path", [](TextureCache* c) { c->unbindImageAsync("unbound.png"); }, 1},
        {"all", [](TextureCache* c) { c->unbindAllImageAsync(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        cache->removeAllTextures();
        // Held while it decodes, so the request is surely in flight.
        ASSERT_NO_FATAL_FAILURE(requestWithFirstHeld(cache, "unbound.png", "other.png"));
        c.unbind(cache);
        files->release();

        ASSERT_TRUE(runFramesUntil([&] { return cache->getTextureForKey("other.png") != nullptr; }));
        runFrames(3);
        EXPECT_NE(cache->getTextureForKey("unbound.png"), nullptr);
        ASSERT_EQ(answers.size(), c.answered);
        if (c.answered != 0) {
            EXPECT_EQ(answers[0].request, 2);
        }
    }
}

TEST_F(TextureCacheAsyncTest, AnImageThatFailsToDecodeIsAnsweredWithNullOnce) {
    tmp.write("bad.png", "\x89PNG\r\n\x1a\n but nothing after the signature");
    png("good.png", kGreenTexel);
    cache->addImageAsync("bad.png", answerAs(1));
    cache->addImageAsync("good.png", answerAs(2));

    ASSERT_TRUE(runFramesUntil([&] { return answers.size() >= 2; }));
    runFrames(5);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].request, 1);
    EXPECT_EQ(answers[0].texture, nullptr);
    EXPECT_NE(answers[1].texture, nullptr);
    EXPECT_EQ(cache->getTextureForKey("bad.png"), nullptr);
}

TEST_F(TextureCacheAsyncTest, EtcAlphaAndNinePatchInsetsComeWithAsynchronousTextures) {
    copyEtcPair();
    ASSERT_TRUE(test::writeNinePatchPng(tmp / "panel.9.png"));
    cache->addImageAsync("tex.pkm", answerAs(1));
    // The suffix counts as it was when the request was made.
    TextureCache::setETC1AlphaFileSuffix("");
    cache->addImageAsync("panel.9.png", answerAs(2));

    ASSERT_TRUE(runFramesUntil([&] { return answers.size() >= 2; }));
    ASSERT_NE(answers[0].texture, nullptr);
    ASSERT_NE(answers[0].texture->getAlphaTexture(), nullptr);
    EXPECT_TRUE(answers[0].texture->hasPremultipliedAlpha());
    test::expectNinePatchInsets(answers[1].texture);
}

TEST_F(TextureCacheAsyncTest, AfterWaitForQuitNothingIsLeftUnanswered) {
    png("later.png", kGreenTexel);
    ASSERT_NO_FATAL_FAILURE(requestWithFirstHeld(cache, "first.png", "second.png"));
    {
        // The decode in progress finishes; the queued one is never started.
        DelayedRelease release(files);
        cache->waitForQuit();
    }
    cache->addImageAsync("later.png", answerAs(3));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].request, 3);
    EXPECT_EQ(answers[0].texture, nullptr);

    runFrames(3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].request, 1);
    EXPECT_NE(answers[1].texture, nullptr);
    EXPECT_EQ(answers[2].request, 2);
    EXPECT_EQ(answers[2].texture, nullptr);
}

TEST_F(TextureCacheAsyncTest, ACacheReleasedWhileItsImagesDecodeCallsNothingBack) {
    LogCapture log;
    auto* own = new TextureCache();
    ASSERT_NO_FATAL_FAILURE(requestWithFirstHeld(own, "slow.png", "queued.png"));
    {
        // No waitForQuit first: the release itself waits for the decode.
        DelayedRelease release(files);
        own->release();
    }
    EXPECT_TRUE(log.contains("2 image loads dropped"));
    // Its delivery is off the scheduler: frames never reach the freed cache.
    runFrames(5);
    EXPECT_TRUE(answers.empty());
}

TEST_F(TextureCacheAsyncTest, TheDirectorsRestartWhileAnImageDecodesCallsNothingBack) {
    png("slow.png", kRedTexel);
    files->hold("slow.png");
    cache->addImageAsync("slow.png", answerAs(1));
    ASSERT_TRUE(files->waitUntilHolding());
    // Kept alive past the reset, to see what state it is left in.
    TextureCache* old = cache;
    old->retain();

    director->restart();
    {
        DelayedRelease release(files);
        director->mainLoop();
    }
    // The reset destroyed the file utilities, the recording ones with them.
    files = nullptr;
    cache = director->getTextureCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(cache, old);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    runFrames(5);
    EXPECT_TRUE(answers.empty());

    // The old loading thread is gone: a request is answered at once.
    old->addImageAsync(tmp / "slow.png", answerAs(2));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].texture, nullptr);
    old->release();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(TextureCacheAsyncTest, TheNewCacheOfARestartLoadsAsynchronously) {
    director->restart();
    director->mainLoop();
    files = nullptr;
    cache = director->getTextureCache();
    ASSERT_NE(cache, nullptr);

    cache->addImageAsync(png("after.png", kGreenTexel), answerAs(1));
    ASSERT_TRUE(runFramesUntil([&] { return !answers.empty(); }));
    ASSERT_NE(answers[0].texture, nullptr);
    EXPECT_TRUE(sameColor(texturePixel(answers[0].texture, 1, 1), kGreenTexel));
}

}  // namespace
}  // namespace lark
