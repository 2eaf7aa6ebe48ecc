// Batch nodes: the atlas growing with its sprites, quads kept in drawing
// order around their parents, re-indexing on removal, quads in batch space,
// and the refusals (non-sprite children, an atlas that cannot grow).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/renderer/Renderer.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scene/SpriteFrame.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Each test builds a batch node over one shared 64 x 64 white texture and compares three views
// that have to agree: the order of the batch's descendants, the atlas index held by each sprite,
// and the quads stored in the atlas. Adding and removing sprites updates the indices at once, so
// those tests read them directly. Tests that look at vertices render the batch first and then read
// the atlas. Sprites are told apart by the width of their texture rect, which can be measured
// again in the quad.
class SpriteBatchNodeTest : public test::SpriteGLTest {
protected:
    void SetUp() override {
        test::SpriteGLTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so both outcomes
        // have to be tested here before a texture is made on the GL context.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        texture = makeTexture(64, 64, std::vector<uint32_t>(64 * 64, test::kWhite));
    }

    // A sprite showing a texture rect whose width tells it apart.
    Sprite* sprite(float width = 4.0f) { return Sprite::createWithTexture(texture, Rect(0, 0, width, 4)); }

    // Keeps the order of the list it is given, so comparing the result with {0, 1, 2, 3} checks
    // the list order and the stored indices in one go.
    static std::vector<int64_t> indicesOf(const std::vector<Sprite*>& sprites) {
        std::vector<int64_t> indices;
        for (const Sprite* listed : sprites) {
            indices.push_back(listed->getAtlasIndex());
        }
        return indices;
    }

    Texture2D* texture = nullptr;
};

// The expected capacities fit (capacity + 1) * 4 / 3 in whole numbers: 30 * 4 / 3 = 40, then 41 *
// 4 / 3 = 54. A requested capacity of 0 starts at 29.
TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdWhenFull) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    std::vector<int64_t> capacities;
    for (int i = 0; i < 41; ++i) {
        batch->addChild(sprite());
        capacities.push_back(batch->getTextureAtlas()->getCapacity());
    }
    // Entry i is the capacity after i + 1 sprites. Entry 28 is the 29th sprite, which still fits;
    // entry 29 is the 30th and forces the first growth, and entry 40 is the 41st and forces the
    // second.
    EXPECT_EQ(capacities[28], 29);
    EXPECT_EQ(capacities[29], 40);
    EXPECT_EQ(capacities[39], 40);
    EXPECT_EQ(capacities[40], 54);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 41);
    // The sprites follow the atlas that replaced the full one.
    for (const Sprite* listed : batch->getDescendants()) {
        ASSERT_EQ(listed->getTextureAtlas(), batch->getTextureAtlas());
    }
}

TEST_F(SpriteBatchNodeTest, SpriteWithChildrenAppendsParentFirst) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    batch->addChild(sprite());
    Sprite* parent = sprite(6);
    parent->addChild(sprite(7));
    parent->addChild(sprite(8));
    // The two children are attached before the parent joins, so this one call has to append three
    // quads: the parent at 1, then its children at 2 and 3 in the order they were added.
    batch->addChild(parent);
    EXPECT_EQ(indicesOf(batch->getDescendants()), (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(parent->getAtlasIndex(), 1);
    EXPECT_EQ(parent->getRenderMode(), Sprite::RenderMode::BATCHED_QUAD);
    // The child list hands out plain nodes. The cast is valid because only sprites were added to
    // this parent.
    EXPECT_EQ(static_cast<Sprite*>(parent->getChildren().at(1))->getAtlasIndex(), 3);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4);
}

TEST_F(SpriteBatchNodeTest, RemovalReindexesTheLaterSprites) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* first = sprite(1);
    Sprite* second = sprite(2);
    Sprite* third = sprite(3);
    for (Sprite* child : {first, second, third}) {
        batch->addChild(child);
    }
    // The extra reference keeps the sprite alive for the checks made after the batch has let go of
    // it; the release below balances it.
    first->retain();
    batch->removeChild(first, true);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{second, third}));
    // Closing the gap moves second from 1 to 0 and third from 2 to 1, without a render in between.
    EXPECT_EQ(second->getAtlasIndex(), 0);
    EXPECT_EQ(third->getAtlasIndex(), 1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    // The removed sprite draws itself again.
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(first->getAtlasIndex(), Sprite::kIndexNotInitialized);
    EXPECT_EQ(first->getRenderMode(), Sprite::RenderMode::QUAD);
    first->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(SpriteBatchNodeTest, ChildQuadsSitAroundTheirParentByLocalZ) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = sprite(10);
    Sprite* above = sprite(11);
    Sprite* below = sprite(12);
    batch->addChild(sprite(9));
    batch->addChild(parent);
    // The children are added in the opposite order to their z, so only sorting can bring the one
    // at -1 in front of the parent. The result is 9 at index 0, then 12, 10 and 11.
    parent->addChild(above, 1);
    parent->addChild(below, -1);
    render(batch);
    EXPECT_EQ(below->getAtlasIndex(), 1);
    EXPECT_EQ(parent->getAtlasIndex(), 2);
    EXPECT_EQ(above->getAtlasIndex(), 3);
    const std::vector<Sprite*>& listed = batch->getDescendants();
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i]->getAtlasIndex(), static_cast<int64_t>(i));
    }
    // The quads moved with them: widths 12, 10, 11 in batch space.
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // The lambda copies the quad pointer and is used again after the second render. That works
    // because no sprite is added in between, so the atlas has no reason to grow and replace its
    // array.
    auto width = [quads](int i) { return quads[i].br.vertices.x - quads[i].bl.vertices.x; };
    EXPECT_FLOAT_EQ(width(1), 12.0f);
    EXPECT_FLOAT_EQ(width(2), 10.0f);
    EXPECT_FLOAT_EQ(width(3), 11.0f);

    // Reordering the negative child above the other moves it last.
    parent->reorderChild(below, 2);
    render(batch);
    EXPECT_EQ(parent->getAtlasIndex(), 1);
    EXPECT_EQ(above->getAtlasIndex(), 2);
    EXPECT_EQ(below->getAtlasIndex(), 3);
    EXPECT_FLOAT_EQ(width(3), 12.0f);

    // Numbering starts at 0 and the next free index is returned, which is 4 for the four sprites.
    EXPECT_EQ(batch->rebuildIndexInOrder(batch, 0), 4);
    EXPECT_EQ(batch->highestAtlasIndexInChild(parent), 3);
    // The parent itself sits at 1, yet the answer is 2: the walk goes down to the first child and
    // does not compare it with the parent.
    EXPECT_EQ(batch->lowestAtlasIndexInChild(parent), 2);
    // The sprite before it in the parent, above, has index 2, so the place for this one is 3.
    EXPECT_EQ(batch->atlasIndexForChild(below, 2), 3);
}

// A script may ask about any sprite, also one outside the batch with other
// nodes below it: the walk stops at the last sprite, reading no node as one.
TEST_F(SpriteBatchNodeTest, IndexWalksStopAtNodesThatAreNoSprites) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* outside = sprite(1);
    Sprite* inner = sprite(2);
    outside->addChild(inner);
    inner->addChild(Node::create());
    // The z of 5 makes this plain node the last child of outside, which is where the search for
    // the highest index begins.
    outside->addChild(Node::create(), 5);
    // Neither sprite is in the batch, so the indices are set by hand to values that show which
    // sprite a walk ended on.
    inner->setAtlasIndex(7);
    outside->setAtlasIndex(4);
    // The last child is no sprite, so outside answers with its own 4. The lowest walk goes to
    // inner, finds only a plain node below it and ends with 7.
    EXPECT_EQ(batch->highestAtlasIndexInChild(outside), 4);
    EXPECT_EQ(batch->lowestAtlasIndexInChild(outside), 7);
    EXPECT_EQ(batch->highestAtlasIndexInChild(inner), 7);
}

TEST_F(SpriteBatchNodeTest, ChangingAChildsLocalZMovesItsQuad) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* front = sprite(1);
    Sprite* back = sprite(2);
    batch->addChild(front);
    batch->addChild(back);
    render(batch);
    // Both sprites start at z 0 and so keep the order in which they were added. Raising the first
    // to 5 has to swap indices and vertices alike, which is why the width at index 1 is measured
    // too.
    front->setLocalZOrder(5);
    render(batch);
    EXPECT_EQ(back->getAtlasIndex(), 0);
    EXPECT_EQ(front->getAtlasIndex(), 1);
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[1].br.vertices.x - quads[1].bl.vertices.x, 1.0f);
}

TEST_F(SpriteBatchNodeTest, BatchedQuadIsPlacedInBatchSpaceWhenDirty) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = sprite(8);
    Sprite* child = sprite(4);
    parent->addChild(child);
    batch->addChild(parent);
    parent->setPosition(Vec2(20, 30));
    child->setPosition(Vec2(1, 2));
    render(batch);
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // Anchor in the middle: the parent's 8 x 4 box starts at (16, 28); the
    // child's 4 x 4 box sits at (1 - 2, 2 - 2) inside it.
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.x, 16.0f);
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.y, 28.0f);
    // Batch space adds the parent's corner to the child's: 16 - 1 = 15 across and 28 + 0 = 28 up.
    EXPECT_FLOAT_EQ(quads[1].bl.vertices.x, 15.0f);
    EXPECT_FLOAT_EQ(quads[1].bl.vertices.y, 28.0f);
    EXPECT_FALSE(parent->isDirty());

    // A hidden parent hides its subtree's quads.
    parent->setVisible(false);
    render(batch);
    // The child's own visible flag was never changed, so its zeroed corner shows that the parent's
    // state reaches down the tree.
    EXPECT_FLOAT_EQ(quads[1].tr.vertices.x, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].tr.vertices.y, 0.0f);
}

TEST_F(SpriteBatchNodeTest, JoiningPlacesTheTrimmedRectUnstretched) {
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30), false, Vec2(3, -2), Size(40, 40));
    Sprite* trimmed = Sprite::createWithSpriteFrame(frame);
    // With the anchor at the origin and no position set, the quad's lower left corner in the batch
    // equals the offset position.
    trimmed->setAnchorPoint(Vec2::ZERO);
    trimmed->setContentSize(Size(80, 80));
    // The trimmed offset is (40 - 30) / 2 + 3 = 8 across and (40 - 30) / 2 - 2 = 3 up. Stretching
    // the content from 40 to 80 doubles it to (16, 6); joining the batch brings back (8, 3).
    EXPECT_EQ(trimmed->getOffsetPosition(), Vec2(16, 6));
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    batch->addChild(trimmed);
    EXPECT_EQ(trimmed->getOffsetPosition(), Vec2(8, 3));
    render(batch);
    const V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 8.0f);
    // The top edge is the offset plus the unstretched height: 3 + 30 = 33.
    EXPECT_FLOAT_EQ(quad.tr.vertices.y, 33.0f);
}

TEST_F(SpriteBatchNodeTest, DrawsOneCommandAndNoneWhenEmpty) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    batch->visit(renderer.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);
    // Rendering empties the queue, so the count after the second visit holds only what that visit
    // queued.
    renderer->render();
    batch->addChild(sprite());
    batch->addChild(sprite());
    batch->visit(renderer.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 1u);
    renderer->render();
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
}

TEST_F(SpriteBatchNodeTest, OnlySpritesJoin) {
    test::LogCapture log;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    batch->addChild(Node::create());
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("takes only sprites"));

    // Nor below a sprite, before or after it joined.
    Sprite* carrier = sprite();
    // A sprite on its own accepts the plain node, so the batch has to look through the whole
    // subtree when the carrier joins. It refuses the carrier entirely and leaves no quad behind.
    carrier->addChild(Node::create());
    batch->addChild(carrier);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);

    Sprite* member = sprite();
    batch->addChild(member);
    member->addChild(Node::create(), 0, 7);
    EXPECT_EQ(member->getChildrenCount(), 0u);
    // A sprite added below a member is batched straight away: the member and this child make the
    // two quads counted next.
    member->addChild(sprite(), 0, 8);
    EXPECT_EQ(member->getChildrenCount(), 1u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);

    // A sprite drawing itself takes any node.
    Sprite* alone = sprite();
    alone->addChild(Node::create());
    EXPECT_EQ(alone->getChildrenCount(), 1u);
}

TEST_F(SpriteBatchNodeTest, AtlasThatCannotGrowStaysAsItWas) {
    test::LogCapture log;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 3);
    for (float width : {1.0f, 2.0f, 3.0f}) {
        batch->addChild(sprite(width));
    }
    render(batch);
    TextureAtlas* atlas = batch->getTextureAtlas();
    // The request is one above the limit. Refusal has to leave the same atlas object with its
    // capacity, its count and the vertices of its last quad.
    EXPECT_FALSE(batch->reserveCapacity(TextureAtlas::kMaxCapacity + 1));
    EXPECT_EQ(batch->getTextureAtlas(), atlas);
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_FLOAT_EQ(atlas->getQuads()[2].br.vertices.x - atlas->getQuads()[2].bl.vertices.x, 3.0f);
    EXPECT_TRUE(log.contains("cannot grow"));
}

TEST_F(SpriteBatchNodeTest, SpriteThatFindsNoRoomIsRefused) {
    // The next growth would pass the atlas's limit of 16384 quads.
    const int64_t capacity = 12289;
    // Checks the premise of the test: (12289 + 1) * 4 / 3 is 16386, which is above 16384.
    ASSERT_GT(SpriteBatchNode::grownCapacity(capacity), TextureAtlas::kMaxCapacity);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, capacity);
    for (int64_t i = 0; i < capacity; ++i) {
        batch->addChild(sprite());
    }
    TextureAtlas* atlas = batch->getTextureAtlas();
    // Capturing starts once the atlas is full, so the message found below comes from the extra
    // sprite.
    test::LogCapture log;
    Sprite* extra = sprite();
    batch->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas(), atlas);
    EXPECT_EQ(atlas->getCapacity(), capacity);
    EXPECT_EQ(atlas->getTotalQuads(), capacity);
    EXPECT_EQ(batch->getChildrenCount(), static_cast<size_t>(capacity));
    EXPECT_TRUE(log.contains("cannot grow"));
}

TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheBatchLeaveIt) {
    auto* batch = SpriteBatchNode::createWithTexture(texture);
    batch->retain();
    Sprite* kept = sprite();
    kept->retain();
    batch->addChild(kept);
    // Clearing the pool drops the references it holds, so the release that follows is the last one
    // and destroys the batch while the sprite lives on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    batch->release();
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(kept->getTextureAtlas(), nullptr);
    // Changing the colour of a sprite that still pointed at the destroyed atlas would touch freed
    // memory.
    kept->setOpacity(10);
    kept->release();
}

TEST_F(SpriteBatchNodeTest, TileLayerStyleInsertion) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 1);
    Sprite* a = sprite(1);
    Sprite* b = sprite(2);
    batch->insertQuadFromSprite(a, 0);
    // The atlas holds one quad and is full, so this insertion grows it to (1 + 1) * 4 / 3 = 2 and
    // takes index 0 ahead of the first sprite.
    batch->insertQuadFromSprite(b, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 2);
    EXPECT_EQ(b->getAtlasIndex(), 0);
    test::LogCapture log;
    // With two quads present, 5 lies past the end; the call logs and changes nothing.
    batch->insertQuadFromSprite(sprite(), 5);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_TRUE(log.contains("outside"));

    // The second argument decides the place in the list and the third is the tag. Sprite a goes in
    // first with 1, and b with 0 still ends up before it.
    batch->addSpriteWithoutQuad(a, 1, 11);
    batch->addSpriteWithoutQuad(b, 0, 10);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{b, a}));
    EXPECT_EQ(batch->getChildByTag(11), a);
}

}  // namespace
}  // namespace lark
