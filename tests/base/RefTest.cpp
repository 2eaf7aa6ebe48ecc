// Reference counting: ids, owners, copies and deletion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lark/base/Ref.h"
#include "tests/base/TrackedRef.h"

namespace lark {
namespace {

using test::TrackedRef;

class Plain : public Ref {};

TEST(RefTest, FirstObjectOfTheProcessHasIdOne) {
    // A fresh process (re-executed, not forked) so that no object built by
    // another test has drawn an id yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Plain first;
            Plain second;
            std::exit(first._ID == 1 && second._ID == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RefTest, NewObjectHasOneOwnerNextIdAndEmptyScriptFields) {
    Plain before;
    Plain object;
    EXPECT_EQ(1u, object.getReferenceCount());
    EXPECT_EQ(before._ID + 1, object._ID);
    EXPECT_EQ(0, object._scriptID);
    EXPECT_EQ(nullptr, object._scriptObject);
    EXPECT_FALSE(object._rooted);
}

TEST(RefTest, CopyIsANewObjectWithItsOwnCountAndId) {
    Plain original;
    original._scriptID = 9;
    original._rooted = true;
    Plain copy(original);
    EXPECT_EQ(1u, copy.getReferenceCount());
    EXPECT_EQ(original._ID + 1, copy._ID);
    EXPECT_EQ(0, copy._scriptID);
    EXPECT_FALSE(copy._rooted);
    copy = original;
    EXPECT_EQ(original._ID + 1, copy._ID);
    EXPECT_EQ(0, copy._scriptID);
}

TEST(RefTest, ReleaseDeletesOnlyWhenTheLastOwnerLeaves) {
    std::vector<int> journal;
    auto* object = new TrackedRef(&journal, 1);
    object->retain();
    EXPECT_EQ(2u, object->getReferenceCount());
    object->release();
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(journal.empty());
    object->release();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

}  // namespace
}  // namespace lark
