// Which relative paths name a staging folder: a component that starts with
// the prefix, at any depth; a name that merely holds it does not.
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/UnpackStagingName.h"

namespace lark {
namespace {

TEST(UnpackStagingNameTest, AStagingFoldersNameCountsAtAnyDepth) {
    const struct {
        const char* path;
        bool names;
    } cases[] = {
        {".lark-unpack-1", true},
        {".lark-unpack-", true},
        {".lark-unpack-1/journal", true},
        {"res/.lark-unpack-1/journal", true},
        {"a/b/c/.lark-unpack-x/", true},
        {"a//.lark-unpack-x", true},
        {"./.lark-unpack-x/placed", true},
        {"res/.lark-unpack-0000000100000002/journal", true},
        {"res\\.lark-unpack-1\\journal", true},
        {"res/sub\\.lark-unpack-1", true},
        {"res/a.txt", false},
        {"", false},
        {".lark-unpack", false},
        {"a/b.lark-unpack-1", false},
        {"x.lark-unpack-1/journal", false},
        {".LARK-UNPACK-1/journal", false},
        {"res/..lark-unpack-1", false},
        {"res/.lark-unpac/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathNamesZipStagingFolder(c.path), c.names) << c.path;
        // A single component is a staging folder's name exactly then.
        if (std::string(c.path).find_first_of("/\\") == std::string::npos) {
            EXPECT_EQ(isZipStagingName(c.path), c.names) << c.path;
        }
    }
}

}  // namespace
}  // namespace lark
