/*
 * Checks the layout parameter objects: what a new one holds, what a clone carries over, and what
 * copyProperties takes from a parameter of the same or another kind. Models are built on the stack
 * and changed there, while results of create and clone come back as base pointers and are cast
 * down where a kind's own values are read. Where a value must survive or be dropped, the test
 * first sets one that differs from the starting value, so a reset or a copy would show.
 */
#include <gtest/gtest.h>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/ui/LayoutParameter.h"

namespace lark {
namespace {

using ui::LayoutParameter;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// What create and clone make is autoreleased: the pool drains after each
// test.
class LayoutParameterTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so an early return from a test leaves nothing in the pool
    // for the next one.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LayoutParameterTest, EachKindStartsEmptyAndKnowsItsType) {
    struct Case {
        LayoutParameter* parameter;
        LayoutParameter::Type type;
    };
    const Case cases[] = {
        {LayoutParameter::create(), LayoutParameter::Type::NONE},
        {LinearLayoutParameter::create(), LayoutParameter::Type::LINEAR},
        {RelativeLayoutParameter::create(), LayoutParameter::Type::RELATIVE},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.parameter, nullptr);
        EXPECT_EQ(c.parameter->getLayoutType(), c.type);
        EXPECT_EQ(c.parameter->getMargin(), Margin::ZERO);
    }
    LinearLayoutParameter linear;
    EXPECT_EQ(linear.getGravity(), Gravity::NONE);
    RelativeLayoutParameter relative;
    EXPECT_EQ(relative.getAlign(), Align::NONE);
    EXPECT_EQ(relative.getRelativeName(), "");
    EXPECT_EQ(relative.getRelativeToWidgetName(), "");
    EXPECT_FALSE(relative.isPlaced());
}

TEST_F(LayoutParameterTest, ARelativeCloneCopiesAlignAndNamesButNotPlaced) {
    RelativeLayoutParameter model;
    model.setMargin(Margin(1.0f, 2.0f, 3.0f, 4.0f));
    model.setAlign(Align::BELOW_RIGHT);
    model.setRelativeName("me");
    model.setRelativeToWidgetName("you");
    model.setPlaced(true);
    LayoutParameter* copy = model.clone();
    // The cast also proves that clone kept the kind, not just the margin.
    auto* relative = dynamic_cast<RelativeLayoutParameter*>(copy);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getMargin(), Margin(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(relative->getAlign(), Align::BELOW_RIGHT);
    EXPECT_EQ(relative->getRelativeName(), "me");
    EXPECT_EQ(relative->getRelativeToWidgetName(), "you");
    EXPECT_FALSE(relative->isPlaced());
}

TEST_F(LayoutParameterTest, CopyingFromAnotherKindTakesTheMarginOnly) {
    LayoutParameter plain;
    plain.setMargin(Margin(5.0f, 6.0f, 7.0f, 8.0f));
    LinearLayoutParameter linear;
    linear.setGravity(Gravity::CENTER_HORIZONTAL);
    linear.copyProperties(&plain);
    EXPECT_EQ(linear.getMargin(), Margin(5.0f, 6.0f, 7.0f, 8.0f));
    EXPECT_EQ(linear.getGravity(), Gravity::CENTER_HORIZONTAL);

    RelativeLayoutParameter relative;
    relative.setAlign(Align::ABOVE_CENTER);
    // The source got its margin from plain above, so 5, 6, 7, 8 arrives here through two copies.
    relative.copyProperties(&linear);
    EXPECT_EQ(relative.getMargin(), Margin(5.0f, 6.0f, 7.0f, 8.0f));
    EXPECT_EQ(relative.getAlign(), Align::ABOVE_CENTER);

    LinearLayoutParameter other;
    // Between two linear parameters the gravity goes along: other starts at NONE and ends at
    // CENTER_HORIZONTAL. The null source after it must leave that gravity alone.
    other.copyProperties(&linear);
    EXPECT_EQ(other.getGravity(), Gravity::CENTER_HORIZONTAL);
    other.copyProperties(nullptr);
    EXPECT_EQ(other.getGravity(), Gravity::CENTER_HORIZONTAL);

    LayoutParameter* copy = linear.clone();
    EXPECT_EQ(static_cast<LinearLayoutParameter*>(copy)->getGravity(), Gravity::CENTER_HORIZONTAL);
}

}  // namespace
}  // namespace lark
