// Confined relative paths: the one-pass check of the joined form agrees
// with splitting and joining again, and names the same faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/ConfinedPath.h"

namespace lark {
namespace {

TEST(ConfinedPathTest, TheJoinedFormIsWhatSplittingAndJoiningGivesBack) {
    const std::string longComponent(300, 'n');
    // The last entry passes its length of 3 because a plain literal would end at the NUL and
    // repeat "a".
    const std::string paths[] = {"a",
                                 "a/b/c.txt",
                                 "a//b",
                                 "a/./b",
                                 "./a",
                                 "a/",
                                 "/a",
                                 "",
                                 ".",
                                 "..",
                                 "a/../b",
                                 "a/..",
                                 "..a/b..",
                                 "a/b c/d",
                                 longComponent,
                                 "a/" + longComponent,
                                 std::string("a\0b", 3)};
    for (const std::string& path : paths) {
        std::vector<std::string> components;
        // Each function gets its own reason string, so the comparison below cannot pass on text
        // left by the other.
        std::string splitWhy, checkWhy;
        const bool splits = confinedpath::split(path, &components, &splitWhy);
        // A path counts as joined only if it splits, yields at least one component and joins back
        // to the same text. If "a//b" splits into a and b, joining gives "a/b", which differs, so
        // the check must refuse it. The emptiness test comes before the join, so an empty list is
        // never joined.
        const bool joined = splits && !components.empty() && confinedpath::join(components) == path;
        EXPECT_EQ(confinedpath::isJoinedBelow(path, &checkWhy), joined) << path;
        // A path split refuses is refused for the same fault.
        if (!splits) {
            EXPECT_EQ(checkWhy, splitWhy) << path;
        } else if (!joined) {
            EXPECT_EQ(checkWhy, "it is not in its joined form") << path;
        }
    }
}

// The inputs are already in joined form, and the cut falls at the last slash: "a/b/c.txt" gives
// "a/b" and "c.txt". Without a slash the folder is empty and the whole path is the last component.
TEST(ConfinedPathTest, AJoinedPathSplitsIntoItsFolderAndItsLastComponent) {
    const struct {
        const char* path;
        const char* folder;
        const char* last;
    } cases[] = {{"a/b/c.txt", "a/b", "c.txt"}, {"c.txt", "", "c.txt"}, {"a/b", "a", "b"}};
    for (const auto& c : cases) {
        EXPECT_EQ(confinedpath::folderOf(c.path), c.folder);
        EXPECT_EQ(confinedpath::lastComponentOf(c.path), c.last);
    }
}

}  // namespace
}  // namespace lark
