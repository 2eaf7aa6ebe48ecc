/*
 * Checks how a stack of matrices copies, replaces, multiplies and drops its top level, and what it
 * does when it holds one matrix or none. The tests tell levels apart by translations, whose x
 * shows up in m[12]. An empty stack and one made by withIdentity both read as the identity but
 * differ in size.
 */
#include <gtest/gtest.h>

#include "lark/base/MatrixStack.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::LogCapture;

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

TEST(MatrixStackTest, AnEmptyStackReadsAsTheIdentity) {
    MatrixStack stack;
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(stack.top(), Mat4::IDENTITY);
}

TEST(MatrixStackTest, ResetLeavesOneIdentity) {
    MatrixStack stack = MatrixStack::withIdentity();
    stack.push();
    stack.load(translation(1.0f, 2.0f, 3.0f));
    stack.reset();
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.top(), Mat4::IDENTITY);
}

TEST(MatrixStackTest, PushCopiesTheTopAndPopRestoresIt) {
    MatrixStack stack = MatrixStack::withIdentity();
    const Mat4 a = translation(1.0f, 0.0f, 0.0f);
    stack.load(a);
    stack.push();
    EXPECT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.top(), a);
    stack.load(translation(0.0f, 5.0f, 0.0f));
    EXPECT_TRUE(stack.pop());
    EXPECT_EQ(stack.top(), a);
}

TEST(MatrixStackTest, ManyPushesKeepEveryLevel) {
    MatrixStack stack = MatrixStack::withIdentity();
    // Each level adds 1 to x, so a level that is lost or overwritten shows at once. After the last
    // push the top reads 100; the first pop must uncover 99, and the last one 0, the bottom
    // identity.
    for (int i = 1; i <= 100; ++i) {
        stack.push();
        stack.multiply(translation(1.0f, 0.0f, 0.0f));
        ASSERT_EQ(stack.top().m[12], static_cast<float>(i));
    }
    for (int i = 99; i >= 0; --i) {
        ASSERT_TRUE(stack.pop());
        ASSERT_EQ(stack.top().m[12], static_cast<float>(i));
    }
}

TEST(MatrixStackTest, MultiplyPostMultipliesTheTop) {
    MatrixStack stack = MatrixStack::withIdentity();
    Mat4 scale;
    scale.m[0] = 2.0f;
    const Mat4 move = translation(3.0f, 0.0f, 0.0f);
    stack.load(scale);
    stack.multiply(move);
    EXPECT_EQ(stack.top(), scale * move);
    // The order of the factors shows here: scale * move doubles the 3 to 6, while move * scale
    // would leave it at 3.
    EXPECT_FLOAT_EQ(stack.top().m[12], 6.0f);
    stack.loadIdentity();
    EXPECT_EQ(stack.top(), Mat4::IDENTITY);
}

TEST(MatrixStackTest, PoppingTheBottomMatrixIsRefused) {
    MatrixStack stack = MatrixStack::withIdentity();
    const Mat4 bottom = translation(7.0f, 8.0f, 9.0f);
    stack.load(bottom);
    LogCapture log;
    EXPECT_FALSE(stack.pop());
    EXPECT_TRUE(log.contains("MatrixStack::pop"));
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.top(), bottom);

    MatrixStack empty;
    EXPECT_FALSE(empty.pop());
    EXPECT_TRUE(empty.empty());
}

TEST(MatrixStackTest, LoadingAnEmptyStackGivesItABottom) {
    MatrixStack stack;
    // The empty stack counts as the identity, so the product is the translation itself and becomes
    // the bottom.
    stack.multiply(translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.top(), translation(1.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace lark
