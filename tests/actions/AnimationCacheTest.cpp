// The animation cache over animation files written by plistlib
// (tests/fixtures/animations.py): both formats with the sheet they name,
// entries refused one by one, files refused whole, storing and replacing by
// name, sprites showing cached frames, and the director's purge and reset.
#include <gtest/gtest.h>

#include <string>

#include "lark/base/TeardownSteps.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/ActionManager.h"
#include "tests/actions/AnimationTestSupport.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Adds the shared animation cache and helpers for loading fixture files to the sprite fixture.
// load() returns the log lines, so a test can check both what was stored and why an entry was
// turned away.
class AnimationCacheTest : public test::AnimationGLTest {
protected:
    void SetUp() override {
        test::AnimationGLTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns from that function alone, so this
        // one has to stop by itself before it touches the cache.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        cache = AnimationCache::getInstance();
    }

    // Loads the fixture file, returning what was logged meanwhile.
    std::vector<std::string> load(const std::string& name) {
        // The capture covers just the load; lines logged later by the test do not end up in the
        // result.
        test::LogCapture log;
        cache->addAnimationsWithFile(test::fixturePath("animations/" + name));
        return log.lines();
    }

    static bool anyContains(const std::vector<std::string>& lines, const std::string& fragment) {
        for (const std::string& line : lines) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Tests compare these pointers directly, so an animation must hold the very frame object of
    // the sprite frame cache and not an equal copy.
    SpriteFrame* frameNamed(const std::string& name) {
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // Not owned. The pointer is stale once a test calls AnimationCache::destroyInstance().
    AnimationCache* cache = nullptr;
};

TEST_F(AnimationCacheTest, VersionOneFileLoadsItsSheetAndSkipsUnknownFrames) {
    const std::vector<std::string> logged = load("version1.plist");
    // Has to hold before the comparisons below: if the sheet were not loaded, two null pointers
    // could compare as equal.
    ASSERT_NE(frameNamed("walk0.png"), nullptr) << "the sheet beside the file was not loaded";

    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    // An unknown frame name costs the animation that frame and a log line, not the whole entry:
    // the three known frames remain.
    ASSERT_EQ(walk->getFrames().size(), 3u);
    const char* names[] = {"walk0.png", "walk1.png", "walk2.png"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(walk->getFrames().at(i)->getSpriteFrame(), frameNamed(names[i]));
        EXPECT_FLOAT_EQ(walk->getFrames().at(i)->getDelayUnits(), 1.0f);
        EXPECT_TRUE(walk->getFrames().at(i)->getUserInfo().empty());
    }
    // Each frame counts one unit in this format, so three frames at 0.1 s give 0.3 s.
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.3f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_TRUE(anyContains(logged, "animation walk: no sprite frame named missing.png"));

    Animation* mixed = cache->getAnimation("names-not-strings");
    ASSERT_NE(mixed, nullptr);
    // A single usable name is enough to keep the entry.
    ASSERT_EQ(mixed->getFrames().size(), 1u);
    EXPECT_EQ(mixed->getFrames().at(0)->getSpriteFrame(), frameNamed("walk3.png"));

    const char* refused[] = {"ghost",           "no-delay",       "no-frames",
                             "delay-is-a-list", "negative-delay", "not-a-dictionary"};
    // Entries are judged one by one: each of these is logged under its name and left out, while
    // the good ones in the same file are stored.
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache->getAnimation(name), nullptr);
        EXPECT_TRUE(anyContains(logged, std::string("animation ") + name + " refused"));
    }
    // The two entries are walk and names-not-strings.
    EXPECT_EQ(cache->size(), 2u);
}

TEST_F(AnimationCacheTest, VersionTwoFileKeepsUnitsLoopsRestoreAndNotifications) {
    const std::vector<std::string> logged = load("version2.plist");
    Animation* attack = cache->getAnimation("attack");
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->getFrames().size(), 3u);
    const float units[] = {1.0f, 1.0f, 2.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(attack->getFrames().at(i)->getSpriteFrame(),
                  frameNamed("walk" + std::to_string(i) + ".png"));
        EXPECT_FLOAT_EQ(attack->getFrames().at(i)->getDelayUnits(), units[i]);
    }
    EXPECT_FLOAT_EQ(attack->getDelayPerUnit(), 0.05f);
    // (1 + 1 + 2) units * 0.05 s. This is the length of one loop; the three loops count in
    // Animate's duration, not here.
    EXPECT_FLOAT_EQ(attack->getDuration(), 0.2f);
    EXPECT_EQ(attack->getLoops(), 3u);
    EXPECT_TRUE(attack->getRestoreOriginalFrame());
    const ValueMap& info = attack->getFrames().at(0)->getUserInfo();
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info.at("sound").asString(), "swing");
    // Values keep their types from the file: one entry is text, the other a number.
    EXPECT_EQ(info.at("strength").asInt(), 3);
    EXPECT_TRUE(attack->getFrames().at(1)->getUserInfo().empty());
    // A notification that is not a dictionary counts as none.
    EXPECT_TRUE(attack->getFrames().at(2)->getUserInfo().empty());

    ASSERT_NE(cache->getAnimation("once"), nullptr);
    EXPECT_EQ(cache->getAnimation("once")->getLoops(), 1u);
    EXPECT_FALSE(cache->getAnimation("once")->getRestoreOriginalFrame());
    ASSERT_NE(cache->getAnimation("never"), nullptr);
    // Zero loops is a valid count and is stored as it is; negative-loops is among the refused
    // entries below.
    EXPECT_EQ(cache->getAnimation("never")->getLoops(), 0u);
    Animation* partly = cache->getAnimation("partly-lost");
    ASSERT_NE(partly, nullptr);
    EXPECT_EQ(partly->getFrames().size(), 1u);
    // The lost frame takes its units with it, so the total counts just the frame that is left.
    EXPECT_FLOAT_EQ(partly->getTotalDelayUnits(), 2.0f);
    EXPECT_TRUE(anyContains(logged, "animation partly-lost: no sprite frame named nowhere.png"));

    const char* refused[] = {"lost",           "empty",
                             "no-frames",      "zero-units",
                             "negative-units", "nan-units",
                             "huge-units",     "negative-loops",
                             "too-many-loops", "delay-is-a-dictionary",
                             "infinite-delay", "restore-is-a-list"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache->getAnimation(name), nullptr);
        EXPECT_TRUE(anyContains(logged, std::string("animation ") + name + " refused"));
    }
    // The four are attack, once, never and partly-lost.
    EXPECT_EQ(cache->size(), 4u);
}

TEST_F(AnimationCacheTest, CachedAnimationPlaysWithItsTimingAndNotifications) {
    load("version2.plist");
    Animate* animate = Animate::create(cache->getAnimation("attack"));
    ASSERT_NE(animate, nullptr);
    // Three loops of 0.2 s.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);
    Sprite* sprite = makeSprite();
    // Created before the first update, which already announces frame 0 of the first loop.
    test::DisplayedFrameRecorder recorder;
    auto* manager = new ActionManager();
    manager->addAction(animate, sprite, false);
    manager->update(0.0f);
    manager->update(0.125f);  // elapsed 0.125: the third frame of the first loop
    EXPECT_EQ(sprite->getSpriteFrame(), frameNamed("walk2.png"));
    // 0.225 s is 0.025 s into the second loop, inside frame 0, which lasts 0.05 s. The step
    // crosses the end of the first loop, and frame 0 is announced again.
    manager->update(0.1f);  // 0.225: the second loop began
    EXPECT_EQ(sprite->getSpriteFrame(), frameNamed("walk0.png"));
    manager->update(0.2f);  // 0.425: the third loop began
    EXPECT_EQ(sprite->getSpriteFrame(), frameNamed("walk0.png"));
    // Elapsed reaches 1.425 s, well past 0.6 s. Finishing the last loop must not begin a fourth
    // one, so the count below stays at three announcements, for loops begun at 0, 0.2 and 0.4 s.
    manager->update(1.0f);  // done: the original frame is back
    EXPECT_EQ(sprite->getSpriteFrame(), original);
    // Frame 0 is announced once per loop, with the sprite as target.
    ASSERT_EQ(recorder.seen.size(), 3u);
    for (const test::DisplayedFrame& seen : recorder.seen) {
        EXPECT_EQ(seen.target, sprite);
        EXPECT_EQ(seen.userInfo.at("sound").asString(), "swing");
    }
    manager->release();
}

TEST_F(AnimationCacheTest, FilesRefusedWholeAddNothing) {
    struct Case {
        const char* file;
        const char* logged;  // null: nothing is written
    };
    // In four cases a part has the wrong form or value and the log says which. A file without
    // animations is no error: it adds nothing and logs nothing.
    const Case cases[] = {
        {"properties-not-a-dictionary.plist", "\"properties\" is not a dictionary"},
        {"no-format.plist", "has no \"format\" number"},
        {"format-3.plist", "format 3 is neither 1 nor 2"},
        {"animations-not-a-dictionary.plist", "\"animations\" is not a dictionary"},
        {"no-animations.plist", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> logged = load(c.file);
        // The cache is not cleared between cases, so zero here also confirms that the earlier
        // files added nothing.
        EXPECT_EQ(cache->size(), 0u);
        if (c.logged != nullptr) {
            EXPECT_TRUE(anyContains(logged, c.logged));
        } else {
            // front() on an empty list would be undefined, but the streamed message is evaluated
            // only when the check fails, and then there is at least one line.
            EXPECT_TRUE(logged.empty()) << logged.front();
        }
    }

    test::LogCapture log;
    cache->addAnimationsWithFile("");
    // Compares the whole line, newline included, where the other checks look for a fragment.
    EXPECT_EQ(log.last(), "addAnimationsWithFile error:file name is empty!\n");
    cache->addAnimationsWithFile("no-such-animations.plist");
    EXPECT_TRUE(
        log.contains("AnimationCache::addAnimationsWithFile error:no-such-animations.plist not exist!"));
    EXPECT_EQ(cache->size(), 0u);
}

TEST_F(AnimationCacheTest, WithoutPropertiesTheFormatIsOneAndLaterNamesReplace) {
    // Puts a "walk" entry into the cache and loads the sheet. The dictionary built below names no
    // sheet, so its frames have to be known already.
    load("version1.plist");
    // Used for its address alone. The cache may drop this animation when the name is replaced, so
    // it is not dereferenced afterwards.
    Animation* before = cache->getAnimation("walk");
    ValueMap walk{{"frames", Value(ValueVector{Value("walk3.png"), Value("walk2.png")})},
                  {"delay", Value(0.5f)}};
    ValueMap animations{{"walk", Value(walk)}};
    // There is no "properties" entry, so the dictionary is read as format 1: a list of frame names
    // and one delay.
    cache->addAnimationsWithDictionary(ValueMap{{"animations", Value(animations)}}, "in-memory.plist");
    Animation* after = cache->getAnimation("walk");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    ASSERT_EQ(after->getFrames().size(), 2u);
    EXPECT_EQ(after->getFrames().at(0)->getSpriteFrame(), frameNamed("walk3.png"));
    // Two frames of one unit at 0.5 s each.
    EXPECT_FLOAT_EQ(after->getDuration(), 1.0f);
}

TEST_F(AnimationCacheTest, NamesStoreReplaceAndRemove) {
    Animation* first = animationOf({1.0f}, 0.1f);
    Animation* second = animationOf({1.0f, 1.0f}, 0.1f);
    // Keeps the animation alive, and its count readable, after the cache lets go of it.
    first->retain();
    // Read after the test's own retain, so the checks below measure just what the cache adds and
    // gives back.
    const auto held = first->getReferenceCount();
    cache->addAnimation(first, "jump");
    EXPECT_EQ(cache->getAnimation("jump"), first);
    EXPECT_EQ(first->getReferenceCount(), held + 1);
    // Storing under a name in use releases the animation held there, which brings the first one
    // back to its earlier count.
    cache->addAnimation(second, "jump");
    EXPECT_EQ(cache->getAnimation("jump"), second);
    EXPECT_EQ(first->getReferenceCount(), held);
    first->release();

    test::LogCapture log;
    // A null animation is logged and refused, and does not clear the name: the second animation
    // stays.
    cache->addAnimation(nullptr, "jump");
    EXPECT_TRUE(log.contains("AnimationCache::addAnimation error"));
    EXPECT_EQ(cache->getAnimation("jump"), second);
    // An empty name removes nothing, so the single entry is still there.
    cache->removeAnimation("");
    EXPECT_EQ(cache->size(), 1u);
    cache->removeAnimation("jump");
    EXPECT_EQ(cache->getAnimation("jump"), nullptr);
}

TEST_F(AnimationCacheTest, SpritesShowCachedFramesByNameAndIndex) {
    load("version2.plist");
    Sprite* sprite = makeSprite();
    test::LogCapture log;
    sprite->setDisplayFrameWithAnimationName("attack", 1);
    EXPECT_EQ(sprite->getSpriteFrame(), frameNamed("walk1.png"));
    // Indices start at 0, so 3 is one past the last frame of an animation with three.
    sprite->setDisplayFrameWithAnimationName("attack", 3);
    EXPECT_TRUE(log.contains("animation attack has no frame 3 (it has 3)"));
    sprite->setDisplayFrameWithAnimationName("attack", -1);
    sprite->setDisplayFrameWithAnimationName("retreat", 0);
    EXPECT_TRUE(log.contains("no animation named retreat"));
    // None of the three failed calls changed the sprite: it still shows the frame set by the first
    // one.
    EXPECT_EQ(sprite->getSpriteFrame(), frameNamed("walk1.png"));

    // From here on the fixture's cache pointer must not be used. The sprite looks the cache up
    // again and finds no animation named attack, while the frame it already shows stays.
    AnimationCache::destroyInstance();
    sprite->setDisplayFrameWithAnimationName("attack", 0);
    EXPECT_TRUE(log.contains("no animation named attack"));
    EXPECT_EQ(sprite->getSpriteFrame(), frameNamed("walk1.png"));
}

// The director's purge and reset, on a director of the test's own.
using AnimationCacheDirectorTest = test::ActionFixture;

TEST_F(AnimationCacheDirectorTest, ResetDestroysTheCacheBeforeTheSpriteFrames) {
    // The caches are first fetched in either order, because the order of teardown must not depend
    // on which was created first.
    for (bool spriteFramesFirst : {true, false}) {
        SCOPED_TRACE(spriteFramesFirst);
        if (spriteFramesFirst) {
            SpriteFrameCache::getInstance();
        }
        AnimationCache* cache = AnimationCache::getInstance();
        SpriteFrameCache::getInstance();
        const std::vector<std::string> steps = Director::getInstance()->getCacheTeardownSteps().names();
        // Position of a step in the list. A name that is not there gives steps.size(), beyond
        // every real position, so the cache steps must be present to pass as earlier.
        const auto at = [&](const std::string& name) {
            return std::find(steps.begin(), steps.end(), name) - steps.begin();
        };
        EXPECT_LT(at(AnimationCache::kCacheStep), at(SpriteFrameCache::kCacheStep));
        EXPECT_LT(at(SpriteFrameCache::kCacheStep), at(Director::kProgramCacheStep));

        Animation* animation = Animation::create();
        animation->retain();
        // Drops the reference left by create(), so the animation has just the test's own until the
        // cache adds a second.
        drainPool();
        cache->addAnimation(animation, "idle");
        // A purge leaves the animations where they are.
        Director::getInstance()->purgeCachedData();
        EXPECT_EQ(AnimationCache::getInstance()->getAnimation("idle"), animation);

        test::shutDownDirector();
        // Back to one: the teardown destroyed the cache, which released its reference, and the
        // test's own is what remains.
        EXPECT_EQ(animation->getReferenceCount(), 1u);
        animation->release();
        // Asking for the instance after the teardown makes a new, empty cache.
        EXPECT_EQ(AnimationCache::getInstance()->getAnimation("idle"), nullptr);
        // The line above brought the cache back, so both caches and the director are taken down
        // again. Otherwise the next round would not begin with its own order of creation.
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        test::shutDownDirector();
    }
}

}  // namespace
}  // namespace lark
