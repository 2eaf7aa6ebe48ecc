// Downloaded relative paths that reach an unpack staging folder, at any
// component, and the names beside them that do not.
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/UnpackStagingNames.h"

namespace lark {
namespace {

TEST(UnpackStagingNamesTest, AnyComponentStartingWithTheStagingPrefixIsReserved) {
    const struct {
        const char* path;
        bool staging;
    } cases[] = {
        {".lark-unpack-1/journal", true},
        {"res/.lark-unpack-0000000100000002/journal", true},
        {"a/b/c/d/e/.lark-unpack-", true},
        {"res/.lark-unpack-1", true},
        {"res//.lark-unpack-1/x", true},
        {"./.lark-unpack-1/x", true},
        {"res\\.lark-unpack-1\\journal", true},
        {"res/sub\\.lark-unpack-1", true},
        {"", false},
        {"res/a.txt", false},
        {"res/a.lark-unpack-1/x", false},
        {"res/.lark-unpac/x", false},
        {"res/.lark-unpack", false},
        {"res/..lark-unpack-1", false},
        {"res/.Lark-Unpack-1/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesUnpackStaging(c.path), c.staging) << c.path;
    }
}

}  // namespace
}  // namespace lark
