/*
 * Checks a MatrixStacks object on its own, without a renderer or a GL context. Each test builds a
 * fresh object, changes it through push, load or initProjectionStacks, and reads back stack sizes,
 * the projection count and the top matrices. Translations by different amounts mark the stacks, so
 * a matrix that turned up in the wrong place would not compare equal.
 */
#include <gtest/gtest.h>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/MatrixStacks.h"

namespace lark {
namespace {

Mat4 translationX(float x) {
    Mat4 matrix;
    Mat4::createTranslation(x, 0.0f, 0.0f, &matrix);
    return matrix;
}

TEST(MatrixStacks, StartWithOneIdentityOnEachStackAndOneProjectionStack) {
    MatrixStacks stacks;
    EXPECT_EQ(stacks.modelView().size(), 1u);
    EXPECT_EQ(stacks.texture().size(), 1u);
    // Fatal on failure, because the next line dereferences projection(0).
    ASSERT_EQ(stacks.projectionCount(), 1u);
    EXPECT_EQ(stacks.projection(0)->size(), 1u);
    EXPECT_EQ(stacks.modelView().top(), Mat4::IDENTITY);
    EXPECT_EQ(stacks.texture().top(), Mat4::IDENTITY);
    EXPECT_EQ(stacks.projectionTop(), Mat4::IDENTITY);
}

TEST(MatrixStacks, ResetDropsEverythingPushedOrLoaded) {
    MatrixStacks stacks;
    stacks.modelView().push();
    stacks.modelView().load(translationX(1.0f));
    stacks.texture().load(translationX(2.0f));
    // Has to come before the load below: index 2 exists only once three stacks have been made.
    stacks.initProjectionStacks(3);
    stacks.projection(2)->load(translationX(3.0f));

    stacks.reset();

    EXPECT_EQ(stacks.modelView().size(), 1u);
    EXPECT_EQ(stacks.modelView().top(), Mat4::IDENTITY);
    EXPECT_EQ(stacks.texture().top(), Mat4::IDENTITY);
    EXPECT_EQ(stacks.projectionCount(), 1u);
    EXPECT_EQ(stacks.projectionTop(), Mat4::IDENTITY);
}

TEST(MatrixStacks, InitProjectionStacksMakesFreshIdentities) {
    MatrixStacks stacks;
    // Marks the old stack, so the identity read later at index 0 shows it was replaced and not
    // kept.
    stacks.projection(0)->load(translationX(5.0f));
    stacks.initProjectionStacks(2);
    ASSERT_EQ(stacks.projectionCount(), 2u);
    EXPECT_EQ(stacks.projectionTop(0), Mat4::IDENTITY);
    EXPECT_EQ(stacks.projectionTop(1), Mat4::IDENTITY);
    stacks.projection(1)->load(translationX(4.0f));
    EXPECT_EQ(stacks.projectionTop(1), translationX(4.0f));
    EXPECT_EQ(stacks.projectionTop(0), Mat4::IDENTITY);
}

TEST(MatrixStacks, AMissingProjectionStackIsNullAndReadsAsTheIdentity) {
    MatrixStacks stacks;
    EXPECT_EQ(stacks.projection(1), nullptr);
    EXPECT_EQ(stacks.projectionTop(1), Mat4::IDENTITY);
    // A count of zero leaves no stack at all, so even the default index falls back to the
    // identity.
    stacks.initProjectionStacks(0);
    EXPECT_EQ(stacks.projection(0), nullptr);
    EXPECT_EQ(stacks.projectionTop(), Mat4::IDENTITY);
}

}  // namespace
}  // namespace lark
