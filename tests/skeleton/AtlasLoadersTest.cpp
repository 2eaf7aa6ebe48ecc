// The two attachment loaders over a real atlas: the atlas loader binds
// attachments to regions (and fails a read on a missing one), the engine
// loader prepares each region's and mesh's render-ready vertices (and
// leaves a missing one out).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lark/renderer/Texture2D.h"
#include "lark/skeleton/Atlas.h"
#include "lark/skeleton/AtlasAttachmentLoader.h"
#include "lark/skeleton/AttachmentVertices.h"
#include "lark/skeleton/BoundingBoxAttachment.h"
#include "lark/skeleton/LarkAttachmentLoader.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "tests/skeleton/support/SkeletonReading.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/GeneratedFixtures.h"

namespace lark {
namespace test {
namespace {

// The tests read small JSON skeletons through one of two attachment loaders over the same atlas,
// then look at what each attachment carries in its rendererObject. The fixture opens the atlas
// before each test and disposes of it afterwards, and the loaders are built on that pointer, so a
// loader lives only inside a test body. Attachments remember the loader that configured them,
// which is why the skeleton data is released before its loader goes.
struct LoaderDeleter {
    void operator()(skel::skAttachmentLoader* loader) const { skel::skAttachmentLoader_dispose(loader); }
};
using LoaderPtr = std::unique_ptr<skel::skAttachmentLoader, LoaderDeleter>;

// A skeleton of one bone and slot whose default skin holds the given
// attachments (a JSON object's members).
std::string oneSlotSkeleton(const std::string& attachments) {
    // The argument goes between the braces of slot "s" as it stands, so it must be bare members
    // without an outer pair. Passing "red": {} yields {"s": {"red": {}}} under the default skin.
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
               "skins": {"default": {"s": {)" +
           attachments + "}}}}";
}

// Looks only in slot 0, the single slot of oneSlotSkeleton. The result is null when the skin holds
// no attachment of that name, which the missing-region test relies on.
skel::skAttachment* slotAttachment(const skel::skSkeletonData* data, const char* name) {
    return skel::skSkin_getAttachment(data->defaultSkin, 0, name);
}

class AtlasLoadersTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before anything touches the atlas or its textures.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        atlas = skel::skAtlas_createFromFile(fixturePath("skeleton/drawing.atlas").c_str(), nullptr);
        ASSERT_NE(atlas, nullptr);
        // Later tests compare prepared textures with this pointer. If the page image had failed to
        // load, both sides could be null and the comparison would prove nothing.
        ASSERT_NE(atlas->pages->rendererObject, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp was skipped or failed, so the atlas can still
        // be null here. It goes before the base TearDown, while the base fixture's environment
        // still stands.
        skel::skAtlas_dispose(atlas);
        DirectorGLTest::TearDown();
    }

    skel::skAtlas* atlas = nullptr;
};

TEST_F(AtlasLoadersTest, ARegionGetsFourVerticesWithItsUVsAndTheQuadIndices) {
    // The loader is held by its embedded base, which is what both the reader and the deleter take.
    LoaderPtr loader(&skel::LarkAttachmentLoader_create(atlas)->super);
    ReadResult read = readJsonSkeleton(loader.get(), readText(fixturePath("skeleton/drawing.json")));
    ASSERT_TRUE(read.data) << read.error;

    // The cast from the base pointer holds because the base struct sits at the start of the region
    // attachment.
    auto* region = reinterpret_cast<skel::skRegionAttachment*>(slotAttachment(read.data.get(), "red"));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->super.attachmentLoader, loader.get());
    auto* vertices = static_cast<skel::AttachmentVertices*>(region->rendererObject);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->_texture, atlas->pages->rendererObject);
    const TrianglesCommand::Triangles& triangles = *vertices->_triangles;
    ASSERT_EQ(triangles.vertCount, 4);
    ASSERT_EQ(triangles.indexCount, 6);
    // Two triangles, 0-1-2 and 2-3-0, share the diagonal between corners 0 and 2.
    const unsigned short quad[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(triangles.indices[i], quad[i]);
    }
    // The region's coordinates are interleaved as u, v pairs, so vertex 3 reads entries 6 and 7.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(triangles.verts[i].texCoords.u, region->uvs[2 * i]);
        EXPECT_EQ(triangles.verts[i].texCoords.v, region->uvs[2 * i + 1]);
        EXPECT_EQ(triangles.verts[i].colors.a, 0);
    }
    // The rotated region: corner 2's coordinates are the region's (u2, v2).
    auto* green = reinterpret_cast<skel::skRegionAttachment*>(
        skel::skSkin_getAttachment(read.data->defaultSkin, 1, "green"));
    ASSERT_NE(green, nullptr);
    const skel::skAtlasRegion* greenRegion = skel::skAtlas_findRegion(atlas, "green");
    EXPECT_FLOAT_EQ(
        static_cast<skel::AttachmentVertices*>(green->rendererObject)->_triangles->verts[2].texCoords.u,
        green->uvs[4]);
    // The right edge is the region's left at 16 plus its 8 pixels across the page, over a page
    // width of 64, which gives 0.375.
    EXPECT_FLOAT_EQ(greenRegion->u2, (16.0f + 8) / 64);
    read.data.reset();
}

TEST_F(AtlasLoadersTest, AMeshOfTenVerticesSharesItsTriangles) {
    std::string uvs, vertices;
    for (int i = 0; i < 10; ++i) {
        // The comma goes before each pair except the first, since JSON allows no trailing one.
        // Vertex 3 adds 0.3 and 0.5 here, and the position 9,1 below.
        uvs += std::string(i ? "," : "") + std::to_string(i / 10.0) + ",0.5";
        vertices += std::string(i ? "," : "") + std::to_string(i * 3) + "," + std::to_string(i % 2);
    }
    const std::string json = oneSlotSkeleton(R"("m": {"type": "mesh", "path": "blue", "uvs": [)" + uvs +
                                             R"(], "triangles": [0,1,2, 2,3,4, 4,5,6, 6,7,8, 8,9,0],
                                                "vertices": [)" +
                                             vertices + R"(], "hull": 20})");
    LoaderPtr loader(&skel::LarkAttachmentLoader_create(atlas)->super);
    ReadResult read = readJsonSkeleton(loader.get(), json);
    ASSERT_TRUE(read.data) << read.error;
    auto* mesh = reinterpret_cast<skel::skMeshAttachment*>(slotAttachment(read.data.get(), "m"));
    ASSERT_NE(mesh, nullptr);
    auto* prepared = static_cast<skel::AttachmentVertices*>(mesh->rendererObject);
    ASSERT_EQ(prepared->_triangles->vertCount, 10);
    // This compares addresses: the prepared data points at the mesh's own index array instead of a
    // copy, so it is usable only while the mesh lives. Five triangles give the 15 indices.
    EXPECT_EQ(prepared->_triangles->indices, mesh->triangles);
    EXPECT_EQ(prepared->_triangles->indexCount, 15);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(prepared->_triangles->verts[i].texCoords.u, mesh->uvs[2 * i]);
        EXPECT_EQ(prepared->_triangles->verts[i].texCoords.v, mesh->uvs[2 * i + 1]);
    }
    read.data.reset();
}

TEST_F(AtlasLoadersTest, AMissingRegionFailsThroughTheAtlasLoaderAndIsLeftOutThroughTheEngineLoader) {
    // "gone" is looked up by its path, "nope", while "red" has no path and is found under its own
    // name.
    const std::string json = oneSlotSkeleton(R"("gone": {"path": "nope"}, "red": {})");
    {
        LoaderPtr loader(&skel::skAtlasAttachmentLoader_create(atlas)->super);
        ReadResult read = readJsonSkeleton(loader.get(), json);
        // One missing region costs the whole skeleton here, even though "red" could be read.
        EXPECT_FALSE(read.data);
        EXPECT_EQ(read.error, "Region not found: nope");
    }
    LoaderPtr loader(&skel::LarkAttachmentLoader_create(atlas)->super);
    ReadResult read = readJsonSkeleton(loader.get(), json);
    ASSERT_TRUE(read.data) << read.error;
    EXPECT_EQ(slotAttachment(read.data.get(), "gone"), nullptr);
    EXPECT_NE(slotAttachment(read.data.get(), "red"), nullptr);
    // The engine loader returns no attachment and sets no error either. That absence lets the
    // reader carry on to "red".
    EXPECT_EQ(loader->error1, nullptr);
    read.data.reset();
}

TEST_F(AtlasLoadersTest, OtherKindsGetNoPreparedDataAndUnknownTypesFail) {
    LoaderPtr loader(&skel::LarkAttachmentLoader_create(atlas)->super);
    skel::skAttachment* box = skel::skAttachmentLoader_createAttachment(
        loader.get(), nullptr, skel::SK_ATTACHMENT_BOUNDING_BOX, "b", "b");
    ASSERT_NE(box, nullptr);
    skel::skAttachmentLoader_configureAttachment(loader.get(), box);
    EXPECT_EQ(box->attachmentLoader, loader.get());
    // No skeleton data owns this box, so the test frees it, while the loader it was configured
    // with still exists.
    skel::skAttachment_dispose(box);

    LoaderPtr atlasLoader(&skel::skAtlasAttachmentLoader_create(atlas)->super);
    // The failure is reported in two parts, a fixed text and the type number written out as a
    // string.
    EXPECT_EQ(skel::skAttachmentLoader_createAttachment(atlasLoader.get(), nullptr, 7, "x", "x"), nullptr);
    EXPECT_STREQ(atlasLoader->error1, "Unknown attachment type: ");
    EXPECT_STREQ(atlasLoader->error2, "7");
}

}  // namespace
}  // namespace test
}  // namespace lark
