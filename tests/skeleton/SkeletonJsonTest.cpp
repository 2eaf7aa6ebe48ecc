// The JSON skeleton reader: keys and defaults, scale, colours, curves,
// draw orders and durations; every error, each followed by the name that
// failed, with nothing kept or leaked; documents that end early or nest
// without end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/BoneTimelines.h"
#include "lark/skeleton/DrawOrderTimeline.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/SkeletonJson.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/Timeline.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"
#include "tests/skeleton/support/SkeletonReading.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// Feeds short JSON documents to the skeleton reader and checks the resulting data field by field,
// or the exact error text. Most tests go through readJsonSkeleton, which returns data and error
// together; the last two drive an skSkeletonJson by hand, to see what survives from one read to
// the next and how files are read, and dispose what they get themselves. A recording loader stands
// behind the reads and can be told to leave out or refuse an attachment. It is declared ahead of
// the result, so it is destroyed after the data whose disposal it counts. The failing documents
// sit in one table that a parameterized test runs row by row.
TEST(SkeletonJson, OneBoneIsAWholeSkeleton) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readJsonSkeleton(loader.get(), R"({"bones": [{"name": "root"}]})");
    ASSERT_TRUE(read.data) << read.error;
    const skSkeletonData* data = read.data.get();
    EXPECT_EQ(data->bonesCount, 1);
    EXPECT_EQ(data->bones[0]->parent, nullptr);
    // Counts do not go below zero, so a sum of zero proves all four lists empty at once.
    EXPECT_EQ(data->slotsCount + data->skinsCount + data->animationsCount + data->eventsCount, 0);
    // The document has no "skeleton" object. Hash and version are required inside that object, but
    // leaving out the object itself is allowed and gives null strings and a zero size.
    EXPECT_EQ(data->hash, nullptr);
    EXPECT_EQ(data->version, nullptr);
    EXPECT_EQ(data->width, 0);
    EXPECT_EQ(data->height, 0);
}

// The largest double is about 1.8e308, so 1e309 and -1e400 cannot be held. They must saturate to
// infinity of the right sign instead of failing the read or ending up as some finite number.
TEST(SkeletonJson, NumbersPastDoubleRangeReadAsInfinity) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readJsonSkeleton(
        loader.get(), R"({"bones": [{"name": "root", "x": 1e309, "y": -1e400, "rotation": 12.5}]})");
    ASSERT_TRUE(read.data) << read.error;
    EXPECT_EQ(read.data->bones[0]->x, HUGE_VALF);
    EXPECT_EQ(read.data->bones[0]->y, -HUGE_VALF);
    // The rotation follows the two overflowing numbers in the same object, so its plain value
    // shows that the parser carried on correctly behind them.
    EXPECT_EQ(read.data->bones[0]->rotation, 12.5f);
}

// Both "ScaleX": 2 and "scalex": 3 match the key the reader looks for. The one that comes first in
// the document counts, so the result is 2 and the later 3 is ignored.
TEST(SkeletonJson, KeysMatchInAnyCaseTheFirstCounting) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readJsonSkeleton(
        loader.get(), R"({"BONES": [{"Name": "root", "ScaleX": 2, "scalex": 3, "SHEARY": 4}]})");
    ASSERT_TRUE(read.data) << read.error;
    EXPECT_EQ(read.data->bones[0]->scaleX, 2);
    EXPECT_EQ(read.data->bones[0]->shearY, 4);
}

// One colour string and the four channels it must give. The string is pasted unescaped into a JSON
// document, so it must not contain quotes or backslashes.
struct ColorCase {
    const char* text;
    // Red, green, blue, alpha. -1 is the value a channel gets when its digits cannot be read,
    // which keeps it apart from a real 0.
    float rgba[4];
};

TEST(SkeletonJson, ColoursArePairsOfHexDigits) {
    // The length must be exactly eight: three or nine digits spoil all four channels. With the
    // right length a bad pair spoils its own channel only, so "ffzz00ff" gives 1, -1, 0, 1. "ff
    // -10ff" splits into "ff", " -", "10" and "ff"; a blank and a sign are not digits, so green is
    // -1 while blue is still 16 / 255.
    const ColorCase cases[] = {
        {"ff000080", {1, 0, 0, 128 / 255.0f}},
        {"FFfF0a14", {1, 1, 10 / 255.0f, 20 / 255.0f}},
        {"f00", {-1, -1, -1, -1}},
        {"ff0000800", {-1, -1, -1, -1}},
        {"ffzz00ff", {1, -1, 0, 1}},
        {"ff -10ff", {1, -1, 16 / 255.0f, 1}},
    };
    for (const ColorCase& c : cases) {
        RecordingAttachmentLoader loader;
        const ReadResult read = readJsonSkeleton(
            loader.get(),
            std::string(
                R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": ")") +
                c.text + R"("}]})");
        // A malformed colour does not fail the read; it shows up only in the channel values.
        ASSERT_TRUE(read.data) << read.error;
        const skSlotData* slot = read.data->slots[0];
        // The streamed text names the case, since the four expectations share their lines across
        // the whole loop.
        EXPECT_FLOAT_EQ(slot->r, c.rgba[0]) << c.text;
        EXPECT_FLOAT_EQ(slot->g, c.rgba[1]) << c.text;
        EXPECT_FLOAT_EQ(slot->b, c.rgba[2]) << c.text;
        EXPECT_FLOAT_EQ(slot->a, c.rgba[3]) << c.text;
    }
}

// Holds values that scale beside values that must not. The "percent" constraint gives no
// positionMode and the "fixed" one no spacingMode, so the defaults are tested too: a position is a
// fraction unless marked fixed, while a spacing is a length unless marked percent.
constexpr const char* kScaled = R"({
  "bones": [{"name": "root", "length": 5, "x": 1, "scaleX": 3}],
  "slots": [{"name": "s", "bone": "root", "attachment": "r"}],
  "path": [{"name": "percent", "bones": ["root"], "target": "s", "position": 0.5, "spacing": 0.25,
            "spacingMode": "percent"},
           {"name": "fixed", "bones": ["root"], "target": "s", "positionMode": "fixed", "position": 7, "spacing": 3}],
  "skins": {"default": {"s": {"r": {}}}},
  "animations": {"a": {"bones": {"root": {"translate": [{"x": 10, "y": -1}], "scale": [{"x": 10, "y": 2}]}},
                       "paths": {"percent": {"position": [{"position": 0.5}]}, "fixed": {"spacing": [{"spacing": 4}]}}}}
})";

// With a scale of 2 the bone length 5 becomes 10, x 1 becomes 2, the fixed position 7 becomes 14
// and the spacing 3 becomes 6. The scale factor 3 and the percent values 0.5 and 0.25 are ratios
// and stay as written.
TEST(SkeletonJson, ScaleAppliesToLengthsAndPositionsOnly) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readJsonSkeleton(loader.get(), kScaled, 2);
    ASSERT_TRUE(read.data) << read.error;
    const skSkeletonData* data = read.data.get();
    EXPECT_EQ(data->bones[0]->length, 10);
    EXPECT_EQ(data->bones[0]->x, 2);
    EXPECT_EQ(data->bones[0]->scaleX, 3);
    EXPECT_EQ(data->pathConstraints[0]->position, 0.5f);
    EXPECT_EQ(data->pathConstraints[0]->spacing, 0.25f);
    EXPECT_EQ(data->pathConstraints[1]->position, 14);
    EXPECT_EQ(data->pathConstraints[1]->spacing, 6);
    // A region without a size is 32 x 32 skeleton units.
    const auto* region =
        reinterpret_cast<const skRegionAttachment*>(skSkin_getAttachment(data->defaultSkin, 0, "r"));
    // The fields of the region are read next, so a missing attachment has to end the test here.
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->width, 64);
    EXPECT_EQ(region->height, 64);

    const skAnimation* animation = data->animations[0];
    // The casts below check nothing themselves and rely on this count and order: the bone's
    // translate and scale first, then the position of "percent" and the spacing of "fixed", as
    // they stand in the document.
    ASSERT_EQ(animation->timelinesCount, 4);
    const auto* translate = reinterpret_cast<const skBoneTimeline*>(animation->timelines[0]);
    const auto* scale = reinterpret_cast<const skBoneTimeline*>(animation->timelines[1]);
    // A frame starts with its time, so the values begin at index 1: x 10 * 2 = 20 and y -1 * 2 =
    // -2.
    EXPECT_EQ(translate->frames[1], 20);
    EXPECT_EQ(translate->frames[2], -2);
    // The same numeric x of 10 as in the translate key, but here it is a factor and so stays 10.
    EXPECT_EQ(scale->frames[1], 10);
    EXPECT_EQ(scale->frames[2], 2);
    const auto* position = reinterpret_cast<const skBoneTimeline*>(animation->timelines[2]);
    const auto* spacing = reinterpret_cast<const skBoneTimeline*>(animation->timelines[3]);
    // The animated values follow the mode of the constraint they drive: 0.5 stays for "percent",
    // while the spacing 4 of "fixed" doubles to 8. Scaling the setup values alone would make the
    // constraint jump once an animation plays.
    EXPECT_EQ(position->frames[1], 0.5f);
    EXPECT_EQ(spacing->frames[1], 8);
}

// A curve describes the way from one key to the next, so five keys have four curves. Four numbers
// make a Bezier curve and "stepped" a step; an unknown word such as "smooth" and an array of three
// numbers fall back to linear without an error. The "stepped" on the fifth key has no next key to
// lead to, and the read must still succeed.
TEST(SkeletonJson, CurvesBezierSteppedOrLinearNoneOnTheLastFrame) {
    RecordingAttachmentLoader loader;
    const ReadResult read =
        readJsonSkeleton(loader.get(), R"({"bones": [{"name": "root"}], "animations": {"a": {"bones":
        {"root": {"rotate": [{"time": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "curve": "stepped"},
                             {"time": 2, "curve": "smooth"}, {"time": 3, "curve": [1, 2, 3]}, {"time": 4, "curve": "stepped"}]}}}}})");
    ASSERT_TRUE(read.data) << read.error;
    const auto* rotate = reinterpret_cast<const skCurveTimeline*>(read.data->animations[0]->timelines[0]);
    EXPECT_EQ(rotate->curves[0], kCurveBezier);
    // Each curve takes a block of kCurveBlockSize entries whose first one tells its kind, so the
    // kind for key n is at n * kCurveBlockSize.
    EXPECT_EQ(rotate->curves[kCurveBlockSize], kCurveStepped);
    EXPECT_EQ(rotate->curves[2 * kCurveBlockSize], kCurveLinear);
    EXPECT_EQ(rotate->curves[3 * kCurveBlockSize], kCurveLinear);
    EXPECT_EQ(read.data->animations[0]->duration, 4);
}

// The bone timeline ends at 0.5 and the event timeline at 1.25. The later one wins, so events
// count towards the length of an animation just as bone keys do.
TEST(SkeletonJson, DurationIsTheLatestKeyOfAnyTimeline) {
    RecordingAttachmentLoader loader;
    const ReadResult read =
        readJsonSkeleton(loader.get(), R"({"bones": [{"name": "root"}], "events": {"e": {}},
        "animations": {"a": {"bones": {"root": {"rotate": [{"time": 0.5}]}}, "events": [{"time": 1.25, "name": "e"}]}}})");
    ASSERT_TRUE(read.data) << read.error;
    EXPECT_EQ(read.data->animations[0]->duration, 1.25f);
}

// Slot a stands at place 0 and an offset of 2 sends it to place 2. The slots that were not
// mentioned, b and c, fill the free places 0 and 1 in their old order, which gives 1, 2, 0: each
// entry is the setup index of the slot drawn at that place.
TEST(SkeletonJson, DrawOrderOffsetMovesASlot) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readJsonSkeleton(loader.get(), R"({"bones": [{"name": "root"}],
        "slots": [{"name": "a", "bone": "root"}, {"name": "b", "bone": "root"}, {"name": "c", "bone": "root"}],
        "animations": {"x": {"drawOrder": [{"offsets": [{"slot": "a", "offset": 2}]}, {"time": 1}]}}})");
    ASSERT_TRUE(read.data) << read.error;
    const auto* timeline =
        reinterpret_cast<const skDrawOrderTimeline*>(read.data->animations[0]->timelines[0]);
    ASSERT_NE(timeline->drawOrders[0], nullptr);
    // The order array carries no length of its own; it has one entry per slot, here three.
    EXPECT_EQ(std::vector<int>(timeline->drawOrders[0], timeline->drawOrders[0] + 3),
              (std::vector<int>{1, 2, 0}));
    // Without offsets the frame holds no order: the setup order.
    EXPECT_EQ(timeline->drawOrders[1], nullptr);
}

// The region "missing" has a path that differs from its name, so that an error message shows which
// of the two it quotes.
constexpr const char* kTwoRegions = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
  "skins": {"default": {"s": {"kept": {}, "missing": {"path": "images/missing"}}}}})";

// A loader has two ways not to deliver. Leaving an attachment out lets the read succeed with a
// skin that lacks it; refusing it fails the whole read with the loader's message.
TEST(SkeletonJson, LoaderMayLeaveAttachmentsOutOrRefuseThem) {
    RecordingAttachmentLoader quiet;
    quiet.leaveOut("missing");
    const ReadResult read = readJsonSkeleton(quiet.get(), kTwoRegions);
    ASSERT_TRUE(read.data) << read.error;
    EXPECT_NE(skSkin_getAttachment(read.data->defaultSkin, 0, "kept"), nullptr);
    // An attachment left out looks the same to a caller as a name the skin does not have.
    EXPECT_EQ(skSkin_getAttachment(read.data->defaultSkin, 0, "missing"), nullptr);

    RecordingAttachmentLoader strict;
    strict.refuse("missing");
    const ReadResult refused = readJsonSkeleton(strict.get(), kTwoRegions);
    EXPECT_FALSE(refused.data);
    // The text names the path "images/missing", not the skin's key "missing".
    EXPECT_EQ(refused.error, "Region not found: images/missing");
    // "kept" stands before "missing" in the document, so it may already be configured when the
    // refusal comes. Equal counts show that the failed read disposed it again.
    EXPECT_EQ(strict.count("configure "), strict.count("dispose "));
}

// After the bone object the parser expects a comma or a closing bracket and finds "oops". The
// blank before it has been skipped, so the message quotes the document from the "o" to its end.
TEST(SkeletonJson, NotJsonGivesTheTextFromWhereParsingStopped) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readJsonSkeleton(loader.get(), R"({"bones": [{"name": "root"} oops]})");
    EXPECT_FALSE(read.data);
    EXPECT_EQ(read.error, "Invalid skeleton JSON: oops]}");
}

// The brackets are balanced, so the document is well-formed JSON and only its depth can make it
// invalid. Without a limit on depth, a parser that recurses once per bracket could use up the
// stack on 100000 of them.
TEST(SkeletonJson, DeepNestingFailsAsInvalid) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readJsonSkeleton(
        loader.get(), R"({"bones": )" + std::string(100000, '[') + std::string(100000, ']') + "}");
    EXPECT_FALSE(read.data);
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(read.error.rfind("Invalid skeleton JSON: [[[", 0), 0u);
    // The unread rest of the document is far longer than a message may be, so the quoted part has
    // to be cut.
    EXPECT_LE(read.error.size(), 255u);
}

// A document that must fail and the complete message it must fail with. A missing name leaves the
// message ending in a blank: LinkedNoDefault gives no skin for its linked mesh, the reader looks
// for the default skin, and the text ends as "Skin not found: ".
struct ErrorCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores; GoogleTest rejects other names.
    const char* name;
    const char* document;
    const char* error;
};

// Every document below fails with the text, then the name that failed.
const ErrorCase kErrors[] = {
    {"ParentLater",
     R"({"bones": [{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "root"}]})",
     "Parent bone not found: b"},
    {"SlotBone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "arm"}]})",
     "Slot bone not found: arm"},
    {"IkBone", R"({"bones": [{"name": "root"}], "ik": [{"name": "i", "bones": ["x"], "target": "root"}]})",
     "IK bone not found: x"},
    {"TransformBone",
     R"({"bones": [{"name": "root"}], "transform": [{"name": "t", "bones": ["x"], "target": "root"}]})",
     "Transform bone not found: x"},
    {"PathBone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                    "path": [{"name": "p", "bones": ["x"], "target": "s"}]})",
     "Path bone not found: x"},
    {"IkTarget",
     R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"}], "ik": [{"name": "i", "bones": ["a"], "target": "t"}]})",
     "Target bone not found: t"},
    {"TransformTarget",
     R"({"bones": [{"name": "root"}], "transform": [{"name": "t", "bones": ["root"], "target": "t"}]})",
     "Target bone not found: t"},
    {"PathTarget",
     R"({"bones": [{"name": "root"}], "path": [{"name": "p", "bones": ["root"], "target": "s"}]})",
     "Target slot not found: s"},
    {"AttachmentType", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                          "skins": {"default": {"s": {"a": {"type": "sprite"}}}}})",
     "Unknown attachment type: sprite"},
    {"LinkedSkin", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                      "skins": {"default": {"s": {"a": {"type": "linkedmesh", "parent": "m", "skin": "other"}}}}})",
     "Skin not found: other"},
    {"LinkedNoDefault", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                           "skins": {"named": {"s": {"a": {"type": "linkedmesh", "parent": "m"}}}}})",
     "Skin not found: "},
    {"LinkedParent", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                        "skins": {"default": {"s": {"a": {"type": "linkedmesh", "parent": "m"}}}}})",
     "Parent mesh not found: m"},
    {"LinkedParentNotAMesh", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                                "skins": {"default": {"s": {"m": {}, "a": {"type": "linkedmesh", "parent": "m"}}}}})",
     "Parent mesh not found: m"},
    {"LinkedToItself", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                          "skins": {"default": {"s": {"a": {"type": "linkedmesh", "parent": "a"}}}}})",
     "Parent mesh not resolved: a"},
    {"LinkedToUnresolved", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                              "skins": {"default": {"s": {"a": {"type": "linkedmesh", "parent": "b"},
                                                          "b": {"type": "linkedmesh", "parent": "a"}}}}})",
     "Parent mesh not resolved: b"},
    {"SkinSlot", R"({"bones": [{"name": "root"}], "skins": {"default": {"nowhere": {"a": {}}}}})",
     "Slot not found: nowhere"},
    {"AnimationSlot", R"({"bones": [{"name": "root"}], "animations": {"a": {"slots": {"s": {}}}}})",
     "Slot not found: s"},
    {"DrawOrderSlot", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                         "animations": {"a": {"drawOrder": [{"offsets": [{"slot": "t", "offset": 0}]}]}}})",
     "Slot not found: t"},
    {"SlotTimeline", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                        "animations": {"a": {"slots": {"s": {"bend": [{}]}}}}})",
     "Invalid timeline type for a slot: bend"},
    {"AnimationBone", R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"arm": {}}}}})",
     "Bone not found: arm"},
    {"BoneTimeline",
     R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"spin": [{}]}}}}})",
     "Invalid timeline type for a bone: spin"},
    {"PathTimeline", R"({"bones": [{"name": "root"}], "animations": {"a": {"paths": {"p": {}}}}})",
     "Path constraint not found: p"},
    {"IkTimeline", R"({"bones": [{"name": "root"}], "animations": {"a": {"ik": {"i": [{}]}}}})",
     "IK constraint not found: i"},
    {"TransformTimeline", R"({"bones": [{"name": "root"}], "animations": {"a": {"transform": {"t": [{}]}}}})",
     "Transform constraint not found: t"},
    {"DeformSkin", R"({"bones": [{"name": "root"}], "animations": {"a": {"deform": {"other": {}}}}})",
     "Skin not found: other"},
    {"DeformAttachment",
     R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}], "skins": {"default": {}},
                            "animations": {"a": {"deform": {"default": {"s": {"m": [{}]}}}}}})",
     "Attachment not found: m"},
    {"DeformRegion", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                        "skins": {"default": {"s": {"r": {}}}},
                        "animations": {"a": {"deform": {"default": {"s": {"r": [{}]}}}}}})",
     "Attachment cannot be deformed: r"},
    {"DeformOutside", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                         "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 1, "vertices": [0, 0]}}}},
                         "animations": {"a": {"deform": {"default": {"s": {"b": [{"offset": 1, "vertices": [1, 2]}]}}}}}})",
     "Deform keys do not fit the attachment: b"},
    {"Event", R"({"bones": [{"name": "root"}], "animations": {"a": {"events": [{"name": "boom"}]}}})",
     "Event not found: boom"},
    {"NoBones", R"({"slots": []})", "Required member missing: bones"},
    {"NoBoneName", R"({"bones": [{"x": 1}]})", "Required member missing: name"},
    {"NoSlotBone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s"}]})",
     "Required member missing: bone"},
    {"NoHash", R"({"skeleton": {"version": "3"}, "bones": []})", "Required member missing: hash"},
    {"NoVersion", R"({"skeleton": {"hash": "h"}, "bones": []})", "Required member missing: version"},
    {"NoIkBones", R"({"bones": [{"name": "root"}], "ik": [{"name": "i", "target": "root"}]})",
     "Required member missing: bones"},
    {"NoIkTarget",
     R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"}], "ik": [{"name": "i", "bones": ["a"]}]})",
     "Required member missing: target"},
    {"NoMeshVertices", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                          "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [], "triangles": []}}}}})",
     "Required member missing: vertices"},
    {"NoMeshUvs", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                     "skins": {"default": {"s": {"m": {"type": "mesh", "triangles": [], "vertices": []}}}}})",
     "Required member missing: uvs"},
    {"NoMeshTriangles", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                           "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [], "vertices": []}}}}})",
     "Required member missing: triangles"},
    {"NoPathLengths", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                         "skins": {"default": {"s": {"p": {"type": "path", "vertexCount": 3, "vertices": [0, 0, 0, 0, 0, 0]}}}}})",
     "Required member missing: lengths"},
    {"NoColorKey", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                      "animations": {"a": {"slots": {"s": {"color": [{"time": 0}]}}}}})",
     "Required member missing: color"},
    {"NoAttachmentKeyName", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                               "animations": {"a": {"slots": {"s": {"attachment": [{"time": 0}]}}}}})",
     "Required member missing: name"},
    {"TimelineWithoutFrames",
     R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate": []}}}}})",
     "Timeline without frames: rotate"},
    {"EventsWithoutFrames", R"({"bones": [{"name": "root"}], "animations": {"a": {"events": []}}})",
     "Timeline without frames: events"},
    {"IkFromTheRoot",
     R"({"bones": [{"name": "root"}], "ik": [{"name": "i", "bones": ["root"], "target": "root"}]})",
     "IK chain starts at the root bone: i"},
    {"WeightedBoneIndex", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                             "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 1,
                                                               "vertices": [1, 3, 0, 0, 1]}}}}})",
     "Vertex count mismatch: b"},
    {"WeightedTooFew", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                          "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 2,
                                                            "vertices": [1, 0, 0, 0, 1]}}}}})",
     "Vertex count mismatch: b"},
    {"HugeVertexCount", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                           "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 2147483647,
                                                             "vertices": [0]}}}}})",
     "Vertex count mismatch: b"},
    {"OddUvs", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                  "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1], "triangles": [], "vertices": [0, 0, 1]}}}}})",
     "Vertex count mismatch: m"},
    {"TriangleIndex", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                         "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 1], "triangles": [0, 1, 2],
                                                           "vertices": [0, 0, 1, 1]}}}}})",
     "Triangle index out of range: m"},
    {"HullLongerThanTheMesh", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                         "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 1], "triangles": [0, 1, 1],
                                                           "vertices": [0, 0, 1, 1], "hull": 6}}}}})",
     "Hull longer than the mesh: m"},
    {"PathLengths", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                       "skins": {"default": {"s": {"p": {"type": "path", "vertexCount": 6, "lengths": [1, 2, 3],
                                                         "vertices": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}}})",
     "Path lengths do not match the vertex count: p"},
    {"DrawOrderOutside",
     R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}, {"name": "t", "bone": "root"}],
                            "animations": {"a": {"drawOrder": [{"offsets": [{"slot": "t", "offset": 1}]}]}}})",
     "Invalid draw order offset: a"},
    {"DrawOrderBackwards",
     R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}, {"name": "t", "bone": "root"}],
         "animations": {"a": {"drawOrder": [{"offsets": [{"slot": "t", "offset": -1}, {"slot": "s", "offset": 1}]}]}}})",
     "Invalid draw order offset: a"},
    {"DrawOrderSamePlace",
     R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}, {"name": "t", "bone": "root"},
         {"name": "u", "bone": "root"}],
         "animations": {"a": {"drawOrder": [{"offsets": [{"slot": "s", "offset": 2}, {"slot": "u", "offset": 0}]}]}}})",
     "Invalid draw order offset: a"},
};

// Adds nothing to the base class; it gives the parameterized test a suite name and its parameter
// type.
class SkeletonJsonErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Runs once per row of kErrors. The draw order rows show what an offset may not do. In
// DrawOrderOutside slot t goes from place 1 to 2 when there are two places. In DrawOrderSamePlace
// s moves from 0 to 2, where u already stays with offset 0. In DrawOrderBackwards t is listed
// ahead of s, though offsets must come in the order of the slots.
TEST_P(SkeletonJsonErrorTest, FailsWithTheTextAndTheName) {
    RecordingAttachmentLoader loader;
    // Some rows turn on a single number. WeightedBoneIndex has one influence from bone 3 in a
    // skeleton whose only bone is 0. WeightedTooFew promises two vertices and holds the data of
    // one. HugeVertexCount promises 2147483647 vertices, a count that no longer fits an int once
    // doubled for x and y. TriangleIndex uses vertex 2 where two coordinate pairs allow only 0 and
    // 1.
    const ReadResult read = readJsonSkeleton(loader.get(), GetParam().document);
    EXPECT_FALSE(read.data);
    // The whole message is compared, so a right text with the wrong name fails as well.
    EXPECT_EQ(read.error, GetParam().error);
    // Every attachment the loader configured was disposed with the data.
    EXPECT_EQ(loader.count("configure "), loader.count("dispose "));
}

// A new row in kErrors becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Errors, SkeletonJsonErrorTest, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             // Names the test after its row instead of its index, so a failure
                             // reads as ParentLater and stays the same when rows are added in
                             // between.
                             return std::string(info.param.name);
                         });

// The text "Parent bone not found: " takes 23 characters, which leaves 255 - 23 = 232 of the 400
// in the name. The message is cut there instead of being dropped or running on.
TEST(SkeletonJson, MessagesStopAt255Characters) {
    RecordingAttachmentLoader loader;
    // Parentheses matter: with braces the two values would be taken as a list of characters.
    const std::string name(400, 'x');
    const ReadResult read =
        readJsonSkeleton(loader.get(), R"({"bones": [{"name": "root", "parent": ")" + name + R"("}]})");
    EXPECT_FALSE(read.data);
    EXPECT_EQ(read.error, "Parent bone not found: " + name.substr(0, 255 - 23));
}

// The outermost brace closes with the last character, so every shorter piece is incomplete, from
// the empty text to the one that lacks just that brace. The cuts fall inside keys, numbers,
// strings and arrays, and each must end in a failure with a message, not in a read past the end.
TEST(SkeletonJson, DocumentsCutShortAtEveryLengthFail) {
    const std::string document =
        R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 12.5}],
      "slots": [{"name": "s", "bone": "a", "attachment": "m"}],
      "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                                        "vertices": [0, 0, 10, 0, 10, 10]}}}},
      "animations": {"walk": {"bones": {"a": {"rotate": [{"time": 0, "angle": 10}, {"time": 1, "angle": 20}]}}}}})";
    for (size_t length = 0; length < document.size(); ++length) {
        RecordingAttachmentLoader loader;
        // The copy ends exactly at the cut, so nothing of the remaining document lies behind it.
        const ReadResult read = readJsonSkeleton(loader.get(), document.substr(0, length));
        EXPECT_FALSE(read.data) << length;
        EXPECT_FALSE(read.error.empty()) << length;
    }
    RecordingAttachmentLoader loader;
    // The full document must load. Without this check a mistake in the document itself would make
    // every cut fail and the loop would prove nothing.
    EXPECT_TRUE(readJsonSkeleton(loader.get(), document).data);
}

// One reader does three reads in a row: a failure, a success and a failure on a file. Each must
// start without the error or the pending linked meshes of the one before.
TEST(SkeletonJson, ReadsAreIndependent) {
    RecordingAttachmentLoader loader;
    skSkeletonJson* reader = skSkeletonJson_create(loader.get());
    const char* failing = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": {"default": {"s": {"a": {"type": "linkedmesh", "parent": "m"}}}}})";
    // The linked mesh is noted down while the skins are read and fails when its parent "m" is
    // looked up, so this read stops with a linked mesh still in hand.
    EXPECT_EQ(skSkeletonJson_readSkeletonData(reader, failing), nullptr);
    ASSERT_NE(reader->error, nullptr);
    skSkeletonData* data = skSkeletonJson_readSkeletonData(reader, R"({"bones": [{"name": "root"}]})");
    ASSERT_NE(data, nullptr);
    // A success has to clear the old error, or a caller looking at the field would take the good
    // read for a failed one.
    EXPECT_EQ(reader->error, nullptr);
    // A linked mesh kept from the failed read would refer to a skeleton that was thrown away.
    EXPECT_EQ(reader->linkedMeshCount, 0);
    // The data belongs to the caller and is disposed apart from the reader, which goes on to
    // another read.
    skSkeletonData_dispose(data);
    EXPECT_EQ(skSkeletonJson_readSkeletonDataFile(reader, "/nonexistent/skeleton.json"), nullptr);
    // The message is a field of the reader, so it has to be checked ahead of the reader's
    // disposal.
    EXPECT_STREQ(reader->error, "Unable to read skeleton file: /nonexistent/skeleton.json");
    skSkeletonJson_dispose(reader);
}

// The file holds just the JSON text, with no zero byte after the last brace. The reader must find
// the end from the file's size, where the string reads above can stop at a terminator.
TEST(SkeletonJson, ReadsAFileWithoutATerminator) {
    TempDir dir("skeleton-json");
    const std::string path = dir.write("s.json", R"({"bones": [{"name": "root", "length": 3}]})");
    RecordingAttachmentLoader loader;
    skSkeletonJson* reader = skSkeletonJson_create(loader.get());
    skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(reader, path.c_str());
    // The streamed error is evaluated only when the assertion fails, which is when the reader has
    // a message to show.
    ASSERT_NE(data, nullptr) << reader->error;
    EXPECT_EQ(data->bones[0]->length, 3);
    skSkeletonData_dispose(data);
    skSkeletonJson_dispose(reader);
}

}  // namespace
}  // namespace test
}  // namespace lark
