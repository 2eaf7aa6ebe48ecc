/*
 * Feeds a DrawAhead quads until it reports a chunk ready, and checks the size of successive chunks
 * within a pass and after a new one begins.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lark/renderer/DrawAhead.h"
#include "lark/renderer/RenderQueue.h"
#include "tests/support/GLTest.h"

namespace lark {
namespace {

constexpr int32_t kFullChunk = 16384;

class DrawAheadScheduleTest : public test::GLTest {
protected:
    // Queues quads of 4 vertices until a chunk is ready, as many times as
    // asked; the quads in each chunk.
    static std::vector<int> chunkQuads(DrawAhead* drawAhead, int chunks) {
        std::vector<int> sizes;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            int quads = 0;
            bool ready = false;
            // The bound ends the loop after 16385 quads, so a schedule that is never ready gives a
            // wrong size instead of hanging.
            while (!ready && quads <= kFullChunk) {
                ++quads;
                ready = drawAhead->noteQueued(RenderQueue::GLOBALZ_ZERO, 4);
            }
            sizes.push_back(quads);
            drawAhead->chunkDrawn();
        }
        return sizes;
    }
};

TEST_F(DrawAheadScheduleTest, ChunksStartAtAQuarterAndGrowByAQuarterUpToTheFullSize) {
    DrawAhead drawAhead(kFullChunk);
    drawAhead.frameCleared(1.0f);
    ASSERT_TRUE(drawAhead.begin(0));
    // A quarter of 16384 is 4096 vertices, or 1024 quads. The seventh chunk needs 15625 vertices,
    // 3906.25 quads, so 3907 whole ones; the next would pass 16384 and stops at 4096 quads.
    const std::vector<int> expected = {1024, 1280, 1600, 2000, 2500, 3125, 3907, 4096, 4096};
    EXPECT_EQ(chunkQuads(&drawAhead, static_cast<int>(expected.size())), expected);
}

TEST_F(DrawAheadScheduleTest, EachPassStartsAgainWithTheSmallChunk) {
    DrawAhead drawAhead(kFullChunk);
    drawAhead.frameCleared(1.0f);
    ASSERT_TRUE(drawAhead.begin(0));
    chunkQuads(&drawAhead, 5);

    drawAhead.frameCleared(1.0f);
    ASSERT_TRUE(drawAhead.begin(0));
    // Had the growth carried on, the first of these would be 3125 quads.
    EXPECT_EQ(chunkQuads(&drawAhead, 2), (std::vector<int>{1024, 1280}));
}

}  // namespace
}  // namespace lark
