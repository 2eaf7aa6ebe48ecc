// The base layer's file loader slot: what is installed is what base code
// reads through, until something else (or nothing) is installed. Its users
// are tested with them (ConfigurationTest, PropertiesTest).
#include <gtest/gtest.h>

#include "lark/base/FileLoader.h"
#include "tests/support/ScopedFileLoader.h"

namespace lark {
namespace {

class FixedLoader : public FileLoader {
public:
    Data getDataFromFile(const std::string&) override {
        Data data;
        const unsigned char byte = 42;
        data.copy(&byte, 1);
        return data;
    }
    ValueMap getValueMapFromFile(const std::string&) override { return ValueMap{{"k", Value(1)}}; }
};

TEST(FileLoaderTest, InstalledLoaderIsTheOneReadThroughUntilReplaced) {
    FixedLoader first;
    FixedLoader second;
    {
        test::ScopedFileLoader installed(&first);
        EXPECT_EQ(FileLoader::getInstalled(), &first);
        EXPECT_EQ(FileLoader::getInstalled()->getDataFromFile("any").getSize(), 1);
        FileLoader::install(&second);
        EXPECT_EQ(FileLoader::getInstalled(), &second);
        FileLoader::install(nullptr);
        EXPECT_EQ(FileLoader::getInstalled(), nullptr);
    }
}

}  // namespace
}  // namespace lark
