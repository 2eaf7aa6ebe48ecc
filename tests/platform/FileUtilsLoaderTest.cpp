// The file utilities as the base layer's file loader: names resolve through
// the search paths, property lists come back as dictionaries, and install
// and uninstall touch only this loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/FileUtilsLoader.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// Puts the test's directory on the search paths of the shared FileUtils and remembers the
// installed loader and the old paths. Both are process-wide state, so they have to be put back for
// later tests.
class FileUtilsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.ok());
        _savedLoader = FileLoader::getInstalled();
        _savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(_dir.path());
    }

    void TearDown() override {
        // Setting the whole list also empties the cache of resolved names, so no later test is
        // handed a path into this test's removed directory.
        FileUtils::getInstance()->setSearchPaths(_savedSearchPaths);
        FileLoader::install(_savedLoader);
    }

    test::TempDir _dir{"loader"};
    FileLoader* _savedLoader = nullptr;
    std::vector<std::string> _savedSearchPaths;
};

// Any other loader.
class NothingLoader : public FileLoader {
public:
    // Returns null data and, below, an empty map. Only the object's address matters to the test.
    Data getDataFromFile(const std::string&) override { return Data(); }
    ValueMap getValueMapFromFile(const std::string&) override { return ValueMap(); }
};

TEST_F(FileUtilsLoaderTest, InstallAndUninstallTouchOnlyThisLoader) {
    FileUtilsLoader::install();
    EXPECT_NE(dynamic_cast<FileUtilsLoader*>(FileLoader::getInstalled()), nullptr);
    FileUtilsLoader::uninstall();
    // Uninstalling leaves no loader at all; the one that was there before install() does not come
    // back.
    EXPECT_EQ(FileLoader::getInstalled(), nullptr);

    NothingLoader other;
    FileLoader::install(&other);
    FileUtilsLoader::uninstall();
    // Uninstall has to compare before clearing, since the installed loader is not its own.
    // TearDown later replaces this pointer, which refers to a local object.
    EXPECT_EQ(FileLoader::getInstalled(), &other);
}

TEST_F(FileUtilsLoaderTest, NamesResolveThroughTheSearchPaths) {
    test::writeFile(_dir.path() + "/materials/plain.material", "material m1 {}\n");
    FileUtilsLoader loader;
    const Data data = loader.getDataFromFile("materials/plain.material");
    ASSERT_FALSE(data.isNull());
    // The string is built from the reported size, so a wrong length fails as well as wrong bytes.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())),
        "material m1 {}\n");
    EXPECT_TRUE(loader.getDataFromFile("materials/missing.material").isNull());
}

TEST_F(FileUtilsLoaderTest, PropertyListsComeBackAsDictionaries) {
    test::writeFile(_dir.path() + "/settings.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<plist version=\"1.0\"><dict><key>lark.fps</key><integer>30</integer></dict></plist>\n");
    FileUtilsLoader loader;
    const ValueMap settings = loader.getValueMapFromFile("settings.plist");
    // Stops the test if the key is absent, because at() would throw. The dotted name is one flat
    // key, not a path into nested dictionaries.
    ASSERT_EQ(settings.count("lark.fps"), 1u);
    EXPECT_EQ(settings.at("lark.fps").asInt(), 30);
    EXPECT_TRUE(loader.getValueMapFromFile("missing.plist").empty());
}

}  // namespace
}  // namespace lark
