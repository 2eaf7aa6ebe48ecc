/*
 * Draws small frames through the renderer and checks the pixels read back, the number of draws and
 * vertices, and the GL state left behind. A typical test clears the surface, queues commands with
 * addCommand, calls render and reads the frame. Several tests draw one scene by two routes, such
 * as batched and unbatched, and require equal pictures. The renderer keeps pointers to the queued
 * commands, so commands and their vertex data have to stay alive until render or
 * discardQueuedCommands. The last test uses no fixture and shows what render does without a view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/RenderQueue.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/scene/Director.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace {

using test::isColor;
using test::samePixels;

V3F_C4B_T2F vertex(float x, float y, Color4B color, float u, float v) {
    V3F_C4B_T2F out;
    out.vertices = Vec3(x, y, 0.0f);
    out.colors = color;
    out.texCoords.u = u;
    out.texCoords.v = v;
    return out;
}

// A quad in normalised device coordinates (the projection is identity).
V3F_C4B_T2F_Quad quad(float x0, float y0, float x1, float y1, Color4B color) {
    V3F_C4B_T2F_Quad q;
    // v runs downwards: the top corners take 0 and the bottom ones 1.
    q.tl = vertex(x0, y1, color, 0, 0);
    q.bl = vertex(x0, y0, color, 0, 1);
    q.tr = vertex(x1, y1, color, 1, 0);
    q.br = vertex(x1, y0, color, 1, 1);
    return q;
}

// Runs each TEST_P twice, once per upload path, with the parameter choosing the driver
// capabilities the renderer is built under. It owns the renderer, two textures and a reference to
// the program state that the commands borrow.
class RendererGLTest : public test::GLTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (context == nullptr) {
            return;
        }
        // The capabilities have to be settled before the renderer is made, so that it is created
        // under the chosen set.
        if (mapBufferPath()) {
            test::useDriverCapabilities();
        } else {
            test::useNoCapabilities();
        }
        renderer = test::makeTestRenderer();
        const unsigned char white[4] = {255, 255, 255, 255};
        // A white texel leaves the vertex colour unchanged, so expected pixels can be read off the
        // quads. The two textures look alike but have different names, which gives commands
        // different materials on demand.
        for (Texture2D*& t : textures) {
            t = new Texture2D();
            ASSERT_TRUE(t->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        }
        state = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
        // Pairs with the release in TearDown, so the state stays valid for the whole test even if
        // nothing else holds it.
        state->retain();
    }

    void TearDown() override {
        if (context != nullptr) {
            // The renderer goes first, while the context is still there and the textures it may
            // refer to still exist. The null checks below cover a SetUp that stopped at a failed
            // assertion.
            renderer.reset();
            for (Texture2D* t : textures) {
                if (t != nullptr) {
                    t->release();
                }
            }
            if (state != nullptr) {
                state->release();
            }
            // Puts back what tests change by direct GL calls. The state cache has not seen these
            // calls, so it is told to forget what it holds.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDepthMask(GL_TRUE);
            GLStateCache::invalidateStateCache();
        }
        test::GLTest::TearDown();
    }

    virtual bool mapBufferPath() const { return GetParam(); }

    void clearTo(float r, float g, float b, float a) {
        renderer->setClearColor(Color4F(r, g, b, a));
        renderer->clear();
    }

    // Reads the whole square surface. Rows count from the bottom, as in GL, so a high y is near
    // the top of the picture.
    static test::PixelRect readFrame() {
        return test::PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize);
    }

    std::unique_ptr<Renderer> renderer;
    Texture2D* textures[2] = {nullptr, nullptr};
    GLProgramState* state = nullptr;
};

INSTANTIATE_TEST_SUITE_P(UploadPaths, RendererGLTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "MapBuffer" : "BufferData";
                         });

TEST_P(RendererGLTest, RedQuadCoversItsPixelsOnly) {
    clearTo(0.0f, 0.0f, 1.0f, 1.0f);
    // The left half of the surface.
    V3F_C4B_T2F_Quad q = quad(-1.0f, -1.0f, 0.0f, 1.0f, Color4B(255, 0, 0, 255));
    QuadCommand cmd;
    cmd.init(0.0f, textures[0], state, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&cmd);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // The vertex counter counts indices drawn: one quad has 4 vertices but 6 indices.
    EXPECT_EQ(renderer->getDrawnVertices(), 6u);
    const test::PixelRect frame = readFrame();
    EXPECT_TRUE(isColor(frame, 10, 32, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(isColor(frame, 50, 32, Color4B(0, 0, 255, 255)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(RendererGLTest, PremultipliedBlendOfHalfTransparentQuad) {
    clearTo(0.0f, 0.0f, 1.0f, 1.0f);
    // Premultiplied half-transparent red over blue.
    V3F_C4B_T2F_Quad q = quad(-1.0f, -1.0f, 1.0f, 1.0f, Color4B(128, 0, 0, 128));
    QuadCommand cmd;
    cmd.init(0.0f, textures[0], state, BlendFunc::ALPHA_PREMULTIPLIED, &q, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&cmd);
    renderer->render();
    // src + dst * (1 - 128/255): 128, 0, 255 * 127/255; alpha 128 + 255 * 127/255.
    EXPECT_TRUE(isColor(32, 32, Color4B(128, 0, 127, 255), 1));
}

TEST_P(RendererGLTest, SameMaterialSpritesShareOneDrawUnlessOneSkipsBatching) {
    V3F_C4B_T2F_Quad q[3] = {quad(-1, -1, 0, 0, Color4B::WHITE), quad(0, 0, 1, 1, Color4B::WHITE),
                             quad(-1, 0, 0, 1, Color4B::WHITE)};
    // With no skipping, one draw serves all three. Skipping the middle one splits the run into 3
    // draws; skipping the first leaves the other two together, 2 draws. The 18 vertices are the
    // same in each case.
    const struct {
        int skipIndex;
        uint64_t draws;
    } cases[] = {{-1, 1}, {1, 3}, {0, 2}};
    for (const auto& c : cases) {
        QuadCommand cmds[3];
        test::GLCallJournal journal;
        renderer->resetDrawCounters();
        for (int i = 0; i < 3; ++i) {
            cmds[i].init(0.0f, textures[0], state, BlendFunc::ALPHA_PREMULTIPLIED, &q[i], 1, Mat4::IDENTITY,
                         0);
            cmds[i].setSkipBatching(i == c.skipIndex);
            renderer->addCommand(&cmds[i]);
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws) << c.skipIndex;
        EXPECT_EQ(journal.count("glDrawElements"), c.draws) << c.skipIndex;
        EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    }
}

TEST_P(RendererGLTest, FlushesAtTheVertexAndIndexLimits) {
    // 16384 quads as one triangles command: exactly 65536 vertices and
    // 98304 indices.
    const int32_t quads = Renderer::kVBOSize / 4;
    // Quads of no area: the test is about counts, so nothing needs to be rasterised. The extra one
    // at the end supplies the vertices of the small command.
    std::vector<V3F_C4B_T2F_Quad> data(static_cast<size_t>(quads) + 1, quad(0, 0, 0, 0, Color4B::WHITE));
    std::vector<unsigned short> indices(static_cast<size_t>(quads) * 6);
    for (int32_t i = 0; i < quads; ++i) {
        const unsigned short pattern[6] = {0, 1, 2, 3, 2, 1};
        for (int k = 0; k < 6; ++k) {
            // The highest value is 16383 * 4 + 3 = 65535, the largest an unsigned short can hold.
            indices[static_cast<size_t>(i * 6 + k)] = static_cast<unsigned short>(i * 4 + pattern[k]);
        }
    }
    TrianglesCommand full;
    TrianglesCommand::Triangles t{&data[0].tl, indices.data(), quads * 4, quads * 6};
    full.init(0.0f, textures[0]->getName(), state, BlendFunc::DISABLE, t, Mat4::IDENTITY);
    // One more vertex (and index) than fits.
    TrianglesCommand extraVertex;
    TrianglesCommand::Triangles one{&data[static_cast<size_t>(quads)].tl, indices.data(), 3, 3};
    extraVertex.init(0.0f, textures[0]->getName(), state, BlendFunc::DISABLE, one, Mat4::IDENTITY);

    renderer->addCommand(&full);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);

    // Starts the counters afresh for the second frame. The full command plus three vertices makes
    // 65539, so the renderer must flush between the two; all 98304 + 3 indices are still drawn.
    renderer->resetDrawCounters();
    renderer->addCommand(&full);
    renderer->addCommand(&extraVertex);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), static_cast<uint64_t>(quads * 6 + 3));
}

TEST_P(RendererGLTest, OversizedTrianglesCommandDrawsUnbatched) {
    // More indices than the staging array holds.
    const int32_t tris = Renderer::kIndexVBOSize / 3 + 1;
    std::vector<V3F_C4B_T2F> verts(3);
    verts[0] = vertex(-1, -1, Color4B(0, 255, 0, 255), 0, 0);
    verts[1] = vertex(1, -1, Color4B(0, 255, 0, 255), 0, 0);
    verts[2] = vertex(-1, 1, Color4B(0, 255, 0, 255), 0, 0);
    std::vector<unsigned short> indices(static_cast<size_t>(tris) * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
        // Repeats the same three corners, so the command is oversized by its index count alone;
        // its three vertices would fit.
        indices[i] = static_cast<unsigned short>(i % 3);
    }
    clearTo(0, 0, 0, 1);
    V3F_C4B_T2F_Quad small = quad(0.5f, 0.5f, 1.0f, 1.0f, Color4B(255, 0, 0, 255));
    QuadCommand before;
    QuadCommand after;
    TrianglesCommand big;
    before.init(0.0f, textures[0], state, BlendFunc::DISABLE, &small, 1, Mat4::IDENTITY, 0);
    after.init(0.0f, textures[0], state, BlendFunc::DISABLE, &small, 1, Mat4::IDENTITY, 0);
    big.init(0.0f, textures[0]->getName(), state, BlendFunc::DISABLE,
             TrianglesCommand::Triangles{verts.data(), indices.data(), 3, tris * 3}, Mat4::IDENTITY);
    // The small quads share a material, yet the big command between them has to keep its place:
    // the first quad is flushed, the big one drawn on its own and the second quad batched afresh,
    // 3 draws.
    renderer->addCommand(&before);
    renderer->addCommand(&big);
    renderer->addCommand(&after);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    const test::PixelRect frame = readFrame();
    EXPECT_TRUE(isColor(frame, 5, 5, Color4B(0, 255, 0, 255)));    // the big triangle
    EXPECT_TRUE(isColor(frame, 60, 60, Color4B(255, 0, 0, 255)));  // the quad drawn after it
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(RendererGLTest, QuadCommandBeyondTheSharedIndicesDrawsEveryQuad) {
    const int32_t count = 11000;
    std::vector<V3F_C4B_T2F_Quad> quads(count, quad(0, 0, 0, 0, Color4B::WHITE));
    // Only the last quad, past the 10922 the shared array covers, is visible.
    quads.back() = quad(-1, -1, 1, 1, Color4B(255, 0, 0, 255));
    clearTo(0, 0, 0, 1);
    QuadCommand cmd;
    // 11000 quads are 44000 vertices and 66000 indices. The shared array ends at 10922 quads or
    // 65532 indices, so the remaining 78 quads need indices from elsewhere, and still the command
    // has to go out as one draw.
    cmd.init(0.0f, textures[0], state, BlendFunc::DISABLE, quads.data(), count, Mat4::IDENTITY, 0);
    renderer->addCommand(&cmd);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), static_cast<uint64_t>(count) * 6);
    EXPECT_TRUE(isColor(32, 32, Color4B(255, 0, 0, 255)));
}

TEST_P(RendererGLTest, HundredBatchedQuadsEqualHundredUnbatched) {
    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < 100; ++i) {
        // Neighbours overlap and are translucent, so the picture depends on the drawing order and
        // would show a batch that reordered its quads. The colours stay in range: i * 2 reaches
        // 198.
        const float x = -1.0f + 0.02f * static_cast<float>(i);
        const float y = -1.0f + 0.015f * static_cast<float>(i);
        quads.push_back(
            quad(x, y, x + 0.3f, y + 0.4f,
                 Color4B(static_cast<uint8_t>(i * 2), static_cast<uint8_t>(255 - i * 2), 60, 200)));
    }
    std::vector<test::PixelRect> images;
    for (int pass = 0; pass < 2; ++pass) {
        const bool unbatched = pass == 1;
        // Sized before queueing: the renderer holds the addresses of these elements, and a vector
        // that grew would move them.
        std::vector<QuadCommand> cmds(100);
        Mat4 shift = Mat4::IDENTITY;
        shift.m[12] = 0.05f;
        clearTo(0, 0, 0, 1);
        renderer->resetDrawCounters();
        for (int i = 0; i < 100; ++i) {
            cmds[static_cast<size_t>(i)].init(0.0f, textures[0], state, BlendFunc::ALPHA_PREMULTIPLIED,
                                              &quads[static_cast<size_t>(i)], 1, shift, 0);
            cmds[static_cast<size_t>(i)].setSkipBatching(unbatched);
            renderer->addCommand(&cmds[static_cast<size_t>(i)]);
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), unbatched ? 100u : 1u);
        images.push_back(readFrame());
    }
    EXPECT_TRUE(samePixels(images[1], images[0]));
}

TEST_P(RendererGLTest, BatchTableGrowsBy40Percent) {
    std::vector<V3F_C4B_T2F_Quad> quads(700, quad(0, 0, 0, 0, Color4B::WHITE));
    std::vector<QuadCommand> cmds(700);
    for (size_t i = 0; i < cmds.size(); ++i) {
        // Alternating textures give neighbours different materials, so nothing merges and 700
        // commands need 700 batches.
        cmds[i].init(0.0f, textures[i % 2], state, BlendFunc::DISABLE, &quads[i], 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&cmds[i]);
    }
    EXPECT_EQ(renderer->getBatchTableCapacity(), 500);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 700u);
    // The table grew twice: 500 * 1.4 = 700, which 700 batches fill, and then 700 * 1.4, which in
    // floating point falls just under 980 and is cut to 979.
    EXPECT_EQ(renderer->getBatchTableCapacity(), 979);
}

TEST_P(RendererGLTest, TwoDimensionalFrameLeavesCullAndDepthStateAlone) {
    // Turned on by direct GL calls, so the checks at the end see whether the 2D frame touched
    // them.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    V3F_C4B_T2F_Quad q = quad(-1, -1, 1, 1, Color4B::WHITE);
    QuadCommand cmd;
    cmd.init(0.0f, textures[0], state, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY, 0);
    // The steps record when each callback ran. negative is queued last but has order -1, so it
    // must come first, giving 1 and 2.
    int order[2] = {0, 0};
    int step = 0;
    CustomCommand custom;
    custom.init(0.0f);
    custom.func = [&] { order[1] = ++step; };
    CustomCommand negative;
    negative.init(-1.0f);
    negative.func = [&] { order[0] = ++step; };
    renderer->addCommand(&cmd);
    renderer->addCommand(&custom);
    renderer->addCommand(&negative);
    renderer->render();
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(depthWrite, GL_TRUE);
}

// On a driver that rasterises at a flush, a long run of commands is drawn
// in chunks of kChunkVertices vertices; the picture is the same either way.
TEST_P(RendererGLTest, LongRunsDrawInChunksWithTheSamePicture) {
    // 904 quads more than one chunk holds, so the chunked route needs exactly 2 draws.
    const int count = Renderer::kChunkVertices / 4 + 904;
    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < count; ++i) {
        // A grid of 97 columns with steps of about 0.02 under quads 0.1 wide: they overlap
        // heavily, so a chunk boundary that lost or reordered quads would change the blended
        // picture.
        const float x = -1.0f + 1.9f * static_cast<float>(i % 97) / 97.0f;
        const float y = -1.0f + 1.9f * static_cast<float>(i / 97) / 97.0f;
        quads.push_back(
            quad(x, y, x + 0.1f, y + 0.1f,
                 Color4B(static_cast<uint8_t>(i % 251), static_cast<uint8_t>(i % 13 * 19), 90, 160)));
    }
    std::vector<test::PixelRect> images;
    for (const bool chunked : {true, false}) {
        SCOPED_TRACE(chunked ? "chunked" : "one draw");
        renderer->setFlushDriven(chunked);
        std::vector<QuadCommand> cmds(static_cast<size_t>(count));
        clearTo(0, 0, 0, 1);
        renderer->resetDrawCounters();
        for (size_t i = 0; i < cmds.size(); ++i) {
            cmds[i].init(0.0f, textures[0], state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1,
                         Mat4::IDENTITY, 0);
            renderer->addCommand(&cmds[i]);
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), chunked ? 2u : 1u);
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<uint64_t>(count) * 6);
        images.push_back(readFrame());
    }
    EXPECT_TRUE(samePixels(images[1], images[0]));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Quad commands draw with the quad pattern the index buffer keeps; a
// command with indices of its own replaces them for its flush, and the
// next quads must not draw with what it left.
TEST_P(RendererGLTest, QuadsDrawRightAroundACommandWithIndicesOfItsOwn) {
    // A triangle over the left half, its corners given in reverse order.
    std::vector<V3F_C4B_T2F> verts = {vertex(-1, -1, Color4B(0, 255, 0, 255), 0, 0),
                                      vertex(0, -1, Color4B(0, 255, 0, 255), 0, 0),
                                      vertex(-1, 1, Color4B(0, 255, 0, 255), 0, 0)};
    unsigned short indices[3] = {2, 1, 0};
    TrianglesCommand triangle;
    triangle.init(0.0f, textures[0]->getName(), state, BlendFunc::DISABLE,
                  TrianglesCommand::Triangles{verts.data(), indices, 3, 3}, Mat4::IDENTITY);
    V3F_C4B_T2F_Quad right = quad(0.5f, -1.0f, 1.0f, 1.0f, Color4B(255, 0, 0, 255));
    V3F_C4B_T2F_Quad top = quad(-0.5f, 0.5f, 0.0f, 1.0f, Color4B(0, 0, 255, 255));
    QuadCommand first;
    QuadCommand second;
    first.init(0.0f, textures[0], state, BlendFunc::DISABLE, &right, 1, Mat4::IDENTITY, 0);
    second.init(0.0f, textures[0], state, BlendFunc::DISABLE, &top, 1, Mat4::IDENTITY, 0);
    // The first round puts the triangle between the quads, the second leaves it out. So the quads
    // are checked right after foreign indices in the same frame and again in the frame that
    // follows.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "with the triangle" : "quads only, after it");
        clearTo(0, 0, 0, 1);
        renderer->addCommand(&first);
        if (frame == 0) {
            // Skips batching, so it sits in a flush of its own between the quads.
            triangle.setSkipBatching(true);
            renderer->addCommand(&triangle);
        }
        renderer->addCommand(&second);
        renderer->render();
        const test::PixelRect frameImage = readFrame();
        EXPECT_TRUE(isColor(frameImage, 60, 32, Color4B(255, 0, 0, 255)));
        EXPECT_TRUE(isColor(frameImage, 20, 60, Color4B(0, 0, 255, 255)));
        // This pixel lies inside the triangle and outside both quads: green in the first round,
        // and black in the second, when nothing may be left of the triangle.
        EXPECT_TRUE(isColor(frameImage, 4, 8, frame == 0 ? Color4B(0, 255, 0, 255) : Color4B(0, 0, 0, 255)));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A sprite's quad: four vertices indexed by the shared pattern, which the
// renderer copies to world space as soon as it is queued.
TrianglesCommand::Triangles patternQuad(V3F_C4B_T2F_Quad* q) {
    // Passing the shared pattern's own address lets init recognise the command as a quad without
    // reading the indices. The cast is there because the struct field is not const; the shared
    // array must not be written through it.
    return TrianglesCommand::Triangles{
        &q->tl, const_cast<unsigned short*>(TrianglesCommand::quadPatternIndices()), 4, 6};
}

// A 2D affine model-view: turned, scaled and moved.
Mat4 turnedAndMoved(float angle, float scale, float x, float y) {
    // The matrix is column-major: entries 0, 1 and 4, 5 are the turned and scaled axes, 12 and 13
    // the offset. The angle is in radians and positive angles turn counter-clockwise. With angle 0
    // and scale 1 it is a plain translation.
    Mat4 m = Mat4::IDENTITY;
    m.m[0] = std::cos(angle) * scale;
    m.m[1] = std::sin(angle) * scale;
    m.m[4] = -std::sin(angle) * scale;
    m.m[5] = std::cos(angle) * scale;
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// Quads copied when queued draw what the same quads transformed at render
// draw, in as many draws, across more than one run of copies and across
// material changes.
TEST_P(RendererGLTest, QuadsCopiedWhenQueuedDrawAsQuadsTransformedAtRender) {
    // 300 quads more than one chunk's worth of vertices, so the copies spill into a further run.
    const int count = Renderer::kChunkVertices / 4 + 300;
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<Mat4> views;
    for (int i = 0; i < count; ++i) {
        quads.push_back(
            quad(-0.05f, -0.05f, 0.05f, 0.05f,
                 Color4B(static_cast<uint8_t>(i % 251), static_cast<uint8_t>(i % 7 * 30), 90, 150)));
        // The growing angle, five scales from 0.5 to 1.3 and a grid 89 wide give neighbours
        // different matrices, so a copy made with the wrong one would show in the picture.
        views.push_back(turnedAndMoved(0.01f * static_cast<float>(i), 0.5f + static_cast<float>(i % 5) * 0.2f,
                                       -0.95f + 1.9f * static_cast<float>(i % 89) / 89.0f,
                                       -0.95f + 1.9f * static_cast<float>(i / 89 % 89) / 89.0f));
    }
    // Two material changes: the second texture for a stretch in the middle.
    auto textureOf = [this](int i) { return textures[i >= 1000 && i < 1200 ? 1 : 0]; };
    std::vector<test::PixelRect> images;
    std::vector<uint64_t> draws;
    for (const bool copied : {true, false}) {
        SCOPED_TRACE(copied ? "copied when queued" : "transformed at render");
        std::vector<TrianglesCommand> sprites(static_cast<size_t>(count));
        std::vector<QuadCommand> plain(static_cast<size_t>(count));
        clearTo(0, 0, 0, 1);
        renderer->resetDrawCounters();
        for (int i = 0; i < count; ++i) {
            const auto k = static_cast<size_t>(i);
            if (copied) {
                sprites[k].init(0.0f, textureOf(i), state, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                                patternQuad(&quads[k]), views[k], 0);
                renderer->addCommand(&sprites[k]);
            } else {
                plain[k].init(0.0f, textureOf(i), state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &quads[k], 1,
                              views[k], 0);
                renderer->addCommand(&plain[k]);
            }
        }
        // The queue still lists every command.
        EXPECT_EQ(renderer->getRenderQueue(0).getSubQueue(RenderQueue::GLOBALZ_ZERO).size(),
                  static_cast<size_t>(count));
        renderer->render();
        draws.push_back(renderer->getDrawnBatches());
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<uint64_t>(count) * 6);
        images.push_back(readFrame());
    }
    // Both textures are the same white, so a lost or extra material change shows up here and not
    // in the pixels.
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_TRUE(samePixels(images[1], images[0]));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A command queued twice in one frame (a brush stamped at several places
// into a render texture) draws at each place it was queued with.
TEST_P(RendererGLTest, QuadQueuedTwiceDrawsWhereItWasEachTime) {
    clearTo(0, 0, 0, 1);
    V3F_C4B_T2F_Quad q = quad(-0.25f, -0.25f, 0.25f, 0.25f, Color4B(255, 0, 0, 255));
    TrianglesCommand brush;
    brush.init(0.0f, textures[0], state, BlendFunc::DISABLE, patternQuad(&q),
               turnedAndMoved(0, 1, -0.5f, -0.5f), 0);
    renderer->addCommand(&brush);
    // Initialising the same object again overwrites its matrix while the first entry is still
    // queued. The lower left quad can appear because its vertices were transformed when it was
    // added.
    brush.init(0.0f, textures[0], state, BlendFunc::DISABLE, patternQuad(&q),
               turnedAndMoved(0, 1, 0.5f, 0.5f), 0);
    renderer->addCommand(&brush);
    renderer->render();
    const test::PixelRect frame = readFrame();
    EXPECT_TRUE(isColor(frame, 16, 16, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(isColor(frame, 48, 48, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(isColor(frame, 16, 48, Color4B(0, 0, 0, 255)));
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
}

// Copied quads keep their place among commands drawn the ordinary way:
// other commands in between, a skip-batching one, and a negative global
// order that draws first whenever it was queued.
TEST_P(RendererGLTest, CopiedQuadsKeepTheirPlaceAmongOtherCommands) {
    clearTo(0, 0, 0, 1);
    V3F_C4B_T2F_Quad whole = quad(-1, -1, 1, 1, Color4B(255, 0, 0, 255));
    V3F_C4B_T2F_Quad left = quad(-1, -1, 0, 1, Color4B(0, 255, 0, 255));
    V3F_C4B_T2F_Quad topLeft = quad(-1, 0, 0, 1, Color4B(0, 0, 255, 255));
    V3F_C4B_T2F_Quad topRight = quad(0.5f, 0.5f, 1, 1, Color4B(255, 255, 0, 255));
    V3F_C4B_T2F_Quad everywhere = quad(-1, -1, 1, 1, Color4B(255, 255, 255, 255));
    TrianglesCommand red;
    QuadCommand green;
    TrianglesCommand blue;
    TrianglesCommand yellowSkipping;
    TrianglesCommand whiteFirst;
    red.init(0.0f, textures[0], state, BlendFunc::DISABLE, patternQuad(&whole), Mat4::IDENTITY, 0);
    // The one quad here that is transformed at render, placed between copied ones so that both
    // kinds have to keep their order among each other.
    green.init(0.0f, textures[0], state, BlendFunc::DISABLE, &left, 1, Mat4::IDENTITY, 0);
    blue.init(0.0f, textures[0], state, BlendFunc::DISABLE, patternQuad(&topLeft), Mat4::IDENTITY, 0);
    yellowSkipping.init(0.0f, textures[0], state, BlendFunc::DISABLE, patternQuad(&topRight), Mat4::IDENTITY,
                        0);
    yellowSkipping.setSkipBatching(true);
    // Covers the whole surface, so if it were drawn in queueing order it would hide all the
    // others; order -1 has to bring it to the start of the frame.
    whiteFirst.init(-1.0f, textures[0], state, BlendFunc::DISABLE, patternQuad(&everywhere), Mat4::IDENTITY,
                    0);
    int customStep = 0;
    CustomCommand custom;
    custom.init(0.0f);
    custom.func = [&customStep] { customStep = 1; };
    renderer->addCommand(&red);
    renderer->addCommand(&green);
    renderer->addCommand(&custom);
    renderer->addCommand(&blue);
    renderer->addCommand(&yellowSkipping);
    renderer->addCommand(&whiteFirst);
    renderer->render();
    const test::PixelRect frame = readFrame();
    EXPECT_EQ(customStep, 1);
    EXPECT_TRUE(isColor(frame, 16, 48, Color4B(0, 0, 255, 255)));    // blue over green
    EXPECT_TRUE(isColor(frame, 16, 16, Color4B(0, 255, 0, 255)));    // green over red
    EXPECT_TRUE(isColor(frame, 40, 16, Color4B(255, 0, 0, 255)));    // red over white
    EXPECT_TRUE(isColor(frame, 60, 60, Color4B(255, 255, 0, 255)));  // yellow last
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Runs of quads whose vertices are all opaque white draw with the sprite
// program's untinted twin; a run with any other colour in it draws with the
// colour. Either way the pixels are those drawn with the colour.
TEST_P(RendererGLTest, OpaqueWhiteRunsDrawWithoutTheColourAndTheSamePixels) {
    // Texels of every kind: opaque, half transparent, clear.
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 200, 100, 50, 0};
    Texture2D* checker = new Texture2D();
    ASSERT_TRUE(
        checker->initWithData(texels, sizeof texels, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    // Nearest sampling keeps the texels apart; smoothing would mix the opaque, half transparent
    // and clear ones where they meet.
    checker->setAliasTexParameters();
    GLProgram* sprite = state->getGLProgram();
    GLProgram* twin = GLProgramCache::getInstance()->getUntintedTwin(sprite);
    // Asserted because the twin is read through this pointer further down, and a name of 0 means
    // no program in GL, which would make the comparison worthless.
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(twin->getProgram(), 0u);

    const Color4B white(255, 255, 255, 255);
    const struct {
        const char* name;
        Color4B odd;
        bool drawsUntinted;
    } cases[] = {
        {"all opaque white", white, true},
        {"one tinted", Color4B(255, 64, 0, 255), false},
        {"one half transparent", Color4B(255, 255, 255, 128), false},
    };
    const int count = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<V3F_C4B_T2F_Quad> quads;
        for (int i = 0; i < count; ++i) {
            // One odd quad in the middle of the 40 is enough: a check that looked at just the ends
            // of the run would miss it.
            quads.push_back(quad(-0.2f, -0.2f, 0.2f, 0.2f, i == 17 ? c.odd : white));
        }
        std::vector<test::PixelRect> images;
        std::vector<GLint> programs;
        for (const bool untinted : {true, false}) {
            // With the switch on the renderer may pick the twin; off, it has to use the sprite
            // program. images[0] and images[1] are the same scene by these two routes.
            renderer->setDrawsUntintedWithoutColor(untinted);
            std::vector<TrianglesCommand> commands(static_cast<size_t>(count));
            clearTo(0.1f, 0.2f, 0.3f, 1.0f);
            for (int i = 0; i < count; ++i) {
                const auto k = static_cast<size_t>(i);
                commands[k].init(
                    0.0f, checker, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, patternQuad(&quads[k]),
                    turnedAndMoved(0.3f * static_cast<float>(i), 1.0f + static_cast<float>(i % 3) * 0.5f,
                                   -0.8f + 0.4f * static_cast<float>(i % 5),
                                   -0.8f + 0.2f * static_cast<float>(i / 5)),
                    0);
                renderer->addCommand(&commands[k]);
            }
            renderer->render();
            GLint current = 0;
            // The 40 quads share a material and form one run, so the program still in use after
            // render is the one that drew them.
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            programs.push_back(current);
            images.push_back(readFrame());
        }
        EXPECT_TRUE(samePixels(images[0], images[1]));
        EXPECT_EQ(programs[0],
                  static_cast<GLint>(c.drawsUntinted ? twin->getProgram() : sprite->getProgram()));
        EXPECT_EQ(programs[1], static_cast<GLint>(sprite->getProgram()));
    }
    checker->release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An object that owns a queued command, as a node owns the commands it
// queues while it is visited.
class CommandOwner : public Ref {
public:
    // The flag belongs to the test and must outlive the owner, since the destructor writes through
    // the pointer.
    explicit CommandOwner(bool* destroyed) : _destroyed(destroyed) {}
    ~CommandOwner() override { *_destroyed = true; }
    // Held by value, so it dies with its owner: deleting the owner while the command is queued
    // would leave the renderer a dangling pointer.
    CustomCommand command;

private:
    bool* _destroyed;
};

// A command run at render (a script's draw) releases the owner of a command
// queued after it: the later command still runs, and its owner goes when
// the pool drains; once the queue is drawn, a last release deletes at once.
TEST_P(RendererGLTest, AnObjectReleasedWhileItsCommandIsQueuedLivesUntilThePoolDrains) {
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    bool destroyed = false;
    auto* owner = new CommandOwner(&destroyed);
    int laterRuns = 0;
    CustomCommand first;
    first.init(0.0f);
    // Gives up the owner's one reference in the middle of render, before owner->command has had
    // its turn. The release must put off the deletion, or the next queue entry would be gone.
    first.func = [owner] { owner->release(); };
    owner->command.init(0.0f);
    owner->command.func = [&laterRuns] { ++laterRuns; };
    renderer->addCommand(&first);
    renderer->addCommand(&owner->command);
    renderer->render();
    EXPECT_EQ(laterRuns, 1);
    // Still alive after its last reference was given up: the deletion waits for the pool.
    EXPECT_FALSE(destroyed);
    pool->clear();
    EXPECT_TRUE(destroyed);

    bool deletedAtOnce = false;
    (new CommandOwner(&deletedAtOnce))->release();
    EXPECT_TRUE(deletedAtOnce);
}

// A queue dropped undrawn (the director going or resetting) ends the hold
// its commands kept: a last release deletes at once again.
TEST_P(RendererGLTest, DiscardingTheQueueEndsTheHoldOnDeletions) {
    CustomCommand queued;
    queued.init(0.0f);
    int runs = 0;
    queued.func = [&runs] { ++runs; };
    renderer->addCommand(&queued);
    // Nothing has been rendered here, so this call alone has to end the hold; the command itself
    // stays with the test and is simply forgotten by the queue.
    renderer->discardQueuedCommands();
    bool deletedAtOnce = false;
    (new CommandOwner(&deletedAtOnce))->release();
    EXPECT_TRUE(deletedAtOnce);
    renderer->render();
    EXPECT_EQ(runs, 0);
}

TEST(Renderer, WithoutGLViewRenderOnlyForgetsTheQueues) {
    Renderer renderer;
    int calls = 0;
    CustomCommand cmd;
    cmd.func = [&calls] { ++calls; };
    // Queued without init, which is enough here: with no view the callback is not run, but the
    // queue must still be emptied, so that no pointer to this local is left in it.
    renderer.addCommand(&cmd);
    renderer.clear();
    renderer.render();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(renderer.getRenderQueue(0).size(), 0u);
}

}  // namespace
}  // namespace lark
