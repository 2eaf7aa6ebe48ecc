/*
 * Checks render commands and the queues that sort them mostly by reading them back after init,
 * with no pixels drawn. Triangles and quad commands are asked for index counts, material ids and
 * whether their indices follow the quad pattern; custom and group commands for flags, depth and
 * queue ids. The queue tests push commands and compare the sub-queues they land in. Two pieces of
 * state outlive a single test: the static quad index array, whose size depends on which tests ran
 * before, and the director's renderer, on which the group test relies.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/renderer/GroupCommandManager.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/RenderQueue.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/scene/Director.h"

namespace lark {
namespace {

// Copies the pointers and not the arrays, so both arrays must outlive the commands that read them.
TrianglesCommand::Triangles makeTriangles(V3F_C4B_T2F* verts, unsigned short* indices, int32_t vc,
                                          int32_t ic) {
    TrianglesCommand::Triangles t;
    t.verts = verts;
    t.indices = indices;
    t.vertCount = vc;
    t.indexCount = ic;
    return t;
}

TEST(TrianglesCommand, IndexCountLoweredToWholeTriangles) {
    V3F_C4B_T2F verts[4];
    unsigned short indices[7] = {};
    // A count is cut down to a multiple of three: 7 becomes 6, and 2, too few for one triangle,
    // becomes 0.
    const struct {
        int32_t given;
        int32_t kept;
    } cases[] = {{7, 6}, {2, 0}, {6, 6}, {0, 0}};
    for (const auto& c : cases) {
        TrianglesCommand cmd;
        cmd.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, makeTriangles(verts, indices, 4, c.given),
                 Mat4::IDENTITY);
        EXPECT_EQ(cmd.getIndexCount(), c.kept) << c.given;
        EXPECT_EQ(cmd.getType(), RenderCommand::Type::TRIANGLES);
    }
}

TEST(TrianglesCommand, QuadPatternIndicesAreFoundAtInit) {
    V3F_C4B_T2F verts[4 * 17];
    std::vector<unsigned short> pattern(6 * 17);
    QuadCommand::writeQuadIndices(pattern.data(), 17);
    std::vector<unsigned short> swapped = pattern;
    // Swaps the first two indices of the second quad, 4 and 5. The first six entries stay as they
    // were, so the same array passes for one quad and fails for two.
    std::swap(swapped[6], swapped[7]);
    const struct {
        const char* name;
        unsigned short* indices;
        int32_t verts;
        int32_t indexCount;
        bool quadIndexed;
    } cases[] = {
        {"one quad", pattern.data(), 4, 6, true},
        {"nine quads", pattern.data(), 36, 54, true},
        {"second quad differs", swapped.data(), 8, 12, false},
        {"first quad of a differing pair", swapped.data(), 4, 6, true},
        {"fewer indices than quads", pattern.data(), 8, 6, false},
        {"vertices not whole quads", pattern.data(), 5, 6, false},
        {"too many quads to look at", pattern.data(), 68, 102, false},
        {"no indices", nullptr, 4, 6, false},
    };
    for (const auto& c : cases) {
        TrianglesCommand cmd;
        cmd.init(0.0f, 1u, nullptr, BlendFunc::DISABLE,
                 makeTriangles(verts, c.indices, c.verts, c.indexCount), Mat4::IDENTITY);
        EXPECT_EQ(cmd.isQuadIndexed(), c.quadIndexed) << c.name;
    }
}

// The shared pattern is recognised by its address without reading it; for
// every vertex and index count it must give the answer a copy of it gets.
TEST(TrianglesCommand, TheSharedPatternAnswersAsACopyOfIt) {
    V3F_C4B_T2F verts[4 * 19];
    const unsigned short* shared = TrianglesCommand::quadPatternIndices();
    std::vector<unsigned short> copy(shared, shared + 6 * TrianglesCommand::kPatternQuads);
    // The ranges take in negative counts, zero, counts that are not whole quads and up to 19 quads
    // (76 vertices, 114 indices), so the shortcut by address has to reject the same malformed
    // pairs as the full comparison.
    for (int32_t vertCount = -8; vertCount <= 76; ++vertCount) {
        for (int32_t indexCount = -12; indexCount <= 114; ++indexCount) {
            TrianglesCommand fromShared;
            TrianglesCommand fromCopy;
            fromShared.init(0.0f, 1u, nullptr, BlendFunc::DISABLE,
                            makeTriangles(verts, const_cast<unsigned short*>(shared), vertCount, indexCount),
                            Mat4::IDENTITY);
            fromCopy.init(0.0f, 1u, nullptr, BlendFunc::DISABLE,
                          makeTriangles(verts, copy.data(), vertCount, indexCount), Mat4::IDENTITY);
            ASSERT_EQ(fromShared.isQuadIndexed(), fromCopy.isQuadIndexed()) << vertCount << " " << indexCount;
        }
    }
}

TEST(TrianglesCommand, MaterialIdIsHashOfTextureBlendAndProgramState) {
    V3F_C4B_T2F verts[3];
    unsigned short indices[3] = {0, 1, 2};
    // An arbitrary bit pattern with no object behind it; init may use the pointer's value for the
    // hash but must not read through it.
    auto* state = reinterpret_cast<GLProgramState*>(static_cast<uintptr_t>(0x1122334455667788ull));
    TrianglesCommand a;
    TrianglesCommand b;
    a.init(0.0f, 7u, state, BlendFunc::ALPHA_PREMULTIPLIED, makeTriangles(verts, indices, 3, 3),
           Mat4::IDENTITY);
    b.init(0.0f, 7u, state, BlendFunc::ALPHA_PREMULTIPLIED, makeTriangles(verts, indices, 3, 3),
           Mat4::IDENTITY);

    // Rebuilds the hashed bytes: texture name, source and destination factor at 0 to 11, zeros at
    // 12 to 15, the state pointer at 16 to 23. The gap has to be zero, as stray bytes there would
    // give equal materials different ids.
    unsigned char key[24] = {};
    const uint32_t words[3] = {7u, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    const uint64_t pointer = 0x1122334455667788ull;
    std::memcpy(key, words, sizeof(words));
    std::memcpy(key + 16, &pointer, sizeof(pointer));
    EXPECT_EQ(a.getMaterialID(), XXH32(key, sizeof(key), 0));
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());

    b.init(0.0f, 7u, state, BlendFunc{GL_ONE, GL_ONE}, makeTriangles(verts, indices, 3, 3), Mat4::IDENTITY);
    EXPECT_NE(a.getMaterialID(), b.getMaterialID());
}

TEST(QuadCommand, SharedIndexArrayPatternAndGrowth) {
    // The array is static and shared by the whole process. A capacity of -1 means no command has
    // built it yet; if an earlier test did, the exact sizes below no longer hold and just the
    // lower bound is checked.
    const bool fresh = QuadCommand::getSharedIndicesCapacity() == -1;
    std::vector<V3F_C4B_T2F_Quad> quads(20000);
    {
        QuadCommand cmd;
        cmd.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 1, Mat4::IDENTITY, 0);
        if (fresh) {
            EXPECT_EQ(QuadCommand::getSharedIndicesCapacity(), 2560);
        }
        ASSERT_GE(QuadCommand::getSharedIndicesCapacity(), 2560);
        const unsigned short* shared = QuadCommand::getSharedIndices();
        const unsigned short first[6] = {0, 1, 2, 3, 2, 1};
        // Index 2550 starts quad 2550 / 6 = 425, whose first vertex is 425 * 4 = 1700.
        const unsigned short at2550[6] = {1700, 1701, 1702, 1703, 1702, 1701};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(shared[i], first[i]);
            EXPECT_EQ(shared[2550 + i], at2550[i]);
        }
        EXPECT_EQ(cmd.getIndices(), shared);
        EXPECT_EQ(cmd.getIndexCount(), 6);
        EXPECT_EQ(cmd.getVertexCount(), 4);

        QuadCommand second;
        second.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 500, Mat4::IDENTITY, 0);
        if (fresh) {
            // 500 quads need 3000 indices, and 3750 is a quarter more than that.
            EXPECT_EQ(QuadCommand::getSharedIndicesCapacity(), 3750);
        }
        // The first command still points at the array it was given.
        EXPECT_EQ(cmd.getIndices()[6], 4);
    }
    QuadCommand big;
    big.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 20000, Mat4::IDENTITY, 0);
    // 20000 quads would need 120000 indices, but the capacity stops at 65536. That holds 65536 / 6
    // = 10922 whole quads, with four entries left over.
    EXPECT_EQ(QuadCommand::getSharedIndicesCapacity(), 65536);
    // Only the quads the shared array covers are indexed; the vertices of
    // all of them stay visible to the renderer.
    EXPECT_EQ(big.getIndexCount(), 10922 * 6);
    EXPECT_EQ(big.getVertexCount(), 20000 * 4);
    EXPECT_EQ(big.getQuadCount(), 20000);
}

TEST(GroupCommandManager, IdsAreReusedLastReleasedFirst) {
    Renderer renderer;
    GroupCommandManager* manager = renderer.getGroupCommandManager();
    EXPECT_EQ(manager->acquireQueueId(), 1);
    EXPECT_EQ(manager->acquireQueueId(), 2);
    manager->releaseQueueId(1);
    EXPECT_EQ(manager->acquireQueueId(), 1);
    EXPECT_EQ(manager->acquireQueueId(), 3);
    // Queue 0 plus the queues of ids 1 to 3; taking id 1 again added no queue.
    EXPECT_EQ(renderer.getRenderQueueCount(), 4u);
}

TEST(GroupCommand, DestroyedIdIsTakenByTheNextGroup) {
    ASSERT_NE(Director::getInstance()->getRenderer(), nullptr);
    auto* first = new GroupCommand();
    GroupCommand second;
    const int32_t firstId = first->getRenderQueueID();
    EXPECT_GT(firstId, 0);
    EXPECT_NE(second.getRenderQueueID(), firstId);
    delete first;
    GroupCommand third;
    EXPECT_EQ(third.getRenderQueueID(), firstId);
    third.init(2.0f);
    EXPECT_EQ(third.getRenderQueueID(), firstId);
    EXPECT_EQ(third.getGlobalOrder(), 2.0f);
}

TEST(RenderCommand, ThreeDFlagWithoutCameraKeepsDepth) {
    CustomCommand cmd;
    cmd.init(0.0f, Mat4::IDENTITY, RenderCommand::kFlagsRenderAs3D);
    EXPECT_TRUE(cmd.is3D());
    EXPECT_EQ(cmd.getDepth(), 0.0f);
    // The overload that takes just an order leaves the 3D flag set; the flag goes when flags are
    // passed as 0.
    cmd.init(3.0f);
    EXPECT_TRUE(cmd.is3D());
    EXPECT_EQ(cmd.getGlobalOrder(), 3.0f);
    cmd.init(0.0f, Mat4::IDENTITY, 0);
    EXPECT_FALSE(cmd.is3D());
}

TEST(CustomCommand, EmptyCallbackDoesNothing) {
    CustomCommand cmd;
    // func is still unset here, so execute has to check it before calling.
    cmd.execute();
    int calls = 0;
    cmd.func = [&calls] { ++calls; };
    cmd.execute();
    EXPECT_EQ(calls, 1);
}

TEST(RenderQueue, GroupsByGlobalOrderWithNaNAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CustomCommand neg, zero, pos, notANumber, opaque3D, transparent3D;
    neg.init(-1.0f, Mat4::IDENTITY, 0);
    zero.init(0.0f, Mat4::IDENTITY, 0);
    pos.init(1.0f, Mat4::IDENTITY, 0);
    // NaN compares neither below nor above zero, so it belongs with order 0; letting it into a
    // sorted group would break the ordering the sort relies on.
    notANumber.init(nan, Mat4::IDENTITY, 0);
    opaque3D.init(0.0f, Mat4::IDENTITY, RenderCommand::kFlagsRenderAs3D);
    // The opaque group has to be asked for: transparent3D keeps its default and lands in the
    // transparent one.
    opaque3D.setTransparent(false);
    transparent3D.init(nan, Mat4::IDENTITY, RenderCommand::kFlagsRenderAs3D);
    RenderQueue queue;
    for (RenderCommand* c :
         std::vector<RenderCommand*>{&neg, &zero, &pos, &notANumber, &opaque3D, &transparent3D}) {
        queue.push(c);
    }
    using G = RenderQueue;
    EXPECT_EQ(queue.getSubQueue(G::GLOBALZ_NEG), std::vector<RenderCommand*>{&neg});
    EXPECT_EQ(queue.getSubQueue(G::GLOBALZ_POS), std::vector<RenderCommand*>{&pos});
    // The zero group keeps push order. The extra parentheses stop the macro from splitting its
    // arguments at the comma in the braces.
    EXPECT_EQ(queue.getSubQueue(G::GLOBALZ_ZERO), (std::vector<RenderCommand*>{&zero, &notANumber}));
    EXPECT_EQ(queue.getSubQueue(G::OPAQUE_3D), std::vector<RenderCommand*>{&opaque3D});
    EXPECT_EQ(queue.getSubQueue(G::TRANSPARENT_3D), std::vector<RenderCommand*>{&transparent3D});
}

TEST(RenderQueue, SortsSignedOrdersAscending) {
    CustomCommand c[4];
    const float orders[4] = {3.0f, -2.0f, 1.0f, -5.0f};
    RenderQueue queue;
    for (int i = 0; i < 4; ++i) {
        c[i].init(orders[i], Mat4::IDENTITY, 0);
        queue.push(&c[i]);
    }
    // Negative and positive orders are sorted within their own groups: -5, -2 in one and 1, 3 in
    // the other.
    queue.sort();
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_NEG), (std::vector<RenderCommand*>{&c[3], &c[1]}));
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_POS), (std::vector<RenderCommand*>{&c[2], &c[0]}));
}

}  // namespace
}  // namespace lark
