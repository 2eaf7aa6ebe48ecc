// The texture atlas: quad editing, capacity changes, the refused
// out-of-range edits, and drawing any run of quads with one call, the GL
// vertex buffer refreshed once per draw and only when edited.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::GLTest;

// A quad whose corners all carry the tag as x position.
V3F_C4B_T2F_Quad tagged(char tag) {
    V3F_C4B_T2F_Quad quad;
    // All four corners get the same position, so a quad stays recognisable whichever corner is
    // read. Colours and texture coordinates do not matter to the edit tests.
    for (V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        v->vertices = Vec3(static_cast<float>(tag), 0, 0);
    }
    return quad;
}

// The used quads as their tags ('0' for an all-zero quad).
std::string tags(TextureAtlas& atlas) {
    std::string text;
    // getQuads marks the atlas dirty, so calling this helper changes the flag that
    // DirtyFlagFollowsTheEdits checks.
    const V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    for (int64_t i = 0; i < atlas.getTotalQuads(); ++i) {
        const float x = quads[i].tl.vertices.x;
        // Zero is written as the character '0' because a raw zero would put an invisible NUL into
        // the text being compared.
        text += x == 0.0f ? '0' : static_cast<char>(x);
    }
    return text;
}

void fill(TextureAtlas& atlas, const std::string& content) {
    // Updating the slot just past the used quads extends the total by one, so filling an empty
    // atlas in order leaves exactly content.size() quads in use.
    for (size_t i = 0; i < content.size(); ++i) {
        const V3F_C4B_T2F_Quad quad = tagged(content[i]);
        atlas.updateQuad(&quad, static_cast<int64_t>(i));
    }
}

// Edits run without GL: the atlas is made with the settings store's
// default (no vertex-array objects) and the test context current.
class TextureAtlasEditTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // With no context the atlas stays uninitialised, as setting it up needs GL.
        if (context != nullptr) {
            ASSERT_TRUE(atlas.initWithTexture(nullptr, 8));
        }
    }
    TextureAtlas atlas;
};

TEST_F(TextureAtlasEditTest, InitialisationWritesTheIndicesAndMarksDirty) {
    EXPECT_EQ(atlas.getCapacity(), 8);
    EXPECT_EQ(atlas.getTotalQuads(), 0);
    // Dirty from the start, since the GL buffer has not yet received any quads.
    EXPECT_TRUE(atlas.isDirty());
    // Quad i owns vertices 4i to 4i + 3 and is drawn as two triangles, 0 1 2 and 3 2 1, that share
    // the edge between 1 and 2.
    const uint16_t expected[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(atlas.getIndices()[i], expected[i]) << i;
    }
    // The fourth index of quad 7 is its highest vertex, 4 * 7 + 3 = 31, which shows that the
    // pattern runs to the end of the capacity.
    EXPECT_EQ(atlas.getIndices()[7 * 6 + 3], 31);
}

TEST_F(TextureAtlasEditTest, EditsGiveTheirOrder) {
    struct Case {
        const char* name;
        const char* start;
        void (*edit)(TextureAtlas&);
        const char* expected;
    };
    // Static, so the lambdas can use it without a capture; only lambdas that capture nothing
    // convert to the plain function pointer in Case.
    static const V3F_C4B_T2F_Quad x = tagged('X');
    // With three arguments moveQuadsFromIndex takes old index, amount and new index: 3, 2, 0 lifts
    // DE out of ABCDE and gives DEABC. With two it copies the whole tail and keeps the total:
    // moving CD from 2 to 3 leaves ABCC, as D lands beyond the four used quads, and moving it to 1
    // leaves ACDD.
    const Case kCases[] = {
        {"update 5 of empty", "", [](TextureAtlas& a) { a.updateQuad(&x, 5); }, "00000X"},
        {"update inside", "ABC", [](TextureAtlas& a) { a.updateQuad(&x, 1); }, "AXC"},
        {"insert at 0", "AB", [](TextureAtlas& a) { a.insertQuad(&x, 0); }, "XAB"},
        {"insert at end", "AB", [](TextureAtlas& a) { a.insertQuad(&x, 2); }, "ABX"},
        {"insert then remove 0", "AB",
         [](TextureAtlas& a) {
             a.insertQuad(&x, 0);
             a.removeQuadAtIndex(0);
         },
         "AB"},
        {"remove last", "ABC", [](TextureAtlas& a) { a.removeQuadAtIndex(2); }, "AB"},
        {"remove 2 at 1", "ABCDE", [](TextureAtlas& a) { a.removeQuadsAtIndex(1, 2); }, "ADE"},
        {"move 3,2 to 0", "ABCDE", [](TextureAtlas& a) { a.moveQuadsFromIndex(3, 2, 0); }, "DEABC"},
        {"move 0,2 to 3", "ABCDE", [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 2, 3); }, "CDEAB"},
        {"move to same", "ABCDE", [](TextureAtlas& a) { a.moveQuadsFromIndex(1, 2, 1); }, "ABCDE"},
        {"move tail up", "ABCD", [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 3); }, "ABCC"},
        {"move tail down", "ABCD", [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 1); }, "ACDD"},
        {"fill empty", "ABCD", [](TextureAtlas& a) { a.fillWithEmptyQuadsFromIndex(1, 2); }, "A00D"},
        {"increase total", "AB", [](TextureAtlas& a) { a.increaseTotalQuadsWith(2); }, "AB00"},
        {"remove all", "ABC", [](TextureAtlas& a) { a.removeAllQuads(); }, ""},
    };
    for (const Case& c : kCases) {
        // A new atlas for each case, so no result depends on the edits of an earlier one.
        TextureAtlas a;
        ASSERT_TRUE(a.initWithTexture(nullptr, 8));
        fill(a, c.start);
        c.edit(a);
        EXPECT_EQ(tags(a), c.expected) << c.name;
    }
}

TEST_F(TextureAtlasEditTest, OutOfRangeEditsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        void (*edit)(TextureAtlas&);
    };
    static const V3F_C4B_T2F_Quad x = tagged('X');
    // Each case starts with 3 used quads of 8. Some limits come from the used count, others from
    // the capacity: inserting at 4 skips slot 3, and removing 3 from index 1 would need 4 quads.
    // Increasing by 6, filling 3 from index 6 and moving the tail of 3 to 6 would each end at 9.
    const Case kCases[] = {
        {"update at capacity", [](TextureAtlas& a) { a.updateQuad(&x, 8); }},
        {"update below 0", [](TextureAtlas& a) { a.updateQuad(&x, -1); }},
        {"update null", [](TextureAtlas& a) { a.updateQuad(nullptr, 0); }},
        {"insert past the end", [](TextureAtlas& a) { a.insertQuad(&x, 4); }},
        {"insert below 0", [](TextureAtlas& a) { a.insertQuad(&x, -1); }},
        {"remove past the end", [](TextureAtlas& a) { a.removeQuadAtIndex(3); }},
        {"remove below 0", [](TextureAtlas& a) { a.removeQuadAtIndex(-1); }},
        {"remove too many", [](TextureAtlas& a) { a.removeQuadsAtIndex(1, 3); }},
        {"remove negative amount", [](TextureAtlas& a) { a.removeQuadsAtIndex(1, -1); }},
        {"increase past capacity", [](TextureAtlas& a) { a.increaseTotalQuadsWith(6); }},
        {"increase negative", [](TextureAtlas& a) { a.increaseTotalQuadsWith(-1); }},
        {"move block past the used quads", [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 2, 2); }},
        {"move block from past the used quads", [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 2, 0); }},
        {"move tail past capacity", [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 6); }},
        {"move tail from past the end", [](TextureAtlas& a) { a.moveQuadsFromIndex(4, 0); }},
        {"fill past capacity", [](TextureAtlas& a) { a.fillWithEmptyQuadsFromIndex(6, 3); }},
        {"fill below 0", [](TextureAtlas& a) { a.fillWithEmptyQuadsFromIndex(-2, 3); }},
    };
    for (const Case& c : kCases) {
        TextureAtlas a;
        ASSERT_TRUE(a.initWithTexture(nullptr, 8));
        fill(a, "ABC");
        // Captured after the fill, so a message found below can only come from the edit under
        // test.
        test::LogCapture logs;
        c.edit(a);
        EXPECT_EQ(tags(a), "ABC") << c.name;
        EXPECT_EQ(a.getCapacity(), 8) << c.name;
        // A refusal must leave a message in the log as well as the atlas unchanged.
        EXPECT_FALSE(logs.empty()) << c.name;
    }
    // Inserting into a full atlas.
    TextureAtlas full;
    ASSERT_TRUE(full.initWithTexture(nullptr, 2));
    fill(full, "AB");
    test::LogCapture logs;
    // Index 0 is valid, so the full capacity is the one thing that can refuse this insertion.
    full.insertQuad(&x, 0);
    EXPECT_EQ(tags(full), "AB");
    EXPECT_TRUE(logs.contains("full"));
}

TEST_F(TextureAtlasEditTest, DirtyFlagFollowsTheEdits) {
    TextureAtlas a;
    // Before initialisation there is nothing to send to GL, so the flag starts out false.
    EXPECT_FALSE(a.isDirty());
    ASSERT_TRUE(a.initWithTexture(nullptr, 4));
    a.drawQuads();  // nothing in use: nothing drawn, still dirty
    EXPECT_TRUE(a.isDirty());
    fill(a, "AB");
    // The arguments are count and then start. Drawing sends the quads to the GL buffer and clears
    // the flag.
    a.drawNumberOfQuads(2, 0);
    EXPECT_FALSE(a.isDirty());
    // These four edits leave the flag alone. The order keeps them valid: the total goes from 0 to
    // 1, then that one quad is cleared and copied to slot 1, which fits the capacity of 4.
    a.removeAllQuads();
    a.increaseTotalQuadsWith(1);
    a.fillWithEmptyQuadsFromIndex(0, 1);
    a.moveQuadsFromIndex(0, 1);
    EXPECT_FALSE(a.isDirty());
    // The returned pointer allows writing, so the atlas counts the call itself as an edit, whether
    // or not anything is written.
    a.getQuads();
    EXPECT_TRUE(a.isDirty());
}

TEST_F(TextureAtlasEditTest, DescriptionCountsTheQuads) {
    fill(atlas, "ABC");
    EXPECT_EQ(atlas.getDescription(), "<TextureAtlas | totalQuads = 3>");
}

TEST_F(TextureAtlasEditTest, ResizeKeepsClampsAndZeroFills) {
    fill(atlas, "ABCDE");
    // Resizing to the current capacity succeeds and keeps the quads.
    EXPECT_TRUE(atlas.resizeCapacity(8));
    EXPECT_EQ(tags(atlas), "ABCDE");

    // Shrinking below the used count cuts the total down with the capacity, so D and E are lost.
    EXPECT_TRUE(atlas.resizeCapacity(3));
    EXPECT_EQ(atlas.getCapacity(), 3);
    EXPECT_EQ(tags(atlas), "ABC");

    EXPECT_TRUE(atlas.resizeCapacity(6));
    EXPECT_EQ(atlas.getCapacity(), 6);
    // Brings the slots added by the growth into use. They read as zero, so neither stale memory
    // nor the dropped D and E show up again.
    atlas.increaseTotalQuadsWith(3);
    EXPECT_EQ(tags(atlas), "ABC000");
    // The second index of quad 5 is 4 * 5 + 1 = 21, so growing has written indices for the new
    // quads too.
    EXPECT_EQ(atlas.getIndices()[5 * 6 + 1], 21);
    EXPECT_TRUE(atlas.isDirty());

    // Down to nothing and back: an empty capacity is no failure.
    EXPECT_TRUE(atlas.resizeCapacity(0));
    EXPECT_EQ(atlas.getCapacity(), 0);
    EXPECT_EQ(atlas.getTotalQuads(), 0);
    EXPECT_TRUE(atlas.resizeCapacity(2));
    fill(atlas, "AB");
    EXPECT_EQ(tags(atlas), "AB");
}

TEST_F(TextureAtlasEditTest, CapacitiesBeyondSixteenBitIndicesAreRefused) {
    test::LogCapture logs;
    TextureAtlas big;
    // One quad more would need vertex numbers that a 16-bit index cannot hold. The refusal leaves
    // the capacity at 0.
    EXPECT_FALSE(big.initWithTexture(nullptr, TextureAtlas::kMaxCapacity + 1));
    EXPECT_FALSE(big.initWithTexture(nullptr, -1));
    EXPECT_EQ(big.getCapacity(), 0);
    EXPECT_TRUE(logs.contains("16-bit"));

    fill(atlas, "AB");
    // A refused resize keeps both the capacity and the quads, so the caller can go on using the
    // atlas.
    EXPECT_FALSE(atlas.resizeCapacity(TextureAtlas::kMaxCapacity + 1));
    EXPECT_FALSE(atlas.resizeCapacity(-3));
    EXPECT_EQ(atlas.getCapacity(), 8);
    EXPECT_EQ(tags(atlas), "AB");

    // The largest addressable atlas: its last quad's indices end at 65535.
    TextureAtlas largest;
    ASSERT_TRUE(largest.initWithTexture(nullptr, TextureAtlas::kMaxCapacity));
    // Three places before the end is the last quad's fourth index, its highest vertex number.
    // 65535 there means 65536 vertices, or 16384 quads of four.
    EXPECT_EQ(largest.getIndices()[TextureAtlas::kMaxCapacity * 6 - 3], 65535);
}

// Drawing, once with vertex-array objects and mapped buffers and once with
// plain buffers.
class TextureAtlasDrawTest : public GLTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (context == nullptr) {
            return;
        }
        if (GetParam()) {
            test::useDriverCapabilities();
            // Makes sure the first variant really runs with vertex-array objects; otherwise both
            // variants could test the same path unnoticed.
            ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
        } else {
            test::useNoCapabilities();
        }
        // With white texels the drawn colour is the vertex colour, so the stripes can be compared
        // exactly.
        const std::vector<uint8_t> white(2 * 2 * 4, 255);
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                          Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 8));
        program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(program, nullptr);
        // The atlas is never handed a program and draws with the one in use, so the program and
        // its uniforms must be set before the first draw.
        program->use();
        // The stacks were reset by the fixture: the projection is identity.
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // Opaque black, matching kBlack, which stands for stripes that were not drawn.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        // Both pointers are still null when SetUp returned early.
        if (atlas != nullptr) {
            atlas->release();
        }
        if (texture != nullptr) {
            texture->release();
        }
        // Enabled vertex arrays are state outside the atlas, so they are switched off for the
        // tests that follow.
        GLStateCache::enableVertexAttribs(0);
        GLTest::TearDown();
    }

    // Quad i covers the i-th of four vertical stripes of the surface.
    static V3F_C4B_T2F_Quad stripe(int i, Color4B colour) {
        // The surface spans 2 units, so a stripe is 0.5 wide: stripe 0 runs from -1 to -0.5 and
        // stripe 3 from 0.5 to 1.
        const float x0 = -1.0f + 0.5f * static_cast<float>(i);
        const float x1 = x0 + 0.5f;
        V3F_C4B_T2F_Quad quad;
        quad.tl.vertices = Vec3(x0, 1, 0);
        quad.bl.vertices = Vec3(x0, -1, 0);
        quad.tr.vertices = Vec3(x1, 1, 0);
        quad.br.vertices = Vec3(x1, -1, 0);
        quad.tl.texCoords = {0, 0};
        quad.bl.texCoords = {0, 1};
        quad.tr.texCoords = {1, 0};
        quad.br.texCoords = {1, 1};
        for (V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            v->colors = colour;
        }
        return quad;
    }

    // The pixel in the middle of stripe i has the colour.
    ::testing::AssertionResult stripeIs(int i, const Color4B& colour) const {
        // Stripes are 16 pixels wide, so stripe 2 covers columns 32 to 47 and is probed at column
        // 40.
        return test::isColor(8 + 16 * i, 32, colour);
    }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
    GLProgram* program = nullptr;
};

const Color4B kColours[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255),
                            Color4B(255, 255, 0, 255)};
const Color4B kBlack(0, 0, 0, 255);

TEST_P(TextureAtlasDrawTest, AllQuadsOfOneTextureDrawWithOneCall) {
    for (int i = 0; i < 4; ++i) {
        const V3F_C4B_T2F_Quad quad = stripe(i, kColours[i]);
        atlas->updateQuad(&quad, i);
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    // The renderer's counters keep adding up, so the test notes them first and compares the
    // difference. It copes with a Director that has no renderer.
    const uint64_t batches = renderer != nullptr ? renderer->getDrawnBatches() : 0;
    const uint64_t vertices = renderer != nullptr ? renderer->getDrawnVertices() : 0;
    test::GLCallJournal journal;
    atlas->drawQuads();
    EXPECT_EQ(journal.count("glDrawElements"), 1u);
    bool sawDraw = false;
    for (const std::string& entry : journal.entries) {
        // 0x0004 is GL_TRIANGLES and 0x1403 is GL_UNSIGNED_SHORT. Four quads of six indices make
        // 24, starting at offset 0.
        sawDraw = sawDraw || entry == "glDrawElements(0x0004, 24, 0x1403, 0)";
    }
    EXPECT_TRUE(sawDraw);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(stripeIs(i, kColours[i])) << i;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->getName());
    if (renderer != nullptr) {
        EXPECT_EQ(renderer->getDrawnBatches(), batches + 1);
        // The statistics count indices and not stored vertices: 24 for four quads, where the
        // buffer holds 16.
        EXPECT_EQ(renderer->getDrawnVertices(), vertices + 24);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(TextureAtlasDrawTest, ARunOfQuadsDrawsOnlyThoseQuads) {
    for (int i = 0; i < 4; ++i) {
        const V3F_C4B_T2F_Quad quad = stripe(i, kColours[i]);
        atlas->updateQuad(&quad, i);
    }
    test::GLCallJournal journal;
    atlas->drawNumberOfQuads(2, 1);
    bool sawDraw = false;
    for (const std::string& entry : journal.entries) {
        // Two quads make 12 indices. The last argument is a byte offset: one skipped quad has 6
        // indices of 2 bytes, which also happens to be 12.
        sawDraw = sawDraw || entry == "glDrawElements(0x0004, 12, 0x1403, 12)";
    }
    EXPECT_TRUE(sawDraw);
    EXPECT_TRUE(stripeIs(0, kBlack));
    EXPECT_TRUE(stripeIs(1, kColours[1]));
    EXPECT_TRUE(stripeIs(2, kColours[2]));
    EXPECT_TRUE(stripeIs(3, kBlack));
}

TEST_P(TextureAtlasDrawTest, MovedQuadsDrawInTheirNewPlaces) {
    // Quad k carries the colour k but the geometry of stripe k; moving the
    // block 2,2 to 0 then drawing the first two quads shows stripes 2 and 3.
    for (int i = 0; i < 4; ++i) {
        const V3F_C4B_T2F_Quad quad = stripe(i, kColours[i]);
        atlas->updateQuad(&quad, i);
    }
    // The order becomes 2, 3, 0, 1. Since each quad keeps its corners, the first two slots now
    // paint the right half of the surface.
    atlas->moveQuadsFromIndex(2, 2, 0);
    atlas->drawNumberOfQuads(2, 0);
    EXPECT_TRUE(stripeIs(0, kBlack));
    EXPECT_TRUE(stripeIs(1, kBlack));
    EXPECT_TRUE(stripeIs(2, kColours[2]));
    EXPECT_TRUE(stripeIs(3, kColours[3]));
}

TEST_P(TextureAtlasDrawTest, BufferIsRefreshedOnlyWhenEdited) {
    const V3F_C4B_T2F_Quad red = stripe(0, kColours[0]);
    atlas->updateQuad(&red, 0);
    // Taken before the first draw because getQuads marks the atlas dirty; fetching the pointer
    // later would cause the very refresh this test must avoid.
    V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    atlas->drawQuads();
    EXPECT_TRUE(stripeIs(0, kColours[0]));

    // Written behind the atlas's back: the GL buffer keeps the old quad.
    quads[0] = stripe(0, kColours[1]);
    atlas->drawQuads();
    EXPECT_TRUE(stripeIs(0, kColours[0]));

    // Called just for its effect on the dirty flag, so the next draw sends the green quad already
    // written above.
    atlas->getQuads();
    atlas->drawQuads();
    EXPECT_TRUE(stripeIs(0, kColours[1]));
}

TEST_P(TextureAtlasDrawTest, CountZeroAndOutOfRangeRunsDrawNothing) {
    const V3F_C4B_T2F_Quad red = stripe(0, kColours[0]);
    atlas->updateQuad(&red, 0);
    test::GLCallJournal journal;
    atlas->drawNumberOfQuads(0, 0);
    // A count of zero returns before any recorded GL call, without even binding the texture.
    EXPECT_TRUE(journal.entries.empty());
    test::LogCapture logs;
    // Two quads from slot 7 would end at 9, beyond the capacity of 8.
    atlas->drawNumberOfQuads(2, 7);
    atlas->drawNumberOfQuads(-1, 0);
    EXPECT_EQ(journal.count("glDrawElements"), 0u);
    EXPECT_TRUE(logs.contains("drawNumberOfQuads"));
    EXPECT_TRUE(stripeIs(0, kBlack));
}

// Runs each test above once per path. The names replace the bare parameter index in reports and
// must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, TextureAtlasDrawTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("VertexArrayObject")
                                               : std::string("PlainBuffers");
                         });

// With vertex-array objects the vertex buffer is bound only to refresh it.
TEST_F(TextureAtlasEditTest, TwoEditsBetweenDrawsUploadOnce) {
    // Set before the local atlas is initialised, so that atlas gets vertex-array objects, unlike
    // the fixture's own, which SetUp made under the defaults.
    test::useDriverCapabilities();
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
    TextureAtlas a;
    ASSERT_TRUE(a.initWithTexture(nullptr, 4));
    auto uploads = [](const test::GLCallJournal& journal) {
        size_t n = 0;
        for (const std::string& entry : journal.entries) {
            // 0x8892 is GL_ARRAY_BUFFER. Binding a real buffer counts as one upload, and binding 0
            // is left out because it just detaches the buffer.
            if (entry.rfind("glBindBuffer(0x8892, ", 0) == 0 && entry != "glBindBuffer(0x8892, 0)") {
                ++n;
            }
        }
        return n;
    };
    // Starts after initialisation, so the binds made while creating the buffers are not counted.
    test::GLCallJournal journal;
    fill(a, "AB");
    const V3F_C4B_T2F_Quad x = tagged('X');
    a.updateQuad(&x, 0);
    a.drawQuads();
    EXPECT_EQ(uploads(journal), 1u);
    // Nothing was edited since the last draw, so the quads are drawn again from the buffer without
    // another upload.
    a.drawQuads();
    EXPECT_EQ(uploads(journal), 1u);
    // Two more edits share one upload, which brings the total to 2 while each of the three draws
    // still issues its own call.
    a.insertQuad(&x, 1);
    a.removeQuadAtIndex(0);
    a.drawQuads();
    EXPECT_EQ(uploads(journal), 2u);
    EXPECT_EQ(journal.count("glDrawElements"), 3u);
    // Unbinds through the cache so that later attribute changes do not land in this atlas's
    // vertex-array object.
    GLStateCache::bindVAO(0);
}

}  // namespace
}  // namespace lark
