// Attachments: the region's corners and texture coordinates, the mesh's
// texture coordinates and linked meshes, and the loader interface.
#include <gtest/gtest.h>

#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/RegionAttachment.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// Attachments are built by hand here, without an atlas or a JSON text: a test fills in the input
// fields, calls the update function and compares the computed arrays. The order matters, since the
// update functions read whatever the fields hold at that moment. The last tests follow the
// loader's side, from creation through configuration to disposal, using a loader that keeps a
// journal. No skeleton owns these attachments, so each test disposes of its own through the base
// struct.
struct RegionCase {
    const char* name;
    // The offsets are what was stripped at the left and bottom; the packed size is what remained.
    int offsetX, offsetY, packedWidth, packedHeight;
    // Stored as x, y pairs: bottom left, top left, top right, bottom right.
    float corners[8];  // relative to (x, y)
};

class RegionOffsetTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionOffsetTest, CornersFollowTheRegionMetrics) {
    const RegionCase& c = GetParam();
    skRegionAttachment* region = skRegionAttachment_create("r");
    region->x = 7;
    region->y = -3;
    // The attachment is as large as the original image, so one image pixel is one unit and the
    // corners need no scaling.
    region->width = 100;
    region->height = 50;
    region->regionOriginalWidth = 100;
    region->regionOriginalHeight = 50;
    region->regionOffsetX = c.offsetX;
    region->regionOffsetY = c.offsetY;
    region->regionWidth = c.packedWidth;
    region->regionHeight = c.packedHeight;
    skRegionAttachment_updateOffset(region);
    for (int i = 0; i < 8; i += 2) {
        // In the stripped case the left edge is -50 + 2 = -48 and the bottom -25 + 3 = -22. Moved
        // by (7, -3), the first corner is (-41, -25).
        EXPECT_FLOAT_EQ(region->offset[i], c.corners[i] + 7) << i;
        EXPECT_FLOAT_EQ(region->offset[i + 1], c.corners[i + 1] - 3) << i;
    }
    skAttachment_dispose(&region->super);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionOffsetTest,
    ::testing::Values(RegionCase{"whole", 0, 0, 100, 50, {-50, -25, -50, 25, 50, 25, 50, -25}},
                      // Stripped by 2, 3 at the bottom left to 96 x 44.
                      RegionCase{"stripped", 2, 3, 96, 44, {-48, -22, -48, 22, 48, 22, 48, -22}}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

TEST(RegionAttachment, RotatedUVsStartAtTheFarCorner) {
    skRegionAttachment* region = skRegionAttachment_create("r");
    // The arguments are u, v, u2, v2 and the rotate flag. Rotated, corner 0 takes (u2, v2) and
    // corner 2 takes (u, v).
    skRegionAttachment_setUVs(region, 0, 0, 1, 1, 1);
    EXPECT_EQ(region->uvs[0], 1);
    EXPECT_EQ(region->uvs[1], 1);
    EXPECT_EQ(region->uvs[4], 0);
    EXPECT_EQ(region->uvs[5], 0);
    skRegionAttachment_setUVs(region, 0.25f, 0.5f, 0.75f, 1, 0);
    // Upright, corner 0 is (u, v2), so v2 is the bottom edge, and the rest follow by way of the
    // top left.
    const float upright[8] = {0.25f, 1, 0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(region->uvs[i], upright[i]) << i;
    skAttachment_dispose(&region->super);
}

TEST(MeshAttachment, RotatedRegionMapsTheOriginToTheBottomLeft) {
    skMeshAttachment* mesh = skMeshAttachment_create("m");
    // The length counts floats, not vertices: 4 is two x, y pairs.
    mesh->super.worldVerticesLength = 4;
    mesh->regionUVs = skNewArray<float>(4);
    // Only this entry is set, and the test counts on the others being zero, so the two vertices
    // are (0, 0) and (1, 0).
    mesh->regionUVs[2] = 1;
    mesh->regionU = 0.25f;
    mesh->regionV = 0.5f;
    mesh->regionU2 = 0.75f;
    mesh->regionV2 = 1;
    mesh->regionRotate = 1;
    skMeshAttachment_updateUVs(mesh);
    EXPECT_FLOAT_EQ(mesh->uvs[0], 0.25f);
    EXPECT_FLOAT_EQ(mesh->uvs[1], 1);
    // (1, 0): u from the second coordinate, v down from the top.
    EXPECT_FLOAT_EQ(mesh->uvs[2], 0.25f);
    // The first coordinate moves v up from the bottom edge: 1 - 1 * (1 - 0.5) = 0.5.
    EXPECT_FLOAT_EQ(mesh->uvs[3], 0.5f);
    skAttachment_dispose(&mesh->super.super);
}

TEST(MeshAttachment, LinkedMeshSharesAndNeverFreesItsParentsArrays) {
    skMeshAttachment* parent = skMeshAttachment_create("parent");
    parent->super.worldVerticesLength = 2;
    parent->super.vertices = skNewArray<float>(2);
    parent->super.verticesCount = 2;
    parent->regionUVs = skNewArray<float>(2);
    parent->triangles = skNewArray<unsigned short>(3);
    parent->trianglesCount = 3;
    parent->edges = skNewArray<int>(2);
    parent->edgesCount = 2;
    skMeshAttachment* linked = skMeshAttachment_create("linked");
    skSetText(&linked->path, "other-image");
    // Must come before updateUVs, since the linked mesh has no region coordinates or vertex count
    // of its own until the parent supplies them.
    skMeshAttachment_setParentMesh(linked, parent);
    skMeshAttachment_updateUVs(linked);
    // Equal addresses show that the arrays are shared, not copied.
    EXPECT_EQ(linked->super.vertices, parent->super.vertices);
    EXPECT_EQ(linked->triangles, parent->triangles);
    EXPECT_NE(linked->uvs, nullptr);
    // The linked mesh goes first; the sanitizer reports a second release of
    // the shared arrays, a leak of its own.
    skAttachment_dispose(&linked->super.super);
    skAttachment_dispose(&parent->super.super);
}

TEST(AttachmentLoader, UnknownTypeGivesBothTexts) {
    RecordingAttachmentLoader loader;
    EXPECT_EQ(skAttachmentLoader_createAttachment(loader.get(), nullptr, 7, "x", "x"), nullptr);
    EXPECT_STREQ(loader.get()->error1, "Unknown attachment type: ");
    EXPECT_STREQ(loader.get()->error2, "7");
    // The next creation starts clean.
    skAttachment* region = skAttachmentLoader_createAttachment(loader.get(), nullptr, 0, "x", "x");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(loader.get()->error1, nullptr);
    EXPECT_EQ(loader.get()->error2, nullptr);
    skAttachment_dispose(region);
}

TEST(AttachmentLoader, AnUnconfiguredAttachmentCallsNoLoader) {
    RecordingAttachmentLoader loader;
    skAttachment* plain = skAttachmentLoader_createAttachment(loader.get(), nullptr, 1, "plain", nullptr);
    skAttachment* configured =
        skAttachmentLoader_createAttachment(loader.get(), nullptr, 1, "configured", nullptr);
    // Creating an attachment does not tie it to the loader; configuring does, and only then does
    // disposal call back.
    skAttachmentLoader_configureAttachment(loader.get(), configured);
    // Drops whatever creation and configuration recorded, so the single entry expected below can
    // come only from disposal.
    loader.clearJournal();
    skAttachment_dispose(plain);
    skAttachment_dispose(configured);
    ASSERT_EQ(loader.journal().size(), 1u);
    EXPECT_EQ(loader.journal()[0], "dispose configured");
}

}  // namespace
}  // namespace test
}  // namespace lark
