// The binary skeleton reader on bytes laid out by hand: the encodings of
// numbers and texts, the file's shape (no parent index for the root, hull
// values, a curve after every frame but the last, negative draw-order
// offsets), every index a file gives checked, records the loader leaves
// out still read, and files cut short anywhere or promising 2^31 records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/BinaryInput.h"
#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/DrawOrderTimeline.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/EventTimeline.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonBinary.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/SlotTimelines.h"
#include "lark/skeleton/Timeline.h"
#include "tests/skeleton/support/BinaryBytes.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"
#include "tests/skeleton/support/SkeletonDataDump.h"
#include "tests/skeleton/support/SkeletonReading.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// Checks the binary skeleton reader on bytes written by hand, from single numbers to whole files.
// The first tests read values straight from an skBinaryInput, here with each varint's plain and
// zigzag reading side by side. Later tests mostly take a SmallFile, replace one section and pass
// its bytes() to readBinarySkeleton, which gives either data or an error text. Sections refer to
// earlier ones by index, so a replaced section must still provide the bones and slots that later
// ones name. The error table drives one parameterised test, which also watches memory requests and
// the disposal of attachments.
struct VarintCase {
    std::vector<unsigned char> bytes;
    int plain;
    int zigzag;
};

// Each byte carries seven bits, lowest group first, and its high bit says that another byte
// follows: 0x80 0x01 is 0 + (1 << 7) = 128. Zigzag then halves the number and uses the lowest bit
// as the sign, so 128 becomes 64 and 3 becomes -2. The five-byte case has all 32 bits set: -1 when
// plain, the smallest int in zigzag.
TEST(BinaryInput, VarintsAndZigZag) {
    const VarintCase cases[] = {
        {{0x00}, 0, 0},
        {{0x01}, 1, -1},
        {{0x02}, 2, 1},
        {{0x03}, 3, -2},
        {{0x7F}, 127, -64},
        {{0x80, 0x01}, 128, 64},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1, -2147483647 - 1},
    };
    for (const VarintCase& c : cases) {
        // 1 asks for the plain reading, 0 for zigzag; the bytes consumed are the same.
        for (int optimizePositive : {1, 0}) {
            skBinaryInput input;
            skBinaryInput_init(&input, c.bytes.data(), int(c.bytes.size()));
            EXPECT_EQ(skBinaryInput_readVarint(&input, optimizePositive),
                      optimizePositive ? c.plain : c.zigzag);
            // The whole encoding must be used up. A cursor left short would shift every later
            // field of a file.
            EXPECT_EQ(input.cursor, input.end);
            EXPECT_FALSE(input.overrun);
        }
    }
    // A varint cut short reads as far as it goes and marks the overrun.
    const unsigned char cut[] = {0x80, 0x80};
    skBinaryInput input;
    skBinaryInput_init(&input, cut, 2);
    // Both bytes announce a successor, but there is no third. The returned number is not checked,
    // only the mark.
    skBinaryInput_readVarint(&input, 1);
    EXPECT_TRUE(input.overrun);
}

// The stored count is one more than the length, which leaves 0 for "no text" and 1 for the empty
// text: 0x03 is followed by the two bytes of "ab".
TEST(BinaryInput, TextsAreLengthPlusOne) {
    const unsigned char bytes[] = {0x00, 0x01, 0x03, 'a', 'b', 0x05, 'x'};
    skBinaryInput input;
    skBinaryInput_init(&input, bytes, sizeof(bytes));
    EXPECT_EQ(skBinaryInput_readString(&input), nullptr);
    char* empty = skBinaryInput_readString(&input);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    char* ab = skBinaryInput_readString(&input);
    EXPECT_STREQ(ab, "ab");
    // The texts belong to the caller and come from the skeleton's allocator, so they are returned
    // through skMemory_free.
    skMemory_free(empty);
    skMemory_free(ab);
    // Four bytes promised, one there: nothing read past the end.
    EXPECT_EQ(skBinaryInput_readString(&input), nullptr);
    EXPECT_TRUE(input.overrun);
}

TEST(BinaryInput, FloatsAndColoursAreBigEndian) {
    // 0x3FC00000 is the float 1.5 with its highest byte first. The four colour bytes are red,
    // green, blue and alpha, each divided by 255: 0x33 is 51, and 51 / 255 = 0.2.
    const unsigned char bytes[] = {0x3F, 0xC0, 0x00, 0x00, 0xFF, 0x00, 0x33, 0x80};
    skBinaryInput input;
    skBinaryInput_init(&input, bytes, sizeof(bytes));
    EXPECT_EQ(skBinaryInput_readFloat(&input), 1.5f);
    float r = 0, g = 0, b = 0, a = 0;
    skBinaryInput_readColor(&input, &r, &g, &b, &a);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0.2f);
    EXPECT_EQ(a, 128 / 255.0f);
}

// A small file by sections, each replaceable: bones "root" and "b", slot
// "s" on "b", a default skin with the region "r" and the bounding box
// "box", the event "e" and the empty animation "a".
struct SmallFile {
    // Hash and version as absent texts, then width and height, then the flag for nonessential
    // fields. With the flag off, the other sections must leave those fields out.
    std::function<void(BinaryBytes&)> header = [](BinaryBytes& out) {
        out.string(nullptr).string(nullptr).floats({0, 0}).boolean(false);
    };
    std::function<void(BinaryBytes&)> bones = [](BinaryBytes& out) {
        // The count comes first, then the bones with every parent before its children. The last of
        // a bone's eight floats is its length.
        out.varint(2);
        // The root has no parent index.
        out.string("root").floats({0, 0, 0, 1, 1, 0, 0, 0}).boolean(true).boolean(true);
        // The 0 after the name is the parent's index, the one field the root's record does not
        // have.
        out.string("b").varint(0).floats({0, 5, 0, 1, 1, 0, 0, 10}).boolean(true).boolean(true);
    };
    std::function<void(BinaryBytes&)> slots = [](BinaryBytes& out) {
        // One slot "s" on bone 1, with four colour bytes and no setup attachment.
        out.varint(1).string("s").varint(1).bytes({255, 255, 255, 255}).string(nullptr).varint(0);
    };
    std::function<void(BinaryBytes&)> constraints = [](BinaryBytes& out) {
        // Three counts of zero: IK, transform and path constraints, in this order.
        out.varint(0).varint(0).varint(0);
    };
    std::function<void(BinaryBytes&)> defaultSkin = [](BinaryBytes& out) {
        // One slot entry, for slot 0, holding two attachments. The type byte after an attachment's
        // name and optional second name is 0 for the region here and 1 for the bounding box; the
        // tests below use 2 for meshes and 3 for linked meshes.
        out.varint(1).varint(0).varint(2);
        out.string("r")
            .string(nullptr)
            .byte(0)
            .string(nullptr)
            .floats({0, 0, 0, 1, 1, 20, 10})
            .bytes({255, 255, 255, 255});
        // A single vertex without weights, so one x, y pair. The DeformOutside case depends on the
        // box having just these two floats.
        out.string("box").string(nullptr).byte(1).varint(1).boolean(false).floats({1, 2});
    };
    // The number of skins besides the default one.
    std::function<void(BinaryBytes&)> skins = [](BinaryBytes& out) { out.varint(0); };
    std::function<void(BinaryBytes&)> events = [](BinaryBytes& out) {
        // Name, signed int, float and text. These are the event's defaults, which its keys may
        // override.
        out.varint(1).string("e").signedVarint(0).floats({0}).string(nullptr);
    };
    std::function<void(BinaryBytes&)> animation = [](BinaryBytes& out) { emptyAnimation(out); };

    // Slot, bone, IK, transform, path, deform, draw order and event parts,
    // all empty; `part` replaces the one at its position.
    static void emptyAnimation(BinaryBytes& out, int part = -1, const BinaryBytes& replacement = {}) {
        for (int i = 0; i < 8; ++i) {
            // The default part of -1 matches no position, so all eight counts stay 0.
            if (i == part) {
                out.append(replacement);
            } else {
                out.varint(0);
            }
        }
    }

    // The order of these calls is the file's layout. The animation's count and name are written
    // here, so the animation member supplies only the eight parts. The name "a" appears in the
    // error texts of the table below.
    std::vector<unsigned char> bytes() const {
        BinaryBytes out;
        header(out);
        bones(out);
        slots(out);
        constraints(out);
        defaultSkin(out);
        skins(out);
        events(out);
        out.varint(1).string("a");
        animation(out);
        return out.data();
    }
};

// The animation with one part replaced: 0 slots ... 7 events.
std::function<void(BinaryBytes&)> animationPart(int part, const BinaryBytes& replacement) {
    // Both values are captured by copy, so the replacement may be a temporary that is gone before
    // the file is written.
    return [part, replacement](BinaryBytes& out) { SmallFile::emptyAnimation(out, part, replacement); };
}

TEST(SkeletonBinary, SmallFileReads) {
    // Declared before the result, so the loader is destroyed after the data whose attachments came
    // from it.
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), SmallFile().bytes());
    ASSERT_TRUE(read.data) << read.error;
    const skSkeletonData* data = read.data.get();
    // One parent index in the file, for the second bone.
    ASSERT_EQ(data->bonesCount, 2);
    // Had the reader taken a parent index for the root too, the root's floats would start one byte
    // late and all that follows would be shifted.
    EXPECT_EQ(data->bones[0]->parent, nullptr);
    EXPECT_EQ(data->bones[1]->parent, data->bones[0]);
    EXPECT_EQ(data->bones[1]->length, 10);
    EXPECT_EQ(data->hash, nullptr);
    ASSERT_NE(data->defaultSkin, nullptr);
    EXPECT_NE(skSkin_getAttachment(data->defaultSkin, 0, "box"), nullptr);
    ASSERT_EQ(data->animationsCount, 1);
    // Eight empty parts make a valid animation without timelines.
    EXPECT_EQ(data->animations[0]->timelinesCount, 0);
}

TEST(SkeletonBinary, EmptyHeaderTextsStayUnset) {
    SmallFile file;
    // 0x01 is the empty text, unlike the 0x00 for "no text" in the default header. The data treats
    // both alike and leaves hash and version null.
    file.header = [](BinaryBytes& out) { out.bytes({0x01, 0x01}).floats({3, 4}).boolean(false); };
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    ASSERT_TRUE(read.data) << read.error;
    EXPECT_EQ(read.data->hash, nullptr);
    EXPECT_EQ(read.data->version, nullptr);
    EXPECT_EQ(read.data->width, 3);
}

TEST(SkeletonBinary, MeshHullCountsVerticesTwice) {
    SmallFile file;
    file.defaultSkin = [](BinaryBytes& out) {
        out.varint(1).varint(0).varint(1).string("m").string(nullptr).byte(2).string(nullptr).bytes(
            {255, 255, 255, 255});
        // Four vertices, hence eight texture coordinates, then three triangle indices. After the
        // weight flag come eight position floats and the hull, given as 4 vertices.
        out.varint(4).floats({0, 0, 1, 0, 1, 1, 0, 1}).varint(3).shorts({0, 1, 2});
        out.boolean(false).floats({0, 0, 10, 0, 10, 10, 0, 10}).varint(4);
    };
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    ASSERT_TRUE(read.data) << read.error;
    const auto* mesh =
        reinterpret_cast<const skMeshAttachment*>(skSkin_getAttachment(read.data->defaultSkin, 0, "m"));
    ASSERT_NE(mesh, nullptr);
    // Two floats for each of the 4 hull vertices.
    EXPECT_EQ(mesh->hullLength, 8);
    EXPECT_EQ(mesh->trianglesCount, 3);
    // Without nonessential fields there is no size.
    EXPECT_EQ(mesh->width, 0);
    EXPECT_EQ(mesh->height, 0);
}

TEST(SkeletonBinary, ThreeColourFramesTakeTwoCurves) {
    BinaryBytes slots;
    // One slot, slot 0, with one timeline of type 1 (colour) and three frames.
    slots.varint(1).varint(0).varint(1).byte(1).varint(3);
    // A frame is its time, its colour and then the curve to the next frame; 1 is a stepped curve
    // and has no further data.
    slots.floats({0}).bytes({255, 0, 0, 255}).byte(1);
    // Curve 2 is a Bezier curve, followed by the four floats of its two control points.
    slots.floats({1}).bytes({0, 255, 0, 255}).byte(2).floats({0.25f, 0, 0.75f, 1});
    // Nothing leads on from the last frame, so it has no curve byte. A reader expecting one here
    // would take the next part's count for it.
    slots.floats({2}).bytes({0, 0, 255, 255});
    SmallFile file;
    file.animation = animationPart(0, slots);
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    ASSERT_TRUE(read.data) << read.error;
    const skAnimation* animation = read.data->animations[0];
    ASSERT_EQ(animation->timelinesCount, 1);
    const auto* color = reinterpret_cast<const skColorTimeline*>(animation->timelines[0]);
    EXPECT_EQ(color->super.curves[0], kCurveStepped);
    // Each frame that has a curve owns a block of kCurveBlockSize floats, whose first entry is the
    // kind; the second frame's block starts at that offset.
    EXPECT_EQ(color->super.curves[kCurveBlockSize], kCurveBezier);
    // The duration is the time of the last frame.
    EXPECT_EQ(animation->duration, 2);
}

TEST(SkeletonBinary, NegativeDrawOrderOffsetTakesFiveBytes) {
    SmallFile file;
    file.slots = [](BinaryBytes& out) {
        // Two slots are needed, as a single slot has no other place to move to.
        out.varint(2);
        out.string("s").varint(1).bytes({255, 255, 255, 255}).string(nullptr).varint(0);
        out.string("t").varint(1).bytes({255, 255, 255, 255}).string(nullptr).varint(0);
    };
    BinaryBytes drawOrder;
    // One frame at 0.5 with one moved slot: slot 1 by -1. Offsets are plain varints, not zigzag,
    // so -1 takes all 32 bits and therefore five bytes.
    drawOrder.varint(1).floats({0.5f}).varint(1).varint(1).bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    file.animation = animationPart(6, drawOrder);
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    ASSERT_TRUE(read.data) << read.error;
    const auto* timeline =
        reinterpret_cast<const skDrawOrderTimeline*>(read.data->animations[0]->timelines[0]);
    // Slot 1 moves from place 1 to place 0, and slot 0 fills the place left over.
    EXPECT_EQ(std::vector<int>(timeline->drawOrders[0], timeline->drawOrders[0] + 2),
              (std::vector<int>{1, 0}));
}

TEST(SkeletonBinary, EventKeysWithoutTextTakeTheDefinitions) {
    SmallFile file;
    file.events = [](BinaryBytes& out) {
        out.varint(2).string("worded").signedVarint(-3).floats({1.5f}).string("hello");
        out.string("plain").signedVarint(4).floats({0}).string(nullptr);
    };
    BinaryBytes events;
    events.varint(3);
    // A key is its time, event index, int, float and a flag. A text follows only when the flag is
    // true, as in the second key.
    events.floats({0}).varint(0).signedVarint(-3).floats({1.5f}).boolean(false);
    events.floats({0.5f}).varint(0).signedVarint(7).floats({2}).boolean(true).string("own");
    events.floats({1}).varint(1).signedVarint(4).floats({0}).boolean(false);
    file.animation = animationPart(7, events);
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    ASSERT_TRUE(read.data) << read.error;
    EXPECT_EQ(read.data->events[0]->intValue, -3);
    const auto* timeline = reinterpret_cast<const skEventTimeline*>(read.data->animations[0]->timelines[0]);
    EXPECT_STREQ(timeline->events[0]->stringValue, "hello");
    // The same text but another pointer: the key has a copy of its own, so key and definition can
    // each free theirs.
    EXPECT_NE(timeline->events[0]->stringValue, read.data->events[0]->stringValue);
    EXPECT_STREQ(timeline->events[1]->stringValue, "own");
    EXPECT_EQ(timeline->events[1]->intValue, 7);
    // Neither the key nor the definition "plain" has a text, so there is nothing to copy.
    EXPECT_EQ(timeline->events[2]->stringValue, nullptr);
}

// change edits a SmallFile that would otherwise read well, so error can be traced to that one
// edit. error is the complete text, including the name of the offending record.
struct BinaryErrorCase {
    const char* name;
    std::function<void(SmallFile&)> change;
    const char* error;
};

// Runs a writer on an empty buffer, which lets the table state animation parts as lambdas.
BinaryBytes bytesOf(const std::function<void(BinaryBytes&)>& write) {
    BinaryBytes out;
    write(out);
    return out;
}

// The lambdas at the top put a replacement into its section. Reading stops at the first bad value,
// so many cases end their record right there and leave out the fields that would follow. Where a
// check comes late in a record, the fields before it have to be complete and valid.
std::vector<BinaryErrorCase> binaryErrors() {
    auto animation = [](int part, std::function<void(BinaryBytes&)> write) {
        return [part, write](SmallFile& f) { f.animation = animationPart(part, bytesOf(write)); };
    };
    auto bones = [](std::function<void(BinaryBytes&)> second) {
        return [second](SmallFile& f) {
            f.bones = [second](BinaryBytes& out) {
                // Keeps a valid root, so that only the second bone can be at fault.
                out.varint(2).string("root").floats({0, 0, 0, 1, 1, 0, 0, 0}).boolean(true).boolean(true);
                second(out);
            };
        };
    };
    auto constraints = [](std::function<void(BinaryBytes&)> write) {
        return [write](SmallFile& f) { f.constraints = write; };
    };
    auto skin = [](std::function<void(BinaryBytes&)> write) {
        return [write](SmallFile& f) { f.defaultSkin = write; };
    };
    return {
        {"ParentNotBefore", bones([](BinaryBytes& out) {
             // "b" is bone 1 and names itself as its parent. A parent's index must be lower than
             // the bone's own, which also rules out cycles.
             out.string("b").varint(1).floats({0, 0, 0, 1, 1, 0, 0, 0}).boolean(true).boolean(true);
         }),
         "Invalid parent bone index: b"},
        {"SlotBone",
         [](SmallFile& f) {
             f.slots = [](BinaryBytes& out) {
                 // The file has bones 0 and 1, so 2 is the first index outside.
                 out.varint(1).string("s").varint(2).bytes({255, 255, 255, 255}).string(nullptr).varint(0);
             };
         },
         "Invalid slot bone index: s"},
        {"IkBone", constraints([](BinaryBytes& out) { out.varint(1).string("i").varint(1).varint(5); }),
         "Invalid IK bone index: i"},
        {"IkTarget",
         constraints([](BinaryBytes& out) { out.varint(1).string("i").varint(1).varint(1).varint(2); }),
         "Invalid IK target index: i"},
        {"IkFromTheRoot",
         constraints([](BinaryBytes& out) { out.varint(1).string("i").varint(1).varint(0).varint(1); }),
         "IK chain starts at the root bone: i"},
        {"TransformBone",
         constraints([](BinaryBytes& out) { out.varint(0).varint(1).string("t").varint(1).varint(2); }),
         "Invalid transform bone index: t"},
        {"TransformTarget", constraints([](BinaryBytes& out) {
             // Bone 1 is valid as the constrained bone; only the target, 9, is out of range.
             out.varint(0).varint(1).string("t").varint(1).varint(1).varint(9);
         }),
         "Invalid transform target index: t"},
        {"PathBone", constraints([](BinaryBytes& out) {
             out.varint(0).varint(0).varint(1).string("p").varint(1).varint(3);
         }),
         "Invalid path bone index: p"},
        {"PathTarget", constraints([](BinaryBytes& out) {
             // A path constraint's target is a slot, not a bone. 1 would do as a bone index, but
             // the file has only slot 0.
             out.varint(0).varint(0).varint(1).string("p").varint(1).varint(1).varint(1);
         }),
         "Invalid path target index: p"},
        {"SkinSlot", skin([](BinaryBytes& out) { out.varint(1).varint(1).varint(0); }),
         "Invalid skin slot index: default"},
        {"AttachmentType", skin([](BinaryBytes& out) {
             out.varint(1).varint(0).varint(1).string("x").string(nullptr).byte(5);
         }),
         "Unknown attachment type: 5"},
        {"WeightedBone", skin([](BinaryBytes& out) {
             // The last flag marks the vertices as weighted, so bone indices follow in place of
             // plain coordinates.
             out.varint(1).varint(0).varint(1).string("box").string(nullptr).byte(1).varint(1).boolean(true);
             // The single vertex has one influence: bone 2, then x, y and the weight.
             out.varint(1).varint(2).floats({0, 0, 1});
         }),
         "Invalid vertex bone index: box"},
        {"TriangleIndex", skin([](BinaryBytes& out) {
             out.varint(1).varint(0).varint(1).string("m").string(nullptr).byte(2).string(nullptr).bytes(
                 {255, 255, 255, 255});
             // Two vertices allow indices 0 and 1, so the 2 in the triangle is the first one
             // outside.
             out.varint(2)
                 .floats({0, 0, 1, 1})
                 .varint(3)
                 .shorts({0, 1, 2})
                 .boolean(false)
                 .floats({0, 0, 1, 1})
                 .varint(0);
         }),
         "Triangle index out of range: m"},
        {"HullLongerThanTheMesh", skin([](BinaryBytes& out) {
             out.varint(1).varint(0).varint(1).string("m").string(nullptr).byte(2).string(nullptr).bytes(
                 {255, 255, 255, 255});
             // The hull is doubled on reading, and twice this number does not fit a 32-bit int.
             // The comparison with the two vertices must therefore not rest on a wrapped product.
             out.varint(2)
                 .floats({0, 0, 1, 1})
                 .varint(0)
                 .boolean(false)
                 .floats({0, 0, 1, 1})
                 .varint(0x7FE6B39B);
         }),
         "Hull longer than the mesh: m"},
        {"LinkedSkin", skin([](BinaryBytes& out) {
             out.varint(1).varint(0).varint(1).string("l").string(nullptr).byte(3).string(nullptr).bytes(
                 {255, 255, 255, 255});
             // A linked mesh names the skin and the mesh it takes its shape from; here no skin is
             // called "other".
             out.string("other").string("m").boolean(true);
         }),
         "Skin not found: other"},
        {"LinkedParent", skin([](BinaryBytes& out) {
             out.varint(1).varint(0).varint(1).string("l").string(nullptr).byte(3).string(nullptr).bytes(
                 {255, 255, 255, 255});
             // Without a skin name the skin lookup cannot fail, so the error is about the parent
             // mesh "m".
             out.string(nullptr).string("m").boolean(true);
         }),
         "Parent mesh not found: m"},
        {"SlotTimelineSlot", animation(0, [](BinaryBytes& out) { out.varint(1).varint(1); }),
         "Invalid timeline slot index: a"},
        {"SlotTimelineType",
         animation(0, [](BinaryBytes& out) { out.varint(1).varint(0).varint(1).byte(2); }),
         "Invalid timeline type for a slot: s"},
        {"BoneTimelineBone", animation(1, [](BinaryBytes& out) { out.varint(1).varint(2); }),
         "Invalid timeline bone index: a"},
        {"BoneTimelineType",
         animation(1, [](BinaryBytes& out) { out.varint(1).varint(1).varint(1).byte(4); }),
         "Invalid timeline type for a bone: b"},
        {"TimelineWithoutFrames",
         animation(1, [](BinaryBytes& out) { out.varint(1).varint(1).varint(1).byte(0).varint(0); }),
         "Timeline without frames: b"},
        {"UnknownCurve",
         animation(
             1,
             [](BinaryBytes& out) {
                 // Two frames, so a curve byte follows the first. 1 and 2 are the stepped and
                 // Bezier curves used above; 3 is no known curve.
                 out.varint(1).varint(1).varint(1).byte(0).varint(2).floats({0, 10}).byte(3).floats({1, 20});
             }),
         "Unknown curve type: a"},
        {"IkTimeline", animation(2, [](BinaryBytes& out) { out.varint(1).varint(0); }),
         "Invalid IK constraint index: a"},
        {"TransformTimeline", animation(2, [](BinaryBytes& out) { out.varint(0).varint(1).varint(0); }),
         "Invalid transform constraint index: a"},
        {"PathTimeline", animation(4, [](BinaryBytes& out) { out.varint(1).varint(0); }),
         "Invalid path constraint index: a"},
        {"PathTimelineType",
         [](SmallFile& f) {
             f.constraints = [](BinaryBytes& out) {
                 // A complete path constraint is needed first, or the animation would already fail
                 // on the constraint's index.
                 out.varint(0).varint(0).varint(1).string("p").varint(1).varint(1).varint(0);
                 out.varint(0).varint(0).varint(0).floats({0, 0, 0, 1, 1});
             };
             f.animation =
                 animationPart(4, bytesOf([](BinaryBytes& out) {
                                   // Constraint 0 exists, but its timeline has type 3. The error
                                   // therefore names the constraint "p" and not the animation.
                                   out.varint(1).varint(0).varint(1).byte(3).varint(1).floats({0, 1});
                               }));
         },
         "Invalid timeline type for a path constraint: p"},
        {"DeformSkin", animation(5, [](BinaryBytes& out) { out.varint(1).varint(1); }),
         "Invalid deform skin index: a"},
        {"DeformSlot", animation(5, [](BinaryBytes& out) { out.varint(1).varint(0).varint(1).varint(1); }),
         "Invalid deform slot index: a"},
        {"DeformAttachment",
         animation(
             5,
             [](BinaryBytes& out) { out.varint(1).varint(0).varint(1).varint(0).varint(1).string("ghost"); }),
         "Attachment not found: ghost"},
        {"DeformRegion",
         animation(
             5, [](BinaryBytes& out) { out.varint(1).varint(0).varint(1).varint(0).varint(1).string("r"); }),
         "Attachment cannot be deformed: r"},
        {"DeformOutside",
         animation(5,
                   [](BinaryBytes& out) {
                       // One skin, the default at 0; one slot, 0; one attachment, "box", with one
                       // key at time 0.
                       out.varint(1).varint(0).varint(1).varint(0).varint(1).string("box").varint(1).floats(
                           {0});
                       // Two values starting at float 1 would end at 3, while the box has only two
                       // floats.
                       out.varint(2).varint(1).floats({1, 1});
                   }),
         "Deform keys do not fit the attachment: box"},
        {"DrawOrderSlot",
         animation(6, [](BinaryBytes& out) { out.varint(1).floats({0}).varint(1).varint(1).varint(0); }),
         "Invalid draw order offset: a"},
        {"DrawOrderOffset",
         animation(6, [](BinaryBytes& out) { out.varint(1).floats({0}).varint(1).varint(0).varint(1); }),
         "Invalid draw order offset: a"},
        {"DrawOrderTooMany",
         animation(6,
                   [](BinaryBytes& out) {
                       // Two moved slots in a file with one slot. Both entries are valid by
                       // themselves; it is their count that is refused.
                       out.varint(1).floats({0}).varint(2).varint(0).varint(0).varint(0).varint(0);
                   }),
         "Invalid draw order offset: a"},
        {"EventIndex",
         animation(7,
                   [](BinaryBytes& out) {
                       // The only event has index 0, so index 1 is outside.
                       out.varint(1).floats({0}).varint(1).signedVarint(0).floats({0}).boolean(false);
                   }),
         "Invalid event index: a"},
        {"BoneCount2Pow31", [](SmallFile& f) { f.bones = [](BinaryBytes& out) { out.varint(0x80000000u); }; },
         "Unexpected end of skeleton data: bones"},
        {"BoneCountMaxInt", [](SmallFile& f) { f.bones = [](BinaryBytes& out) { out.varint(0x7FFFFFFFu); }; },
         "Unexpected end of skeleton data: bones"},
        {"SkinCount", [](SmallFile& f) { f.skins = [](BinaryBytes& out) { out.varint(0x7FFFFFFFu); }; },
         "Unexpected end of skeleton data: skins"},
        {"FrameCount",
         animation(1,
                   [](BinaryBytes& out) { out.varint(1).varint(1).varint(1).byte(0).varint(0x7FFFFFFFu); }),
         "Unexpected end of skeleton data: animations"},
        {"VertexCount", skin([](BinaryBytes& out) {
             // A box with this many vertices would need twice as many floats, a count beyond int's
             // range, and the file ends soon after.
             out.varint(1)
                 .varint(0)
                 .varint(1)
                 .string("box")
                 .string(nullptr)
                 .byte(1)
                 .varint(0x7FFFFFFFu)
                 .boolean(false);
         }),
         "Unexpected end of skeleton data: skins"},
    };
}

// The largest single block a read asks for.
size_t g_largestBlock = 0;
// Stands in for the skeleton allocator's malloc: it notes the size and still allocates, so the
// read runs as usual. The noted size only grows, so a test has to reset it first.
void* recordingMalloc(size_t size, const char*, int) {
    g_largestBlock = std::max(g_largestBlock, size);
    return std::malloc(size);
}

class SkeletonBinaryErrorTest : public ::testing::TestWithParam<BinaryErrorCase> {};

TEST_P(SkeletonBinaryErrorTest, FailsWithTheTextAndTheName) {
    SmallFile file;
    GetParam().change(file);
    RecordingAttachmentLoader loader;
    // Static state shared by all the cases, so it is cleared before each read.
    g_largestBlock = 0;
    skMemory_setDebugMalloc(recordingMalloc);
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    // Put back before the first check, so a failing expectation cannot leave the recorder in place
    // for later tests.
    skMemory_setDebugMalloc(nullptr);
    EXPECT_FALSE(read.data);
    EXPECT_EQ(read.error, GetParam().error);
    // Attachments made before the bad value was reached must be disposed again, one disposal for
    // each one configured.
    EXPECT_EQ(loader.count("configure "), loader.count("dispose "));
    // Counts are checked against the bytes left before anything is made.
    EXPECT_LT(g_largestBlock, 4096u);
}

INSTANTIATE_TEST_SUITE_P(Errors, SkeletonBinaryErrorTest, ::testing::ValuesIn(binaryErrors()),
                         [](const ::testing::TestParamInfo<BinaryErrorCase>& info) {
                             // The names become part of the test names, so they must be unique and
                             // made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(SkeletonBinary, FilesCutShortAtEveryLengthFail) {
    for (const char* name : {"skeleton/full-ne.skel", "skeleton/full.skel"}) {
        const Bytes whole = readFixture(name);
        ASSERT_FALSE(whole.empty()) << name;
        // Runs from the empty file to one byte short of the whole. Each cut lands somewhere else,
        // in a count, a text or a float, and none may be taken for a complete file.
        for (size_t length = 0; length < whole.size(); ++length) {
            RecordingAttachmentLoader loader;
            const ReadResult read =
                readBinarySkeleton(loader.get(), Bytes(whole.begin(), whole.begin() + length));
            // Assertions, not expectations: the first bad length ends the test and is named in the
            // message, instead of a failure for each of the many lengths.
            ASSERT_FALSE(read.data) << name << " " << length;
            // A null result without a text would leave the caller with nothing to report.
            ASSERT_FALSE(read.error.empty()) << name << " " << length;
            ASSERT_EQ(loader.count("configure "), loader.count("dispose ")) << name << " " << length;
        }
    }
}

// The loader may leave records out; the binary reader still reads them,
// so both readers agree on what is left.
TEST(SkeletonBinary, RecordsTheLoaderLeavesOutAreStillRead) {
    // Reads the same skeleton from its JSON and its binary file through one loader that refuses
    // the given names. A failed read gives an empty dump and leaves its reason in the error text.
    auto readBoth = [](const std::vector<std::string>& leftOut, std::string* jsonDump,
                       std::string* binaryDump, std::string* jsonError, std::string* binaryError) {
        RecordingAttachmentLoader loader;
        // The loader has to know the names before either read begins.
        for (const std::string& name : leftOut) loader.leaveOut(name);
        ReadResult json = readJsonSkeleton(loader.get(), readText(fixturePath("skeleton/full.json")));
        ReadResult binary = readBinarySkeleton(loader.get(), readFixture("skeleton/full-ne.skel"));
        *jsonDump = json.data ? dumpSkeletonData(json.data.get()) : "";
        *binaryDump = binary.data ? dumpSkeletonData(binary.data.get()) : "";
        *jsonError = json.error;
        *binaryError = binary.error;
    };
    std::string jsonDump, binaryDump, jsonError, binaryError;
    readBoth({"torso-image", "head-alt", "box-weighted", "loop", "sheet-copy"}, &jsonDump, &binaryDump,
             &jsonError, &binaryError);
    // Two failed reads would give two empty and therefore equal dumps, so success is established
    // before the comparison.
    ASSERT_FALSE(jsonDump.empty()) << jsonError;
    // Equality also shows that the binary reader went past the bytes of the records left out;
    // stopping short of their end would garble what follows.
    EXPECT_EQ(jsonDump, binaryDump);
    // Confirms that the loader did leave the record out, so the equal dumps mean something.
    EXPECT_EQ(jsonDump.find("box-weighted"), std::string::npos);
    // A weighted mesh left out: the deform keys then name a missing
    // attachment, found by both readers after reading past the mesh.
    readBoth({"arm"}, &jsonDump, &binaryDump, &jsonError, &binaryError);
    // Both readers give the same words, so callers see no difference between the formats.
    EXPECT_EQ(jsonError, "Attachment not found: arm");
    EXPECT_EQ(binaryError, "Attachment not found: arm");
}

TEST(SkeletonBinary, DeformKeysRepeatingTheSetupAreBounded) {
    // 80 KB: a mesh of 4096 vertices and 2100 keys that each repeat its
    // setup vertices, which would take 2100 x 8192 floats.
    constexpr int kVertices = 4096;
    // A key takes six bytes in the file (time, an empty change count and a curve byte) but 8192
    // floats in memory. All of them together would need about 17.2 million floats, some 69 MB,
    // from 12.6 KB of keys.
    constexpr int kKeys = 2100;
    SmallFile file;
    file.defaultSkin = [](BinaryBytes& out) {
        out.varint(1).varint(0).varint(1).string("m").string(nullptr).byte(2).string(nullptr).bytes(
            {255, 255, 255, 255});
        // The coordinates make up the 64 KB that the file really carries. No triangles and no hull
        // are needed for the deform keys.
        out.varint(kVertices);
        for (int i = 0; i < kVertices * 2; ++i) out.floats({0});
        out.varint(0).boolean(false);
        for (int i = 0; i < kVertices * 2; ++i) out.floats({1});
        out.varint(0);
    };
    BinaryBytes deform;
    deform.varint(1).varint(0).varint(1).varint(0).varint(1).string("m").varint(kKeys);
    for (int i = 0; i < kKeys; ++i) {
        // A change count of 0 says that nothing differs from the setup, so no start index and no
        // values follow.
        deform.floats({float(i)}).varint(0);
        // Curve 0 has no data of its own, and the last key has no curve at all.
        if (i < kKeys - 1) deform.byte(0);
    }
    file.animation = animationPart(5, deform);
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    EXPECT_FALSE(read.data);
    // The file is well formed and complete; it is refused for the memory it asks for, and the text
    // names the attachment.
    EXPECT_EQ(read.error, "Skeleton data too large: m");
}

TEST(SkeletonBinary, ConstraintsUseTheBonesTheFileNamesByIndex) {
    // The root and its child share a name; the IK chain is the child.
    SmallFile file;
    file.bones = [](BinaryBytes& out) {
        // Bones 0 and 1 are both called "x", so looking bones up by name would find the root in
        // place of the child.
        out.varint(3).string("x").floats({0, 0, 0, 1, 1, 0, 0, 0}).boolean(true).boolean(true);
        out.string("x").varint(0).floats({0, 0, 0, 1, 1, 0, 0, 10}).boolean(true).boolean(true);
        out.string("t").varint(0).floats({0, 0, 10, 1, 1, 0, 0, 0}).boolean(true).boolean(true);
    };
    file.constraints = [](BinaryBytes& out) {
        // One constrained bone, index 1, and the target bone 2, then a mix of 1 and the bend
        // direction.
        out.varint(1).string("i").varint(1).varint(1).varint(2).floats({1}).byte(1);
        out.varint(0).varint(0);
    };
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    ASSERT_TRUE(read.data) << read.error;
    // Declared after the data it was made from, so it is destroyed first.
    SkeletonPtr skeleton(skSkeleton_create(read.data.get()));
    skSkeleton_updateWorldTransform(skeleton.get());
    // The child turned to the target straight above; the root did not.
    EXPECT_NEAR(skeleton->bones[1]->m10, 1, 1e-5);
    // The root keeps its unturned x axis. A chain resolved by name would have turned the root
    // instead.
    EXPECT_EQ(skeleton->bones[0]->m00, 1);
}

// Work that recursed once per bone would need 100000 nested calls here. Reading, sorting, posing
// and disposal all run on this chain.
TEST(SkeletonBinary, DeepBoneChainsNeedNoDeepStack) {
    constexpr int kDepth = 100000;
    SmallFile file;
    file.bones = [](BinaryBytes& out) {
        out.varint(kDepth);
        for (int i = 0; i < kDepth; ++i) {
            out.string("b");
            // Each bone hangs from the one before it, and the root has no index to write.
            if (i > 0) out.varint(uint32_t(i - 1));
            out.floats({1, 1, 0, 1, 1, 0, 0, 1}).boolean(true).boolean(true);
        }
    };
    file.constraints = [](BinaryBytes& out) {
        // A transform constraint on the top bone re-sorts the whole chain.
        out.varint(0).varint(1).string("t").varint(1).varint(1).varint(kDepth - 1);
        out.floats({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}).varint(0);
    };
    file.slots = [](BinaryBytes& out) { out.varint(0); };
    // Goes together with the empty slots above: the default skin of SmallFile names slot 0, which
    // would be invalid here.
    file.defaultSkin = [](BinaryBytes& out) { out.varint(0); };
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), file.bytes());
    ASSERT_TRUE(read.data) << read.error;
    SkeletonPtr skeleton(skSkeleton_create(read.data.get()));
    // The target is the last bone, so all 100000 bones come before the constraint. After it the
    // 99998 bones below bone 1 follow again, since their parent has moved: 100000 + 1 + 99998 = 2
    // * kDepth - 1.
    EXPECT_GE(skeleton->updateCacheCount, 2 * kDepth - 1);
    // Walks the whole cache; the test passes when this returns.
    skSkeleton_updateWorldTransform(skeleton.get());
}

TEST(SkeletonBinary, ReadsAreIndependentAndFilesAreRead) {
    RecordingAttachmentLoader loader;
    skSkeletonBinary* reader = skSkeletonBinary_create(loader.get());
    SmallFile linked;
    // A linked mesh whose parent does not exist, so the read fails while the mesh is still waiting
    // to be linked.
    linked.defaultSkin = [](BinaryBytes& out) {
        out.varint(1).varint(0).varint(1).string("l").string(nullptr).byte(3).string(nullptr).bytes(
            {255, 255, 255, 255});
        out.string(nullptr).string("m").boolean(true);
    };
    const std::vector<unsigned char> failing = linked.bytes();
    EXPECT_EQ(skSkeletonBinary_readSkeletonData(reader, failing.data(), int(failing.size())), nullptr);
    // The reader's list of waiting meshes is empty again; entries left over would refer to
    // attachments of the failed read.
    EXPECT_EQ(reader->linkedMeshCount, 0);
    const std::vector<unsigned char> good = SmallFile().bytes();
    skSkeletonData* data = skSkeletonBinary_readSkeletonData(reader, good.data(), int(good.size()));
    ASSERT_NE(data, nullptr) << reader->error;
    // A successful read clears the text of the failure before it.
    EXPECT_EQ(reader->error, nullptr);
    // The data belongs to the caller, and the reader can be used again once it is gone.
    skSkeletonData_dispose(data);
    // A negative length is refused before it can serve as an end of the bytes.
    EXPECT_EQ(skSkeletonBinary_readSkeletonData(reader, good.data(), -1), nullptr);
    data = skSkeletonBinary_readSkeletonDataFile(reader, fixturePath("skeleton/full.skel").c_str());
    ASSERT_NE(data, nullptr) << reader->error;
    skSkeletonData_dispose(data);
    EXPECT_EQ(skSkeletonBinary_readSkeletonDataFile(reader, "/nonexistent/s.skel"), nullptr);
    // The text is held by the reader, so it is compared before the reader is disposed.
    EXPECT_STREQ(reader->error, "Unable to read skeleton file: /nonexistent/s.skel");
    skSkeletonBinary_dispose(reader);
}

}  // namespace
}  // namespace test
}  // namespace lark
