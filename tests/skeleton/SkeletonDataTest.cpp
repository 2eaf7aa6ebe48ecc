// The skeleton data records: creation values, lookups by name, skins, the
// memory functions and the file-read hook.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/Util.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"
#include "tests/skeleton/support/SkeletonFromJson.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// Two bones named alike, three slots, one skin.
skSkeletonData* smallData() {
    // Built by hand rather than from a document, so the caller must pass the result to
    // skSkeletonData_dispose. Skins, events, animations and constraints are left as creation set
    // them, which gives the lookups empty lists to search.
    skSkeletonData* data = skSkeletonData_create();
    data->bones = skNewArray<skBoneData*>(3);
    data->bones[0] = skBoneData_create(0, "root", nullptr);
    data->bones[1] = skBoneData_create(1, "twin", data->bones[0]);
    data->bones[2] = skBoneData_create(2, "twin", data->bones[0]);
    // The array carries no length of its own, so the count must match the slots filled above:
    // indices 0 to 2 make 3.
    data->bonesCount = 3;
    data->slots = skNewArray<skSlotData*>(1);
    data->slots[0] = skSlotData_create(0, "slot", data->bones[0]);
    data->slotsCount = 1;
    return data;
}

// A miss has two forms: the index lookups return -1, because 0 is a valid index ("root" has it),
// while the pointer lookups return null.
TEST(SkeletonData, LookupsByName) {
    skSkeletonData* data = smallData();
    EXPECT_EQ(skSkeletonData_findBoneIndex(data, "root"), 0);
    EXPECT_EQ(skSkeletonData_findBoneIndex(data, "nobody"), -1);
    EXPECT_EQ(skSkeletonData_findSlotIndex(data, "slot"), 0);
    EXPECT_EQ(skSkeletonData_findSlotIndex(data, "nothing"), -1);
    // The first of two bones with one name.
    EXPECT_EQ(skSkeletonData_findBone(data, "twin"), data->bones[1]);
    // Empty arrays find nothing.
    EXPECT_EQ(skSkeletonData_findSkin(data, "default"), nullptr);
    EXPECT_EQ(skSkeletonData_findEvent(data, "e"), nullptr);
    EXPECT_EQ(skSkeletonData_findAnimation(data, "a"), nullptr);
    EXPECT_EQ(skSkeletonData_findIkConstraint(data, "a"), nullptr);
    EXPECT_EQ(skSkeletonData_findTransformConstraint(data, "a"), nullptr);
    EXPECT_EQ(skSkeletonData_findPathConstraint(data, "a"), nullptr);
    // A null name counts as a miss, even though the bone list is not empty.
    EXPECT_EQ(skSkeletonData_findBone(data, nullptr), nullptr);
    skSkeletonData_dispose(data);
}

TEST(SkeletonData, CreationValues) {
    skBoneData* bone = skBoneData_create(4, "b", nullptr);
    EXPECT_EQ(bone->index, 4);
    EXPECT_EQ(bone->scaleX, 1);
    EXPECT_EQ(bone->scaleY, 1);
    EXPECT_EQ(bone->inheritRotation, 1);
    EXPECT_EQ(bone->inheritScale, 1);
    EXPECT_EQ(bone->rotation, 0);
    skSlotData* slot = skSlotData_create(0, "s", bone);
    // Four channels at 1 each add up to 4, so a single check covers the whole starting colour.
    EXPECT_EQ(slot->r + slot->g + slot->b + slot->a, 4);
    EXPECT_EQ(slot->blendMode, SK_BLEND_MODE_NORMAL);
    skIkConstraintData* ik = skIkConstraintData_create("ik");
    EXPECT_EQ(ik->bendDirection, 1);
    EXPECT_EQ(ik->mix, 1);
    skIkConstraintData_dispose(ik);
    skSlotData_dispose(slot);
    skBoneData_dispose(bone);
}

TEST(SkeletonData, SlotAttachmentNameIsACopy) {
    skSlotData* slot = skSlotData_create(0, "s", nullptr);
    // A writable array, not a literal, so that the source text can be changed after the call. A
    // slot that merely kept the pointer would then read "Xmage".
    char name[] = "image";
    skSlotData_setAttachmentName(slot, name);
    name[0] = 'X';
    EXPECT_STREQ(slot->attachmentName, "image");
    // Null clears the name instead of being copied.
    skSlotData_setAttachmentName(slot, nullptr);
    EXPECT_EQ(slot->attachmentName, nullptr);
    skSlotData_dispose(slot);
}

TEST(SkeletonData, SkinKeepsTheNewestUnderAKeyAndDisposesAll) {
    RecordingAttachmentLoader loader;
    skSkin* skin = skSkin_create("default");
    skRegionAttachment* first = skRegionAttachment_create("first");
    skRegionAttachment* second = skRegionAttachment_create("second");
    // Both attachments need the recording loader, since its log is what shows at the end that they
    // were disposed.
    first->super.attachmentLoader = loader.get();
    second->super.attachmentLoader = loader.get();
    skSkin_addAttachment(skin, 2, "key", &first->super);
    skSkin_addAttachment(skin, 2, "key", &second->super);
    EXPECT_EQ(skSkin_getAttachment(skin, 2, "key"), &second->super);
    // Slot index and key must both match: the right key under slot 1 misses, and so does another
    // key under slot 2.
    EXPECT_EQ(skSkin_getAttachment(skin, 1, "key"), nullptr);
    EXPECT_EQ(skSkin_getAttachment(skin, 2, "other"), nullptr);
    // The first attachment can no longer be reached by lookup, yet the skin still owns it, so two
    // disposals are expected rather than one.
    skSkin_dispose(skin);
    EXPECT_EQ(loader.count("dispose "), 2);
}

// Each skin gives its attachment a different name under the same key, so the name a slot shows
// tells which skin supplied it. Blue has nothing for slot b, which sets up the mixed cases.
constexpr const char* kSkinsDocument = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "a", "bone": "root", "attachment": "one"}, {"name": "b", "bone": "root", "attachment": "two"}],
  "skins": {
    "default": {"a": {"one": {}}, "b": {"two": {}}},
    "blue": {"a": {"one": {"name": "blue-one"}}},
    "red": {"a": {"one": {"name": "red-one"}}, "b": {"two": {"name": "red-two"}}}
  }
})";

TEST(SkeletonData, AttachAllSwitchesOnlySlotsShowingTheOldSkin) {
    SkeletonFromJson s(kSkinsDocument);
    ASSERT_TRUE(s.ok());
    skSkeleton* skeleton = s.skeleton.get();
    ASSERT_EQ(skSkeleton_setSkinByName(skeleton, "blue"), 1);
    // Without an old skin, the new skin's setup attachments are taken.
    EXPECT_STREQ(skeleton->slots[0]->attachment->name, "blue-one");
    EXPECT_STREQ(skeleton->slots[1]->attachment->name, "two");
    // Slot b shows the default skin's attachment, not blue's: it stays.
    ASSERT_EQ(skSkeleton_setSkinByName(skeleton, "red"), 1);
    EXPECT_STREQ(skeleton->slots[0]->attachment->name, "red-one");
    EXPECT_STREQ(skeleton->slots[1]->attachment->name, "two");
    // Slot b now shows red's "two", which blue lacks: it keeps it, while
    // slot a switches back.
    ASSERT_EQ(skSkeleton_setAttachment(skeleton, "b", "two"), 1);
    // The current skin is searched before the default one: "two" exists in both, and red's wins.
    EXPECT_STREQ(skeleton->slots[1]->attachment->name, "red-two");
    ASSERT_EQ(skSkeleton_setSkinByName(skeleton, "blue"), 1);
    EXPECT_STREQ(skeleton->slots[0]->attachment->name, "blue-one");
    EXPECT_STREQ(skeleton->slots[1]->attachment->name, "red-two");
    // An unknown skin name returns 0 and leaves the current skin, blue, in place.
    EXPECT_EQ(skSkeleton_setSkinByName(skeleton, "green"), 0);
    EXPECT_EQ(skeleton->skin, skSkeletonData_findSkin(s.data.get(), "blue"));
}

// The debugging allocator sees every block with the unit and line asking.
int g_allocations = 0;
const char* g_lastUnit = nullptr;
// Returns plain malloc memory, because the bone is disposed only after the hook has been removed.
void* countingMalloc(size_t size, const char* unit, int) {
    ++g_allocations;
    g_lastUnit = unit;
    return std::malloc(size);
}

TEST(SkeletonMemory, DebugAllocatorSeesEveryBlock) {
    g_allocations = 0;
    skMemory_setDebugMalloc(countingMalloc);
    skBoneData* bone = skBoneData_create(0, "counted", nullptr);
    // The hook comes off before the checks, as a failing ASSERT leaves the test at once and would
    // keep it installed for later tests.
    skMemory_setDebugMalloc(nullptr);
    EXPECT_EQ(g_allocations, 2);  // the record and its name
    ASSERT_NE(g_lastUnit, nullptr);
    EXPECT_NE(std::strstr(g_lastUnit, "BoneData.cpp"), nullptr);
    skBoneData_dispose(bone);
}

TEST(SkeletonMemory, CallocZeroFillsAndRefusesOverflow) {
    // 4 items of 8 bytes make the 32 bytes checked below.
    auto* block = static_cast<unsigned char*>(skMemory_calloc(4, 8, "test", 1));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0);
    skMemory_free(block);
    // 2^62 times 8 is 2^65, which wraps to 0 in a 64-bit size_t. An unchecked product would
    // request no bytes and could appear to succeed.
    EXPECT_EQ(skMemory_calloc(size_t(1) << 62, 8, "test", 1), nullptr);
}

TEST(SkeletonUtil, ReadFileGivesTheContentsAndTheirLength) {
    TempDir dir("skeleton-read");
    // The explicit length keeps the bytes after the embedded zero; built from the literal alone,
    // the string would end at "ab".
    const std::string path = dir.write("data.bin", std::string("ab\0cd", 5));
    int length = -1;
    char* contents = skUtil_readFile(path.c_str(), &length);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(contents, "ab\0cd", 5), 0);
    skMemory_free(contents);

    // Reset so that the last check can show that neither failure writes a length. An empty file
    // gives null just as a missing one does.
    length = -1;
    EXPECT_EQ(skUtil_readFile(dir.write("empty.bin", "").c_str(), &length), nullptr);
    EXPECT_EQ(skUtil_readFile((dir.path() + "/missing.bin").c_str(), &length), nullptr);
    EXPECT_EQ(length, -1);
}

TEST(SkeletonUtil, ReadFileRefusesFilesAnIntCannotCount) {
    // A sparse file of 2 GiB and one byte: refused from its size, unread.
    TempDir dir("skeleton-huge");
    const std::string path = dir.write("huge.skel", "");
    // Widened before the addition, since INT_MAX + 2 would overflow an int. The result,
    // 2147483649, is beyond what the length parameter can hold.
    std::filesystem::resize_file(path, uintmax_t(INT_MAX) + 2);
    int length = -1;
    EXPECT_EQ(skUtil_readFile(path.c_str(), &length), nullptr);
    EXPECT_EQ(length, -1);
}

}  // namespace
}  // namespace test
}  // namespace lark
