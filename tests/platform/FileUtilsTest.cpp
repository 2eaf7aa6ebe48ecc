/*
 * Checks how file names resolve to paths, how files are read, written, renamed and removed, and
 * how directories are handled, using real files in a temporary directory. Most tests go through a
 * platform object that counts its lookups and is installed as the shared instance, so they can
 * prove when a cached answer was used and not just that the path is right. A second set runs the
 * portable base class by itself. The order of calls matters throughout: calls that set paths empty
 * the cache of resolved names, while calls that add paths leave it alone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/platform/ios/ResourceBundle.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;
using test::readText;
using test::TempDir;
using test::writeFile;

using Strings = std::vector<std::string>;

// The platform class with its file-system lookups counted.
class CountingFileUtils : public FileUtilsApple {
public:
    using FileUtils::init;

    // Goes up by one for each combination of search path and resolution directory tried. A test
    // that sees it unchanged knows the answer came from the cache.
    int lookups = 0;
    // Mutable because the override that counts is const. It also counts the direct tests of
    // absolute names, which cause no lookups.
    mutable int existenceTests = 0;

protected:
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override {
        ++lookups;
        return FileUtilsApple::getFullPathForDirectoryAndFilename(directory, filename);
    }
    bool isFileExistInternal(const std::string& filename) const override {
        ++existenceTests;
        return FileUtilsApple::isFileExistInternal(filename);
    }
};

// The portable base class alone, as a platform without its own services
// would use it.
class PortableFileUtils : public FileUtils {
public:
    using FileUtils::init;

    mutable int existenceTests = 0;
    // Returns the stored path as it is, so this class never falls back to a directory of the
    // user's.
    std::string getWritablePath() override { return _writablePath; }

protected:
    bool isFileExistInternal(const std::string& filename) const override {
        ++existenceTests;
        struct stat st;
        // Follows symbolic links and accepts regular files only, so a directory of the same name
        // does not count as an existing file.
        return ::stat(filename.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
};

// Gives each test a fresh resource root and a counting object installed as the shared instance.
// The shared instance owns the object, so utils becomes invalid once a test destroys or replaces
// that instance.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        // The root is a subdirectory of the temporary directory, so that tests can also place
        // files outside the resource root.
        root = tmp / "root";
        std::filesystem::create_directories(root);
        utils = new CountingFileUtils();
        // Has to be called here, because installing a delegate does not initialise it and an
        // uninitialised object has no search paths at all.
        ASSERT_TRUE(utils->init());
        utils->setResourceRootPath(root);
        FileUtils::setDelegate(utils);
    }

    void TearDown() override {
        // The notify flag is shared by all instances and outlives them, so a test that turned it
        // off would affect later ones.
        if (FileUtils* shared = FileUtils::getInstance()) shared->setPopupNotify(true);
        // Deletes the installed object, which is why utils is not deleted anywhere in the fixture.
        FileUtils::destroyInstance();
    }

    std::string inRoot(const std::string& relative) const { return root + "/" + relative; }

    TempDir tmp;
    std::string root;
    CountingFileUtils* utils = nullptr;
};

// ------------------------------------------------------------ configuration

TEST_F(FileUtilsTest, StartsWithOneEmptySearchPathAndResolutionDirectory) {
    // Deletes the fixture's object, so utils must not be used in the rest of this test. The next
    // getInstance() builds and initialises a platform object.
    FileUtils::destroyInstance();
    FileUtils* fresh = FileUtils::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(dynamic_cast<FileUtilsApple*>(fresh), nullptr);
    EXPECT_EQ(fresh->getSearchPaths(), Strings{""});
    EXPECT_EQ(fresh->getSearchResolutionsOrder(), Strings{""});
    EXPECT_TRUE(fresh->isPopupNotify());
    EXPECT_EQ(fresh, FileUtils::getInstance());

    const std::string signature = fresh->getPreKey();
    const std::string key = fresh->getEncryKey();
    EXPECT_EQ(signature.size(), 12u);
    EXPECT_EQ(key.size(), 42u);
    // The cast is needed because std::isprint is undefined for negative values, which a plain char
    // can hold.
    for (char c : signature + key) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << int(c);
}

TEST_F(FileUtilsTest, SetSearchPathsFormsEntriesAndAppendsTheDefaultRoot) {
    struct Case {
        std::string defaultRoot;
        Strings given;
        Strings formed;
    };
    // Relative entries get the default root in front and a trailing slash; absolute ones only get
    // the slash. The default root itself is appended at the end unless an entry already equals it.
    // With root "base/", an empty entry becomes "base/", so {"", "x"} gets nothing appended.
    // Duplicates stay.
    const Case cases[] = {
        {"", {"res", "/abs/dir"}, {"res/", "/abs/dir/", ""}},
        {"", {"res", ""}, {"res/", ""}},
        {"", {}, {""}},
        {"", {"a/", "a/"}, {"a/", "a/", ""}},
        {"base/", {"res", "/abs"}, {"base/res/", "/abs/", "base/"}},
        {"base/", {"", "x"}, {"base/", "base/x/"}},
    };
    for (const auto& c : cases) {
        // Has to come before setSearchPaths, since the root is put in front when an entry is
        // formed and not when a name is resolved.
        utils->setDefaultResourceRootPath(c.defaultRoot);
        utils->setSearchPaths(c.given);
        EXPECT_EQ(utils->getSearchPaths(), c.formed) << "root '" << c.defaultRoot << "'";
    }
}

TEST_F(FileUtilsTest, SetSearchResolutionsOrderAppendsAnEmptyEntryWhenNoneWasGiven) {
    const std::pair<Strings, Strings> cases[] = {
        {{"hd", "sd/"}, {"hd/", "sd/", ""}},
        {{""}, {""}},
        {{"hd", ""}, {"hd/", ""}},
        {{}, {""}},
    };
    // The empty entry means no resolution directory. Without it, files lying directly in a search
    // path could not be found once an order was set.
    for (const auto& c : cases) {
        utils->setSearchResolutionsOrder(c.first);
        EXPECT_EQ(utils->getSearchResolutionsOrder(), c.second);
    }
}

TEST_F(FileUtilsTest, AddOperationsInsertAtEitherEndAndAllowDuplicates) {
    utils->addSearchPath("res");
    utils->addSearchPath("/abs", true);
    utils->addSearchPath("res/");
    // The list starts as one empty entry. "res" goes to its end, "/abs" to the front, and "res/"
    // forms the same entry as "res" but is kept as a second one.
    EXPECT_EQ(utils->getSearchPaths(), (Strings{"/abs/", "", "res/", "res/"}));

    utils->addSearchResolutionsOrder("hd", true);
    utils->addSearchResolutionsOrder("sd/");
    utils->addSearchResolutionsOrder("");
    // Unlike the set call, adding an empty entry does not check whether one is already there, so
    // the list now holds two.
    EXPECT_EQ(utils->getSearchResolutionsOrder(), (Strings{"hd/", "", "sd/", ""}));
}

TEST_F(FileUtilsTest, DefaultResourceRootOnlyAffectsPathsFormedLater) {
    utils->setSearchPaths({"res"});
    utils->setDefaultResourceRootPath("base/");
    EXPECT_EQ(utils->getSearchPaths(), (Strings{"res/", ""}));
    utils->addSearchPath("more");
    // The entry formed earlier stays "res/"; only the one added after the root changed carries
    // "base/".
    EXPECT_EQ(utils->getSearchPaths(), (Strings{"res/", "", "base/more/"}));
}

// --------------------------------------------------------------- resolution

TEST_F(FileUtilsTest, ResolutionDirectorySitsBetweenTheFilesDirectoryAndItsName) {
    writeFile(inRoot("a.png"), "root");
    writeFile(inRoot("img/a.png"), "img");
    writeFile(inRoot("img/hd/a.png"), "img hd");
    writeFile(inRoot("res/img/hd/a.png"), "res img hd");
    writeFile(inRoot("res/b.png"), "res b");
    writeFile(inRoot("res/c.png"), "res c");
    writeFile(inRoot("hd/c.png"), "hd c");
    writeFile(tmp / "abs/img/hd/a.png", "abs");

    struct Case {
        Strings searchPaths;
        Strings resolutions;
        std::string name;
        std::string expected;
    };
    // For "img/a.png" with path "res" and resolution "hd", the name is split at its last slash and
    // gives res/img/hd/a.png. "b.png" has no hd version and is found through the empty resolution
    // directory. "a.png" is not under res at all and is found through the empty search path
    // appended at the end.
    const Case cases[] = {
        {{}, {}, "a.png", inRoot("a.png")},
        {{"res"}, {"hd"}, "img/a.png", inRoot("res/img/hd/a.png")},
        {{"res"}, {"sd", "hd"}, "img/a.png", inRoot("res/img/hd/a.png")},
        {{"res"}, {"hd"}, "b.png", inRoot("res/b.png")},
        {{"res"}, {"hd"}, "a.png", inRoot("a.png")},
        {{"missing", ""}, {}, "img/a.png", inRoot("img/a.png")},
        {{tmp / "abs"}, {"hd"}, "img/a.png", tmp / "abs/img/hd/a.png"},
        // Search paths are the outer loop: res/c.png wins over hd/c.png.
        {{"res", ""}, {"hd"}, "c.png", inRoot("res/c.png")},
        {{"res"}, {"hd"}, "nowhere.png", ""},
    };
    for (const auto& c : cases) {
        // The set calls also empty the cache. Several cases ask for the same name, and without
        // this a later case would get the path found by an earlier one.
        utils->setSearchPaths(c.searchPaths);
        utils->setSearchResolutionsOrder(c.resolutions);
        EXPECT_EQ(utils->fullPathForFilename(c.name), c.expected) << c.name;
    }
}

TEST_F(FileUtilsTest, AbsoluteNamesComeBackUnchangedWithoutLookups) {
    const std::string missing = tmp / "no/such/file";
    // An absolute name is returned even though no such file exists, so a non-empty result does not
    // prove existence for absolute names.
    EXPECT_EQ(utils->fullPathForFilename(missing), missing);
    EXPECT_EQ(utils->fullPathForFilename(""), "");
    EXPECT_EQ(utils->lookups, 0);

    EXPECT_FALSE(utils->isFileExist(missing));
    writeFile(tmp / "x", "x");
    EXPECT_TRUE(utils->isFileExist(tmp / "x"));
    // One direct test for each of the two isFileExist calls; fullPathForFilename on the absolute
    // name made none.
    EXPECT_EQ(utils->existenceTests, 2);
    EXPECT_EQ(utils->lookups, 0);
}

TEST_F(FileUtilsTest, RepeatedResolutionTouchesTheFileSystemOnce) {
    writeFile(inRoot("res/a.png"), "a");
    utils->setSearchPaths({"missing1", "missing2", "res"});
    utils->setSearchResolutionsOrder({"hd", "sd"});

    const std::string first = utils->fullPathForFilename("a.png");
    EXPECT_EQ(first, inRoot("res/a.png"));
    const int afterFirst = utils->lookups;
    // missing1/ and missing2/ with hd/, sd/ and "", then res/hd/, res/sd/, res/.
    EXPECT_EQ(afterFirst, 9);

    for (int i = 0; i < 100; ++i) EXPECT_EQ(utils->fullPathForFilename("a.png"), first);
    // The existence query for a relative name uses the same cache, so it adds no lookups either.
    EXPECT_TRUE(utils->isFileExist("a.png"));
    EXPECT_EQ(utils->lookups, afterFirst);

    // Misses are not remembered: each try looks again.
    utils->fullPathForFilename("gone.png");
    const int afterMiss = utils->lookups;
    utils->fullPathForFilename("gone.png");
    // The second miss has to cost as much as the first. Each one goes through all 4 search paths,
    // the appended empty one included, with 3 resolution directories, which makes 12 lookups.
    EXPECT_EQ(utils->lookups - afterMiss, afterMiss - afterFirst);
}

TEST_F(FileUtilsTest, AddCallsKeepTheCacheWhileSetCallsAndPurgeEmptyIt) {
    writeFile(inRoot("old/a.png"), "old");
    writeFile(inRoot("new/a.png"), "new");
    utils->setSearchPaths({"old"});
    ASSERT_EQ(utils->fullPathForFilename("a.png"), inRoot("old/a.png"));

    // The new directory now comes first and holds an a.png too, yet the next resolution still has
    // to give the cached path from old.
    utils->addSearchPath("new", true);
    utils->addSearchResolutionsOrder("hd", true);
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("old/a.png"));

    utils->purgeCachedEntries();
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("new/a.png"));

    utils->setSearchPaths({"old"});
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("old/a.png"));
    // Drops the path into old that was cached just above. Without that, the new first search path
    // would have no effect on a.png.
    utils->setSearchResolutionsOrder({});
    utils->addSearchPath("new", true);
    utils->setSearchResolutionsOrder({});
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("new/a.png"));

    // A removed file keeps its cached path until the next purge.
    std::filesystem::remove(inRoot("new/a.png"));
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("new/a.png"));
    utils->purgeCachedEntries();
    // With the cache empty and the file in new gone, the search moves on to the next path that has
    // the name.
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("old/a.png"));
}

// Callers keep what a name resolved to while the epoch stands: it moves on
// every call that forgets resolved names, on no other, and never repeats.
TEST_F(FileUtilsTest, TheCacheEpochMovesExactlyWhenResolvedNamesAreForgotten) {
    writeFile(inRoot("a.png"), "a");
    const uint64_t start = utils->fullPathCacheEpoch();
    utils->fullPathForFilename("a.png");
    utils->addSearchPath("more");
    utils->addSearchResolutionsOrder("hd");
    // Resolving a name fills the cache and the add calls leave it alone, so a path held by a
    // caller still agrees with what the cache would return.
    EXPECT_EQ(utils->fullPathCacheEpoch(), start);

    std::vector<uint64_t> seen = {start};
    const std::vector<std::pair<const char*, std::function<void()>>> forgetting = {
        {"purge", [&] { utils->purgeCachedEntries(); }},
        {"search paths", [&] { utils->setSearchPaths({"old"}); }},
        {"resolution order", [&] { utils->setSearchResolutionsOrder({}); }},
        {"lookup dictionary", [&] { utils->setFilenameLookupDictionary({}); }},
        {"resource root", [&] { utils->setResourceRootPath(tmp / "other"); }},
    };
    for (const auto& [name, forget] : forgetting) {
        SCOPED_TRACE(name);
        forget();
        // Compares with every epoch seen so far and not just the last one. A value that came back
        // after two changes would make a caller take an old path for a current one.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), utils->fullPathCacheEpoch()), 0);
        seen.push_back(utils->fullPathCacheEpoch());
    }
    // Another instance, even at the same address, starts an epoch of its own.
    PortableFileUtils other;
    // This object was never initialised, so its epoch has to be distinct from construction on.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), other.fullPathCacheEpoch()), 0);
}

TEST_F(FileUtilsTest, LookupDictionaryMapsNamesAndCachesUnderTheRequestedName) {
    writeFile(inRoot("b.png"), "b");
    writeFile(inRoot("a.png"), "a");
    ValueMap lookup;
    lookup["a.png"] = Value("b.png");
    lookup["n"] = Value(7);
    utils->setFilenameLookupDictionary(lookup);

    EXPECT_EQ(utils->getNewFilename("a.png"), "b.png");
    // A value that is not a string is converted to one, so the integer 7 gives the name "7".
    EXPECT_EQ(utils->getNewFilename("n"), "7");
    EXPECT_EQ(utils->getNewFilename("other"), "other");
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("b.png"));
    // Only text is joined: everything up to the last slash of the second argument, followed by the
    // mapped name. No ui/b.png exists here, so the result says nothing about existence.
    EXPECT_EQ(utils->fullPathFromRelativeFile("a.png", "ui/x.plist"), "ui/b.png");
    EXPECT_EQ(utils->fullPathFromRelativeFile("a.png", "x.plist"), "b.png");
    EXPECT_EQ(utils->fullPathFromRelativeFile("c.png", "/abs/ui/"), "/abs/ui/c.png");

    // Cached under "a.png": the mapping is not consulted again...
    const int lookups = utils->lookups;
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("b.png"));
    EXPECT_EQ(utils->lookups, lookups);
    // ...until a new dictionary empties the cache.
    utils->setFilenameLookupDictionary(ValueMap());
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("a.png"));
}

TEST_F(FileUtilsTest, LookupDictionaryFileNeedsVersionOne) {
    writeFile(inRoot("a.png"), "a");
    writeFile(inRoot("b.png"), "b");
    // Puts the two fragments into one property list, so the files below differ only in the version
    // or in the part left out.
    auto dictionaryFile = [](const std::string& metadata, const std::string& filenames) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + metadata +
               filenames + "</dict></plist>\n";
    };
    const std::string filenames = "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>";
    writeFile(
        inRoot("v2.plist"),
        dictionaryFile("<key>metadata</key><dict><key>version</key><integer>2</integer></dict>", filenames));
    writeFile(inRoot("nometa.plist"), dictionaryFile("", filenames));
    writeFile(inRoot("nonames.plist"),
              dictionaryFile("<key>metadata</key><dict><key>version</key><integer>1</integer></dict>", ""));
    writeFile(
        inRoot("v1.plist"),
        dictionaryFile("<key>metadata</key><dict><key>version</key><integer>1</integer></dict>", filenames));

    // A marker entry: if a refused file emptied or replaced the dictionary, "x" would no longer
    // map to "y".
    ValueMap keep;
    keep["x"] = Value("y");
    utils->setFilenameLookupDictionary(keep);
    for (const char* ignored : {"v2.plist", "nometa.plist", "nonames.plist", "missing.plist"}) {
        utils->loadFilenameLookupDictionaryFromFile(ignored);
        EXPECT_EQ(utils->getNewFilename("x"), "y") << ignored;
        EXPECT_EQ(utils->getNewFilename("a.png"), "a.png") << ignored;
    }

    // Puts the unmapped path into the cache before loading, so that the last check can tell
    // whether loading emptied it.
    ASSERT_EQ(utils->fullPathForFilename("a.png"), inRoot("a.png"));
    utils->loadFilenameLookupDictionaryFromFile("v1.plist");
    EXPECT_EQ(utils->getNewFilename("a.png"), "b.png");
    // Loading replaces the dictionary and does not merge into it, so the marker entry is gone.
    EXPECT_EQ(utils->getNewFilename("x"), "x");
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("b.png"));  // the cache was emptied
}

TEST_F(FileUtilsTest, DirectoriesResolveThroughTheSearchPathsAndAreCached) {
    std::filesystem::create_directories(inRoot("res/levels"));
    writeFile(inRoot("res/file"), "f");
    utils->setSearchPaths({"res"});

    EXPECT_TRUE(utils->isDirectoryExist("levels"));
    // The name exists in the search path, but as a regular file, so it has to be refused.
    EXPECT_FALSE(utils->isDirectoryExist("file"));
    EXPECT_FALSE(utils->isDirectoryExist("nothing"));
    EXPECT_TRUE(utils->isDirectoryExist(inRoot("res")));
    EXPECT_FALSE(utils->isDirectoryExist(inRoot("res/file")));

    const int lookups = utils->lookups;
    EXPECT_TRUE(utils->isDirectoryExist("levels"));
    // The second query for a directory that was found is answered from the cache.
    EXPECT_EQ(utils->lookups, lookups);
}

TEST_F(FileUtilsTest, DotDotNamesAreNotConfinedToTheResourceRoot) {
    writeFile(tmp / "outside.txt", "outside");
    const std::string resolved = utils->fullPathForFilename("../outside.txt");
    // The ".." stays in the resolved path as written; the path is joined and not normalised. Code
    // that compares paths as text has to allow for that.
    EXPECT_EQ(resolved, inRoot("../outside.txt"));
    EXPECT_EQ(utils->getStringFromFile("../outside.txt"), "outside");
    EXPECT_EQ(utils->fullPathForFilename("../../../../../../../../no/such/file"), "");
}

TEST_F(FileUtilsTest, ResourceRootDefaultsToResourcesBesideTheExecutableOrTheCurrentDirectory) {
    // Works out the executable's directory separately from the code under test, so the expected
    // value holds wherever the test is run from.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    const std::string resources = exe + "/Resources";
    const std::string expected =
        std::filesystem::is_directory(resources) ? resources : std::filesystem::current_path().string();
    EXPECT_EQ(ResourceBundle::defaultRootPath(), expected);
    FileUtilsApple fresh;
    // The object was not initialised, so the root is already in place after construction.
    EXPECT_EQ(fresh.getResourceRootPath(), expected);

    fresh.setResourceRootPath(root + "///");
    // All trailing slashes are removed, not just one.
    EXPECT_EQ(fresh.getResourceRootPath(), root);
}

TEST_F(FileUtilsTest, ChangingTheResourceRootForgetsResolutionsIntoTheOldOne) {
    writeFile(inRoot("a.png"), "one");
    writeFile(tmp / "other/a.png", "two");
    EXPECT_EQ(utils->fullPathForFilename("a.png"), inRoot("a.png"));
    utils->setResourceRootPath(tmp / "other");
    // Paths cached under the old root have to be dropped, or the name would still lead to the
    // first file.
    EXPECT_EQ(utils->fullPathForFilename("a.png"), tmp / "other/a.png");
}

// ------------------------------------------------------------------ reading

TEST_F(FileUtilsTest, GetContentsReportsEachStatus) {
    // The explicit length is needed because the bytes contain zeros; built from the literal alone
    // the string would stop after "a".
    writeFile(inRoot("bytes.bin"), std::string("a\0b\0c", 5));
    writeFile(inRoot("empty.txt"), "");

    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    EXPECT_EQ(utils->getContents("", &buffer), FileUtils::Status::NotExists);
    // An empty name is refused before any search path is tried.
    EXPECT_EQ(utils->lookups, 0);
    EXPECT_EQ(utils->getContents("missing.bin", &buffer), FileUtils::Status::NotExists);
    EXPECT_EQ(utils->getContents("bytes.bin", &buffer), FileUtils::Status::OK);
    EXPECT_EQ(text, std::string("a\0b\0c", 5));
    EXPECT_EQ(utils->getContents("empty.txt", &buffer), FileUtils::Status::OK);
    // The earlier five bytes have to be gone. An empty file counts as success, so callers have to
    // tell it from a missing one by the status and not by the size.
    EXPECT_EQ(text, "");

    // A socket exists but cannot be opened as a file.
    const std::string socketPath = inRoot("sock");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that the terminating zero fits as well; a longer temporary path would
    // overflow the array in the copy below.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding creates the socket's entry in the file system, and that entry stays when the
    // descriptor is closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(utils->getContents("sock", &buffer), FileUtils::Status::OpenFailed);
    ::close(fd);

    // A directory opens, claims a size, then yields no bytes.
    struct stat st;
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    // Some file systems report size 0 for a directory, in which case there would be no short read
    // to detect, so the check is left out there.
    if (st.st_size > 0) {
        // A leftover value, so the test can see that a failed read empties the caller's buffer.
        text = "stale";
        EXPECT_EQ(utils->getContents(root, &buffer), FileUtils::Status::ReadFailed);
        EXPECT_EQ(text, "");
    }

    // The numeric values are fixed too, so reordering the enumerators fails here even though code
    // using their names would still compile.
    EXPECT_EQ(static_cast<int>(FileUtils::Status::OK), 0);
    EXPECT_EQ(static_cast<int>(FileUtils::Status::NotExists), 1);
    EXPECT_EQ(static_cast<int>(FileUtils::Status::OpenFailed), 2);
    EXPECT_EQ(static_cast<int>(FileUtils::Status::ReadFailed), 3);
}

TEST_F(FileUtilsTest, GetContentsResolvesThroughTheSharedInstance) {
    writeFile(inRoot("a.txt"), "shared");
    FileUtilsApple other;  // never initialised: no search paths at all
    EXPECT_EQ(other.fullPathForFilename("a.txt"), "");
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    // The same object could not resolve the name itself a moment ago. The read succeeds because
    // resolution goes through the shared instance, which is the fixture's utils.
    EXPECT_EQ(other.getContents("a.txt", &buffer), FileUtils::Status::OK);
    EXPECT_EQ(text, "shared");
}

TEST_F(FileUtilsTest, DataAdapterGrowsAndShrinksTheCallersBuffer) {
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    buffer.resize(8);
    ASSERT_NE(buffer.buffer(), nullptr);
    EXPECT_EQ(data.getSize(), 8);
    std::memcpy(buffer.buffer(), "abcdefgh", 8);
    buffer.resize(3);
    // Shrinking keeps the leading bytes, which lets a reader reserve the expected size first and
    // cut it down to what was actually read.
    EXPECT_EQ(data.getSize(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 3), "abc");

    std::string text = "xy";
    ResizableBufferAdapter<std::string> textBuffer(&text);
    textBuffer.resize(4);
    EXPECT_EQ(text, std::string("xy\0\0", 4));
    textBuffer.resize(0);
    // With no bytes there is no buffer, so callers have to check for null before writing through
    // it.
    EXPECT_EQ(textBuffer.buffer(), nullptr);
}

TEST_F(FileUtilsTest, WholeFileReadersAgreeOnFoundAndMissingFiles) {
    const std::string bytes("\x89PNG\0\x01", 6);
    writeFile(inRoot("img.png"), bytes);

    Data data = utils->getDataFromFile("img.png");
    ASSERT_EQ(data.getSize(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 6), bytes);
    EXPECT_EQ(utils->getStringFromFile("img.png"), bytes);

    ssize_t size = -1;
    // The block belongs to the caller and has to be released with std::free, not delete.
    unsigned char* block = utils->getFileData("img.png", "rb", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::memcmp(block, bytes.data(), 6), 0);
    std::free(block);

    EXPECT_TRUE(utils->getDataFromFile("missing").isNull());
    EXPECT_EQ(utils->getStringFromFile("missing"), "");
    // A value no correct answer could leave behind, so the test can tell that a failed read sets
    // the size to 0.
    size = 99;
    EXPECT_EQ(utils->getFileData("missing", "r", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, FileSizeResolvesRelativeNames) {
    writeFile(inRoot("five"), "12345");
    EXPECT_EQ(utils->getFileSize("five"), 5);
    EXPECT_EQ(utils->getFileSize(inRoot("five")), 5);
    // A relative name that resolves to nothing gives 0, the same as an empty file, while a missing
    // absolute path gives -1. Callers cannot use one value for both failures.
    EXPECT_EQ(utils->getFileSize("missing"), 0);
    EXPECT_EQ(utils->getFileSize(tmp / "missing"), -1);
}

TEST_F(FileUtilsTest, SmallQueriesFollowTheirTables) {
    // The extension runs from the last dot to the end of the whole string, in lower case. Slashes
    // are not considered, so "dir.old/file" gives ".old/file", and a hidden file's whole name is
    // its extension.
    const std::pair<const char*, const char*> extensions[] = {
        {"Foo.PNG", ".png"}, {"noext", ""},          {"dir.old/file", ".old/file"},
        {"a.tar.GZ", ".gz"}, {".hidden", ".hidden"},
    };
    for (const auto& e : extensions) EXPECT_EQ(utils->getFileExtension(e.first), e.second) << e.first;

    EXPECT_TRUE(utils->isAbsolutePath("/tmp/x"));
    EXPECT_FALSE(utils->isAbsolutePath("tmp/x"));
    EXPECT_FALSE(utils->isAbsolutePath(""));
    EXPECT_EQ(utils->getSuitableFOpen("a b/ü.png"), "a b/ü.png");

    utils->setPreKey("SIG");
    utils->setEncryKey("KEY");
    EXPECT_EQ(utils->getPreKey(), "SIG");
    EXPECT_EQ(utils->getEncryKey(), "KEY");
}

TEST_F(FileUtilsTest, NotifyFlagIsSharedByAllInstances) {
    FileUtilsApple other;
    utils->setPopupNotify(false);
    EXPECT_FALSE(other.isPopupNotify());
    other.setPopupNotify(true);
    EXPECT_TRUE(utils->isPopupNotify());
}

TEST_F(FileUtilsTest, SetDelegateReplacesTheInstanceWithoutInitialisingIt) {
    auto* replacement = new CountingFileUtils();
    FileUtils::setDelegate(replacement);  // deletes utils
    // The fixture's pointer refers to a deleted object from here on, so it is cleared to keep it
    // from being used.
    utils = nullptr;
    EXPECT_EQ(FileUtils::getInstance(), replacement);
    EXPECT_TRUE(replacement->getSearchPaths().empty());

    // Passing null removes the instance. The next getInstance() then makes one that is
    // initialised, unlike an installed delegate, so it has its one empty search path.
    FileUtils::setDelegate(nullptr);
    FileUtils* fresh = FileUtils::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getSearchPaths(), Strings{""});
}

// ----------------------------------------------------------------- writing

TEST_F(FileUtilsTest, WritesReplaceFilesWhole) {
    const std::string path = tmp / "out/file.bin";
    std::filesystem::create_directories(tmp / "out");

    Data data;
    // The length is given explicitly because of the zero inside: 5 + 1 + 5 = 11 bytes.
    data.copy(reinterpret_cast<const unsigned char*>("hello\0world"), 11);
    EXPECT_TRUE(utils->writeDataToFile(data, path));
    EXPECT_EQ(readText(path), std::string("hello\0world", 11));

    const std::string text("text\0with nul", 13);
    EXPECT_TRUE(utils->writeStringToFile(text, path));
    EXPECT_EQ(readText(path), text);
    EXPECT_EQ(text, std::string("text\0with nul", 13));  // the string lent its bytes and has them back

    // Null data is not an error: the file is replaced by an empty one and the call succeeds.
    EXPECT_TRUE(utils->writeDataToFile(Data(), path));
    EXPECT_TRUE(test::fileExists(path));
    EXPECT_EQ(readText(path), "");

    EXPECT_EQ(test::listDirectory(tmp / "out"), Strings{"file.bin"});  // no temporary left behind
}

TEST_F(FileUtilsTest, WriteFailuresReportFalseAndLog) {
    LogCapture log;
    EXPECT_FALSE(utils->writeStringToFile("x", tmp / "no/such/dir/file"));
    EXPECT_TRUE(log.contains("cannot open"));
    std::filesystem::create_directories(tmp / "adir/inner");
    // The target is a directory with something in it, so it cannot be replaced by a file, and its
    // contents have to survive the attempt.
    EXPECT_FALSE(utils->writeStringToFile("x", tmp / "adir"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "adir/inner"));
    EXPECT_EQ(test::listDirectory(tmp.path()).size(), 2u);  // root and adir only
}

TEST_F(FileUtilsTest, AFailedWriteLeavesTheOldFileIntact) {
    const std::string path = tmp / "keep.txt";
    writeFile(path, "old contents");

    // The file-size limit makes write() fail part-way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets write() return an error that the code can report.
    auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The 4096 bytes written below cannot fit in 16, so the write fails after part of the data at
    // most.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    // The result is only stored here. The limit and the handler apply to the whole process, so
    // they are restored before any check can leave the test early.
    const bool written = utils->writeStringToFile(std::string(4096, 'n'), path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_TRUE(log.contains("cannot write"));
    EXPECT_EQ(readText(path), "old contents");
    Strings names = test::listDirectory(tmp.path());
    // The order in which a directory lists its entries is not defined, so the names are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Strings{"keep.txt", "root"}));  // no temporary left behind
}

TEST_F(FileUtilsTest, ReplacingAFileKeepsItsModeAndWritesThroughLinks) {
    const std::string target = tmp / "target.txt";
    writeFile(target, "before");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // did not copy the old mode would be noticed.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    EXPECT_TRUE(utils->writeStringToFile("after", target));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask leaves out the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string link = tmp / "link.txt";
    std::filesystem::create_symlink(target, link);
    EXPECT_TRUE(utils->writeStringToFile("through", link));
    // Replacing the link itself would leave a regular file here and the old text in the target.
    // The write has to follow the link first.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readText(target), "through");
}

TEST_F(FileUtilsTest, RemoveAndRenameFiles) {
    std::filesystem::create_directories(tmp / "w");
    writeFile(tmp / "w/a", "a");
    // The directory and each name are joined as plain text, so the slash at the end of the first
    // argument matters.
    EXPECT_TRUE(utils->renameFile(tmp / "w/", "a", "b"));
    EXPECT_EQ(readText(tmp / "w/b"), "a");
    EXPECT_FALSE(test::fileExists(tmp / "w/a"));

    // Without the trailing "/" the names are glued to the directory's.
    writeFile(tmp / "wa", "glued");
    EXPECT_TRUE(utils->renameFile(tmp / "w", "a", "b"));
    EXPECT_EQ(readText(tmp / "wb"), "glued");

    EXPECT_TRUE(utils->renameFile(tmp / "wb", tmp / "wc"));
    // The source has already been moved away by the previous call, so there is nothing left to
    // rename.
    EXPECT_FALSE(utils->renameFile(tmp / "wb", tmp / "wd"));
    EXPECT_TRUE(utils->removeFile(tmp / "wc"));
    EXPECT_FALSE(utils->removeFile(tmp / "wc"));
}

// --------------------------------------------------------------- directories

TEST_F(FileUtilsTest, CreateDirectoryMakesEveryMissingParent) {
    const std::string deep = tmp / "made/a/b/c";
    EXPECT_TRUE(utils->createDirectory(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // An existing directory counts as success, with or without a trailing slash, so callers need
    // not check first.
    EXPECT_TRUE(utils->createDirectory(deep + "/"));
    EXPECT_TRUE(utils->createDirectory(deep));

    writeFile(tmp / "plain", "file");
    // An existing regular file is a failure, so true means that a directory is really there.
    EXPECT_FALSE(utils->createDirectory(tmp / "plain"));
    EXPECT_FALSE(utils->createDirectory(tmp / "plain/sub"));
    // A backslash is part of a name here, not a separator.
    EXPECT_TRUE(utils->createDirectory(tmp / "back\\slash"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "back\\slash"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "back"));
}

TEST_F(FileUtilsTest, RemoveDirectoryRemovesTheTreeButNotWhatLinksPointAt) {
    writeFile(tmp / "tree/a/b/file", "x");
    writeFile(tmp / "tree/top", "y");
    writeFile(tmp / "kept/precious", "z");
    // A link to a directory outside the tree. The walk has to remove the link as an entry;
    // descending into it would delete the file in kept.
    std::filesystem::create_directory_symlink(tmp / "kept", tmp / "tree/a/link");

    // An empty path is refused outright and never reaches the walk.
    EXPECT_FALSE(utils->removeDirectory(""));
    EXPECT_TRUE(utils->removeDirectory(tmp / "tree"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "tree"));
    EXPECT_EQ(readText(tmp / "kept/precious"), "z");

    LogCapture log;
    EXPECT_FALSE(utils->removeDirectory(tmp / "tree"));
    EXPECT_FALSE(log.empty());
}

// Makes removing entries inside dir fail: read-only for ordinary users, the
// immutable flag for root. False when neither can be had here.
bool makeUnremovable(const std::string& dir, bool& usedFlag) {
    // Permission bits do not stop root from removing entries, so root needs the immutable flag.
    // The choice is handed back so that makeRemovable undoes the same thing.
    usedFlag = ::geteuid() == 0;
    if (!usedFlag) return ::chmod(dir.c_str(), 0555) == 0;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The flags are read first and written back with one bit added, so the directory's other flags
    // survive. Reading fails on file systems without such flags; ok then skips the write and the
    // caller skips the test.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags |= FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// Undoes makeUnremovable. It has to run before the temporary directory is cleaned up, or the
// locked directory would stay behind on disk.
void makeRemovable(const std::string& dir, bool usedFlag) {
    if (!usedFlag) {
        ::chmod(dir.c_str(), 0755);
        return;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

TEST_F(FileUtilsTest, RemovalFailureIsLoggedAndStopsTheWalk) {
    writeFile(tmp / "tree/locked/inner", "x");
    const std::string locked = tmp / "tree/locked";
    bool usedFlag = false;
    if (!makeUnremovable(locked, usedFlag)) GTEST_SKIP() << "cannot make a directory unremovable here";

    LogCapture log;
    // The result is stored and the directory unlocked before anything is checked, because a failed
    // ASSERT would leave the test with the tree still locked.
    const bool removed = utils->removeDirectory(tmp / "tree");
    makeRemovable(locked, usedFlag);

    EXPECT_FALSE(removed);
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    // The walk goes to the innermost entry first, so the first line names the file and not the
    // directories above it. The space before the newline is part of the message.
    EXPECT_EQ(lines.front(), "Fail to remove: " + locked + "/inner \n");
    EXPECT_TRUE(std::filesystem::exists(tmp / "tree"));
}

TEST_F(FileUtilsTest, WritablePathIsTheSetPathOrTheUsersDataDirectory) {
    utils->setWritablePath("/custom/place");
    EXPECT_EQ(utils->getWritablePath(), "/custom/place");  // stored unchanged
    utils->setWritablePath("");

    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied into strings because the setenv calls below may invalidate the pointers that getenv
    // returned.
    const std::string oldXdg = savedXdg ? savedXdg : "";
    const std::string oldHome = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
    EXPECT_EQ(utils->getWritablePath(), tmp / "xdg/lark/");
    // Asking for the path also creates the directory, so callers can write there straight away.
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "xdg/lark"));

    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", (tmp / "home").c_str(), 1);
    // A relative XDG_DATA_HOME is ignored and the path under HOME is used, the same as when the
    // variable is not set.
    EXPECT_EQ(utils->getWritablePath(), tmp / "home/.local/share/lark/");
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "home/.local/share/lark"));

    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(utils->getWritablePath(), tmp / "home/.local/share/lark/");

    // The variable is unset at this point, so it only has to be written back if it existed before;
    // HOME needs both branches because it still holds the test's value.
    if (savedXdg) ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    if (savedHome) {
        ::setenv("HOME", oldHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

// ------------------------------------------------------- portable base class

TEST(PortableFileUtilsTest, BaseLookupJoinsDirectoryAndNameAndAsksIsFileExistInternal) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    writeFile(tmp / "res/img/hd/a.png", "a");
    PortableFileUtils utils;
    ASSERT_TRUE(utils.init());
    // The search path is absolute, so the outcome does not depend on the current directory.
    utils.setSearchPaths({tmp / "res"});
    utils.setSearchResolutionsOrder({"hd"});

    EXPECT_EQ(utils.fullPathForFilename("img/a.png"), tmp / "res/img/hd/a.png");
    const int tests = utils.existenceTests;
    EXPECT_GE(tests, 1);
    for (int i = 0; i < 10; ++i) utils.fullPathForFilename("img/a.png");
    // Ten more resolutions cause no further existence tests, so the cache belongs to the base
    // class and not to the platform's version.
    EXPECT_EQ(utils.existenceTests, tests);
}

TEST(PortableFileUtilsTest, PropertyListReadersAreStubsButTheWritersWork) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    PortableFileUtils utils;
    ASSERT_TRUE(utils.init());
    const char xml[] = "<plist><dict><key>a</key><integer>1</integer></dict></plist>";
    // The size leaves out the terminating zero of the array. The list is well formed, so the empty
    // result comes from the base reader and not from bad input.
    EXPECT_TRUE(utils.getValueMapFromData(xml, sizeof(xml) - 1).empty());
    writeFile(tmp / "a.plist", xml);
    EXPECT_TRUE(utils.getValueMapFromFile(tmp / "a.plist").empty());
    EXPECT_TRUE(utils.getValueVectorFromFile(tmp / "a.plist").empty());

    ValueMap map;
    map["n"] = Value(1);
    // The general writer is a stub that reports failure, while the typed writer on the next line
    // produces a real file from the same map.
    EXPECT_FALSE(utils.writeToFile(map, tmp / "w.plist"));
    EXPECT_TRUE(utils.writeValueMapToFile(map, tmp / "w.plist"));
    EXPECT_NE(readText(tmp / "w.plist").find("<key>n</key>"), std::string::npos);

    // The base compaction does nothing, so a NONE value makes the write fail.
    map["k"] = Value();
    EXPECT_FALSE(utils.writeValueMapToFile(map, tmp / "none.plist"));
    // The failed write leaves the caller's map as it was, with the NONE entry still in it, and no
    // file is created.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_FALSE(test::fileExists(tmp / "none.plist"));
}

TEST(PortableFileUtilsTest, BaseDirectoryOperations) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    PortableFileUtils utils;
    ASSERT_TRUE(utils.init());
    EXPECT_TRUE(utils.createDirectory(tmp / "x/y/z"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "x/y/z"));
    writeFile(tmp / "file", "f");
    EXPECT_FALSE(utils.createDirectory(tmp / "file"));

    writeFile(tmp / "x/y/z/leaf", "l");
    EXPECT_TRUE(utils.removeDirectory(tmp / "x"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "x"));

    // The failure message of the base version is looked for on standard error here, not in the
    // engine's log. The capture has to be ended by GetCapturedStderr before another can start.
    testing::internal::CaptureStderr();
    const bool removed = utils.removeDirectory(tmp / "x");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(removed);
    // The output has to name the directory that could not be removed; the rest of the wording is
    // left open.
    EXPECT_NE(errors.find(tmp / "x"), std::string::npos);
}

}  // namespace
}  // namespace lark
