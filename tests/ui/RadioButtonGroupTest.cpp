// Radio buttons in a group: the first member selected at once, a tap
// moving the selection with its reports in order, a tap on the selected
// one reporting nothing, selection without events, an empty selection when
// allowed, removal, groups ending before their members, clones that know
// the group without being members, and callbacks that remove what reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/ui/RadioButton.h"
#include "lark/ui/RadioButtonGroup.h"
#include "tests/ui/ControlTestSupport.h"

namespace lark {
namespace {

using ui::RadioButton;
using ui::RadioButtonGroup;

class RadioButtonGroupTest : public test::ControlGLTest {
protected:
    void SetUp() override {
        test::ControlGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        group = RadioButtonGroup::create();
        scene->addChild(group);
        group->addEventListener([this](RadioButton* button, int index, RadioButtonGroup::EventType) {
            notes.push_back("group " + (button != nullptr ? button->getName() : std::string("null")) + " " +
                            std::to_string(index));
        });
    }

    // A 20 x 20 radio button named `name`, its lower left corner at (x, 100)
    // of the scene, noting its reports.
    RadioButton* button(const std::string& name, float x) {
        RadioButton* made = RadioButton::create(test::controlImage("back"), test::controlImage("cross"));
        made->setName(name);
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(x, 100.0f));
        made->addEventListener([this](RadioButton* sender, RadioButton::EventType type) {
            notes.push_back(sender->getName() +
                            (type == RadioButton::EventType::BUTTON_SELECTED ? " selected" : " unselected"));
        });
        scene->addChild(made);
        return made;
    }

    // Three members a, b, c at x 100, 200, 300; the notes of adding them
    // cleared.
    void threeMembers() {
        a = button("a", 100.0f);
        b = button("b", 200.0f);
        c = button("c", 300.0f);
        group->addRadioButton(a);
        group->addRadioButton(b);
        group->addRadioButton(c);
    }

    RadioButtonGroup* group = nullptr;
    RadioButton* a = nullptr;
    RadioButton* b = nullptr;
    RadioButton* c = nullptr;
    std::vector<std::string> notes;
};

TEST_F(RadioButtonGroupTest, AddingThreeSelectsTheFirstAndReportsIndexZeroOnce) {
    threeMembers();
    EXPECT_EQ(notes, (std::vector<std::string>{"group a 0"}));
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 3);
    EXPECT_EQ(group->getRadioButtonByIndex(3), nullptr);
    EXPECT_EQ(group->getRadioButtonByIndex(-1), nullptr);
    EXPECT_EQ(a->getGroup(), group);
}

TEST_F(RadioButtonGroupTest, TappingTheSecondReportsSelectedUnselectedThenTheGroup) {
    threeMembers();
    notes.clear();
    tap(210.0f, 110.0f);
    EXPECT_EQ(notes, (std::vector<std::string>{"b selected", "a unselected", "group b 1"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 1);
    EXPECT_FALSE(a->isSelected());
    notes.clear();
    tap(210.0f, 110.0f);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(b->isSelected());
}

TEST_F(RadioButtonGroupTest, SelectingWithoutEventReportsOnlyTheUnselectedOne) {
    threeMembers();
    notes.clear();
    group->setSelectedButtonWithoutEvent(2);
    EXPECT_EQ(notes, (std::vector<std::string>{"a unselected"}));
    EXPECT_TRUE(c->isSelected());
    EXPECT_EQ(group->getSelectedButtonIndex(), 2);
    // Indices outside the members are ignored.
    group->setSelectedButtonWithoutEvent(5);
    group->setSelectedButton(-1);
    EXPECT_EQ(group->getSelectedButtonIndex(), 2);
}

TEST_F(RadioButtonGroupTest, AnAllowedEmptySelectionReportsNullAndMinusOne) {
    threeMembers();
    group->setSelectedButton(nullptr);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    group->setAllowedNoSelection(true);
    notes.clear();
    group->setSelectedButton(nullptr);
    EXPECT_EQ(notes, (std::vector<std::string>{"a unselected", "group null -1"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    // Forbidding it again selects the first member.
    group->setAllowedNoSelection(false);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
}

TEST_F(RadioButtonGroupTest, RemovingTheSelectedMemberSelectsTheFirst) {
    threeMembers();
    group->setSelectedButton(1);
    notes.clear();
    group->removeRadioButton(b);
    EXPECT_EQ(b->getGroup(), nullptr);
    // The new selection itself reports nothing; the group does.
    EXPECT_EQ(notes, (std::vector<std::string>{"b unselected", "group a 0"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 2);
    // Null, non-members and a second add change nothing.
    group->removeRadioButton(nullptr);
    group->removeRadioButton(b);
    group->addRadioButton(nullptr);
    group->addRadioButton(a);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 2);
    group->removeAllRadioButtons();
    EXPECT_EQ(group->getNumberOfRadioButtons(), 0);
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
}

TEST_F(RadioButtonGroupTest, AGroupEndingFirstLeavesItsMembersWithoutAGroup) {
    threeMembers();
    RadioButton* copy = dynamic_cast<RadioButton*>(a->clone());
    ASSERT_NE(copy, nullptr);
    copy->retain();
    EXPECT_EQ(copy->getGroup(), group);
    group->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_EQ(copy->getGroup(), nullptr);
    // Tapping a member of the gone group reaches nothing.
    tap(210.0f, 110.0f);
    EXPECT_TRUE(b->isSelected());
    copy->release();
}

TEST_F(RadioButtonGroupTest, AMembersCloneIsNeverTheGroupsSelection) {
    threeMembers();
    auto* copy = dynamic_cast<RadioButton*>(b->clone());
    ASSERT_NE(copy, nullptr);
    copy->setPosition(Vec2(400.0f, 100.0f));
    scene->addChild(copy);
    notes.clear();
    tap(410.0f, 110.0f);
    // The clone reports its own selection (its callback came along), but
    // the group keeps its member selected.
    EXPECT_EQ(notes, (std::vector<std::string>{"b selected"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    EXPECT_TRUE(a->isSelected());
    copy->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The group is still sound after the clone went.
    tap(310.0f, 110.0f);
    EXPECT_EQ(group->getSelectedButtonIndex(), 2);
}

TEST_F(RadioButtonGroupTest, CallbacksThatRemoveTheirButtonOrGroupEndSafely) {
    threeMembers();
    // The scene and the group hold the only references.
    PoolManager::getInstance()->getCurrentPool()->clear();
    b->addEventListener([this](RadioButton* sender, RadioButton::EventType) {
        group->removeRadioButton(sender);
        sender->removeFromParent();
    });
    tap(210.0f, 110.0f);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 2);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);

    group->addEventListener([this](RadioButton*, int, RadioButtonGroup::EventType) {
        group->removeFromParent();
        group = nullptr;
    });
    tap(310.0f, 110.0f);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(c->getGroup(), nullptr);
    EXPECT_TRUE(c->isSelected());
}

TEST_F(RadioButtonGroupTest, AClonedGroupSharesTheMembers) {
    threeMembers();
    group->setSelectedButton(2);
    auto* copy = dynamic_cast<RadioButtonGroup*>(group->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNumberOfRadioButtons(), 3);
    EXPECT_EQ(copy->getRadioButtonByIndex(0), a);
    EXPECT_EQ(copy->getSelectedButtonIndex(), 2);
    EXPECT_EQ(a->getGroup(), group);
    EXPECT_EQ(copy->getDescription(), "RadioButtonGroup");
}

}  // namespace
}  // namespace lark
