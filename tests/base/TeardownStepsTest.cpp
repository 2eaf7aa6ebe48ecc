/*
 * Checks an ordered list of named steps that can be run more than once. The steps made by noting()
 * append their name to the fixture's journal, so the journal shows what ran and in which order,
 * while names() shows what is registered. GoogleTest builds a new fixture for each test, so both
 * start empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/TeardownSteps.h"

namespace lark {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TeardownStepsTest : public ::testing::Test {
protected:
    TeardownSteps::Step noting(const std::string& name) {
        // The name is copied into the step because the step runs after this call has returned.
        return [this, name] { journal.push_back(name); };
    }

    TeardownSteps steps;
    std::vector<std::string> journal;
};

TEST_F(TeardownStepsTest, StepsRunInTheOrderTheyWereAddedEveryRun) {
    steps.add("a", noting("a"));
    steps.add("b", noting("b"));
    steps.run();
    steps.run();
    EXPECT_THAT(journal, ElementsAre("a", "b", "a", "b"));
    EXPECT_THAT(steps.names(), ElementsAre("a", "b"));
}

TEST_F(TeardownStepsTest, AddBeforeTakesThePlaceOfTheNamedStepOrTheEnd) {
    steps.add("a", noting("a"));
    steps.add("c", noting("c"));
    steps.addBefore("c", "b", noting("b"));
    steps.addBefore("a", "first", noting("first"));
    // An unknown name is no error: the step goes to the end.
    steps.addBefore("missing", "last", noting("last"));
    EXPECT_THAT(steps.names(), ElementsAre("first", "a", "b", "c", "last"));
    steps.run();
    EXPECT_THAT(journal, ElementsAre("first", "a", "b", "c", "last"));
}

TEST_F(TeardownStepsTest, RemoveDropsOneStepByName) {
    steps.add("a", noting("a"));
    steps.add("b", noting("b"));
    EXPECT_TRUE(steps.remove("a"));
    EXPECT_FALSE(steps.remove("a"));
    EXPECT_EQ(steps.size(), 1u);
    steps.run();
    EXPECT_THAT(journal, ElementsAre("b"));
}

TEST_F(TeardownStepsTest, ARunGoesThroughTheStepsItStartedWith) {
    // A step that takes its own registration and adds another.
    steps.add("self-removing", [this] {
        journal.push_back("self-removing");
        // The list changes while it is being run. The current run still reaches "b" and leaves out
        // "added", and the next run sees both changes.
        steps.remove("self-removing");
        steps.add("added", noting("added"));
    });
    steps.add("b", noting("b"));
    steps.run();
    EXPECT_THAT(journal, ElementsAre("self-removing", "b"));
    journal.clear();
    steps.run();
    EXPECT_THAT(journal, ElementsAre("b", "added"));
}

TEST_F(TeardownStepsTest, AnEmptyStepOrListRunsNothing) {
    steps.run();
    // Calling an empty std::function throws, so run() has to pass over this step.
    steps.add("empty", nullptr);
    steps.run();
    EXPECT_THAT(journal, IsEmpty());
}

}  // namespace
}  // namespace lark
