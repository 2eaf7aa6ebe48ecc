// Manifests read from files the test writes: defaults, wrong types,
// version order, diffs, search paths, and download states written back and
// saved; hostile documents (broken, deep, huge numbers) never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lark/extensions/Manifest.h"
#include "lark/extensions/VersionOrder.h"
#include "lark/platform/FileUtils.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace extension {
namespace {

using test::TempDir;

// Public: the table's cases use it.
class ManifestTest : public ::testing::Test {
public:
    // The search paths belong to the shared FileUtils, and some cases replace or extend them.
    // Saving them here and restoring them in TearDown keeps one case from changing where the next
    // one finds its files.
    void SetUp() override { savedSearchPaths = FileUtils::getInstance()->getSearchPaths(); }
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(savedSearchPaths); }

    // Writes the text as dir/<name> and returns its path.
    std::string put(const std::string& name, const std::string& text) {
        // The name may hold folders, such as "store/m.manifest". The cases make none beforehand
        // and leave that to writeFile(). Writing a name again replaces the file's text.
        const std::string path = dir / name;
        test::writeFile(path, text);
        return path;
    }

    // gtest builds a new fixture for each test, so each case gets its own folder and file names
    // may repeat between cases.
    TempDir dir{"manifest"};
    std::vector<std::string> savedSearchPaths;
};

// One row of the table below. The check receives the fixture as an argument because the lambdas
// stand outside the class and have no "this".
struct ManifestCase {
    // Becomes the last part of the gtest name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // The rule in words, shown through SCOPED_TRACE when a check fails.
    const char* what;
    std::function<void(ManifestTest&)> check;
};

const ManifestCase kManifestCases[] = {
    {"PathDefaultsToKey", "an asset's path defaults to its key, its md5 to the empty text",
     [](ManifestTest& t) {
         Manifest m(
             t.put("m.manifest", R"({"assets": {"a.png": {"md5": "x"}, "b.png": {"path": "res/b.png"}}})"));
         // Stops the check here if the file was not read: at() below throws when a key is absent,
         // which would hide the real fault.
         ASSERT_TRUE(m.isLoaded());
         EXPECT_EQ(m.getAssets().at("a.png").path, "a.png");
         EXPECT_EQ(m.getAssets().at("a.png").md5, "x");
         EXPECT_EQ(m.getAssets().at("b.png").path, "res/b.png");
         EXPECT_EQ(m.getAssets().at("b.png").md5, "");
         EXPECT_FALSE(m.getAssets().at("b.png").compressed);
         EXPECT_EQ(m.getAssets().at("b.png").downloadState, Manifest::NOT_STARTED);
     }},
    {"PackageUrlGainsSlash", "packageUrl gains a final slash; an empty one stays empty",
     [](ManifestTest& t) {
         Manifest m(t.put("m.manifest", R"({"packageUrl": "http://h/p"})"));
         EXPECT_EQ(m.getPackageUrl(), "http://h/p/");
         // The slash is there so that an asset's path can be appended directly. An empty URL must
         // not become "/", which would no longer read as unset.
         Manifest empty(t.put("e.manifest", R"({"packageUrl": ""})"));
         EXPECT_EQ(empty.getPackageUrl(), "");
     }},
    {"VersionsCompareByteForByte", "versions compare byte for byte: 1.10 and 1.9 differ",
     [](ManifestTest& t) {
         Manifest a(t.put("a.manifest", R"({"version": "1.10"})"));
         Manifest b(t.put("b.manifest", R"({"version": "1.9"})"));
         Manifest c(t.put("c.manifest", R"({"version": "1.10"})"));
         // sameVersionAs() answers only whether two versions are the same; which one is newer is
         // for compareVersions(), tested at the end.
         EXPECT_FALSE(a.sameVersionAs(&b));
         EXPECT_TRUE(a.sameVersionAs(&c));
     }},
    {"ReorderedGroupsDiffer", "equal versions with groups reordered differ",
     [](ManifestTest& t) {
         // The order in which the groups stand in the file counts: a and b hold the same version
         // and the same two pairs, yet differ because the pairs are swapped.
         Manifest a(t.put("a.manifest", R"({"version": "2", "groupVersions": {"1": "a", "2": "b"}})"));
         Manifest b(t.put("b.manifest", R"({"version": "2", "groupVersions": {"2": "b", "1": "a"}})"));
         Manifest c(t.put("c.manifest", R"({"version": "2", "groupVersions": {"1": "a", "2": 7}})"));
         Manifest d(t.put("d.manifest", R"({"version": "2", "groupVersions": {"1": "a", "2": "0"}})"));
         EXPECT_FALSE(a.sameVersionAs(&b));
         EXPECT_TRUE(a.sameVersionAs(&a));
         EXPECT_TRUE(c.sameVersionAs(&d));  // a non-text group version reads as "0"
     }},
    {"DiffsIgnorePaths", "diffs ignore paths and flags and name new, removed and changed assets",
     [](ManifestTest& t) {
         Manifest a(t.put("a.manifest",
                          R"({"assets": {"same": {"md5": "1", "path": "x"}, "gone": {"md5": "2"},
                                         "edit": {"md5": "3"}}})"));
         // "same" keeps its md5 while its path and compressed flag change, so it must not appear
         // in the diff. "edit" has a new md5, "born" is new, and "gone" is absent here.
         Manifest b(t.put("b.manifest",
                          R"({"assets": {"same": {"md5": "1", "path": "y", "compressed": true},
                                         "edit": {"md5": "4", "path": "e2"}, "born": {"md5": "5"}}})"));
         // The call reads as "from a to b". A removed entry carries a's asset, as b has none,
         // while a changed one carries b's: its path is "e2", where a's would have defaulted to
         // "edit".
         const Manifest::AssetDiff diff = a.diffAgainst(&b);
         ASSERT_EQ(diff.size(), 3u);
         EXPECT_EQ(diff.at("gone").type, Manifest::REMOVED);
         EXPECT_EQ(diff.at("gone").asset.md5, "2");
         EXPECT_EQ(diff.at("edit").type, Manifest::CHANGED);
         EXPECT_EQ(diff.at("edit").asset.path, "e2");
         EXPECT_EQ(diff.at("born").type, Manifest::NEW);
         EXPECT_TRUE(a.diffAgainst(&a).empty());
     }},
    {"SearchRootAddedOnce", "installSearchPaths twice adds the search paths twice and the root once",
     [](ManifestTest& t) {
         // Starts from a single known path, so the whole list can be compared after the installs.
         FileUtils::getInstance()->setSearchPaths({t.dir / "base/"});
         Manifest m(t.put("store/project.manifest", R"({"searchPaths": ["first", "second/"]})"));
         const std::string root = t.dir / "store/";
         // The getter gives the root first and then the declared paths in reverse order, each with
         // a final slash added where it had none.
         EXPECT_EQ(m.getSearchPaths(), (std::vector<std::string>{root, root + "second/", root + "first/"}));
         m.installSearchPaths();
         // The first install gives first/, second/, root, base/. The second puts first/ and
         // second/ in front again but finds the root already there, which makes six entries.
         m.installSearchPaths();
         std::vector<std::string> installed = FileUtils::getInstance()->getSearchPaths();
         // Cuts off the resource root at the end. Were there fewer than six entries, resize()
         // would pad with empty strings and the comparison would still fail.
         installed.resize(6);  // the file utilities keep the resource root last
         EXPECT_EQ(installed, (std::vector<std::string>{root + "first/", root + "second/", root + "first/",
                                                        root + "second/", root, t.dir / "base/"}));
     }},
    {"EscapingSearchPathsDropped", "search paths leaving the manifest's folder are dropped",
     [](ManifestTest& t) {
         // "../up" climbs out, "/abs" is absolute and 4 is no text; all three are dropped without
         // failing the read. "ok" is kept with a slash added, behind the root.
         Manifest m(t.put("store/project.manifest", R"({"searchPaths": ["../up", "/abs", "ok", 4]})"));
         EXPECT_EQ(m.getSearchPaths(), (std::vector<std::string>{t.dir / "store/", t.dir / "store/ok/"}));
     }},
    {"BrokenSecondFileUnloads", "a second file that is broken leaves the manifest not loaded",
     [](ManifestTest& t) {
         // Loaded once with a version and an asset, so that the checks below can tell clearing
         // from never having been filled.
         Manifest m(t.put("good.manifest", R"({"version": "1", "assets": {"a": {}}})"));
         ASSERT_TRUE(m.isLoaded());
         for (const std::string& broken : {std::string(R"({"version": "2",)"), std::string("")}) {
             // Reads into the same object. The first text breaks off after a complete "version":
             // "2", which must not be taken over: a failed read leaves neither the old values nor
             // part of the new ones.
             m.readManifestFile(t.put("broken.manifest", broken));
             EXPECT_FALSE(m.isLoaded());
             EXPECT_FALSE(m.isVersionLoaded());
             EXPECT_TRUE(m.getAssets().empty());
             EXPECT_EQ(m.getVersion(), "");
         }
         // A file that does not exist ends in the same state as a broken one.
         m.readManifestFile(t.dir / "missing.manifest");
         EXPECT_FALSE(m.isLoaded());
     }},
    {"RootIsTheFilesFolder", "the root is the file's folder; a bare name keeps the earlier root",
     [](ManifestTest& t) {
         // The root is the path up to and including its last slash, so that relative paths can be
         // appended to it directly.
         Manifest m(t.put("sub/dir/m.manifest", "{}"));
         EXPECT_EQ(m.getManifestRoot(), t.dir / "sub/dir/");
         Manifest fresh;
         // The name has no slash to cut at, so the root stays as it was, here the empty one of a
         // new manifest.
         fresh.readManifestFile("no-folder.manifest");
         EXPECT_EQ(fresh.getManifestRoot(), "");
     }},
    {"WrongTypesKeepDefaults", "keys of the wrong type keep their defaults",
     [](ManifestTest& t) {
         // The document itself is sound JSON, so it still counts as loaded. A downloadState given
         // as the text "2" is not converted and reads as 0, and "b", whose value is not even an
         // object, still becomes an asset with its key as path.
         Manifest m(t.put("m.manifest", R"({"version": 5, "packageUrl": [], "remoteManifestUrl": {},
             "assets": {"a": {"md5": 1, "path": 2, "compressed": "yes", "downloadState": "2"}, "b": 3}})"));
         ASSERT_TRUE(m.isLoaded());
         EXPECT_EQ(m.getVersion(), "");
         EXPECT_EQ(m.getPackageUrl(), "");
         EXPECT_EQ(m.getManifestFileUrl(), "");
         EXPECT_EQ(m.getAssets().at("a").path, "a");
         EXPECT_FALSE(m.getAssets().at("a").compressed);
         EXPECT_EQ(m.getAssets().at("a").downloadState, 0);
         EXPECT_EQ(m.getAssets().at("b").path, "b");
         // A list at the top level is different: without an object there are no keys to read, so
         // the manifest is not loaded.
         Manifest list(t.put("l.manifest", "[1, 2]"));
         EXPECT_FALSE(list.isLoaded());
     }},
    {"VersionFileReadsVersionKeys", "a version file reads only the version keys",
     [](ManifestTest& t) {
         Manifest m;
         // Sets the version-loaded flag without the loaded one, so callers can tell a version
         // check from a full read. packageUrl and assets are present in this file and must still
         // be passed over.
         m.readVersionFile(t.put("version.manifest", R"({"version": "3", "remoteManifestUrl": "http://h/m",
             "remoteVersionUrl": "http://h/v", "packageUrl": "http://h/p", "assets": {"a": {}}})"));
         EXPECT_TRUE(m.isVersionLoaded());
         EXPECT_FALSE(m.isLoaded());
         EXPECT_EQ(m.getVersion(), "3");
         EXPECT_EQ(m.getManifestFileUrl(), "http://h/m");
         EXPECT_EQ(m.getVersionFileUrl(), "http://h/v");
         EXPECT_EQ(m.getPackageUrl(), "");
         EXPECT_TRUE(m.getAssets().empty());
     }},
    {"MarkAssetStateAndStoreAsJson",
     "markAssetState adds downloadState and storeAsJson writes it indented, with a final line feed",
     [](ManifestTest& t) {
         // The two assets cover both ways of marking: "a" has no downloadState yet, while "b" has
         // one that must be overwritten where it stands.
         Manifest m(t.put("m.manifest", R"({"version":"1","assets":{"a":{"md5":"x"},"b":{"downloadState":1}},
                                            "searchPaths":[]})"));
         m.markAssetState("a", Manifest::FINISHED);
         m.markAssetState("b", Manifest::FINISHED);
         // An unknown key is ignored and adds no asset; the two entries counted at the end confirm
         // it.
         m.markAssetState("unknown", Manifest::FINISHED);
         ASSERT_TRUE(m.storeAsJson(t.dir / "saved.manifest"));
         // Compared byte for byte: four spaces to a level, members in the order of the source, the
         // new downloadState after the existing md5, and an empty list kept as [].
         EXPECT_EQ(test::readText(t.dir / "saved.manifest"),
                   "{\n"
                   "    \"version\": \"1\",\n"
                   "    \"assets\": {\n"
                   "        \"a\": {\n"
                   "            \"md5\": \"x\",\n"
                   "            \"downloadState\": 2\n"
                   "        },\n"
                   "        \"b\": {\n"
                   "            \"downloadState\": 2\n"
                   "        }\n"
                   "    },\n"
                   "    \"searchPaths\": []\n"
                   "}\n");
         Manifest again(t.dir / "saved.manifest");
         EXPECT_EQ(again.getAssets().at("a").downloadState, Manifest::FINISHED);
         EXPECT_EQ(again.getAssets().size(), 2u);
     }},
    {"StoreAsJsonReplacesTheFileWhole", "storeAsJson replaces the file whole and reports a failure",
     [](ManifestTest& t) {
         Manifest m(t.put("store/m.manifest", R"({"version": "5", "assets": {"a": {}}})"));
         // Something already stands at the target path, so the first save has to replace a foreign
         // file and the second one its own.
         t.put("store/saved.manifest", "older bytes");
         m.markAssetState("a", Manifest::FINISHED);
         ASSERT_TRUE(m.storeAsJson(t.dir / "store/saved.manifest"));
         ASSERT_TRUE(m.storeAsJson(t.dir / "store/saved.manifest"));
         EXPECT_EQ(Manifest(t.dir / "store/saved.manifest").getVersion(), "5");
         // Written beside and renamed over: nothing else is left in the folder.
         std::vector<std::string> names = test::listDirectory(t.dir / "store");
         // A directory listing comes in no fixed order, so it is sorted before the comparison.
         std::sort(names.begin(), names.end());
         EXPECT_EQ(names, (std::vector<std::string>{"m.manifest", "saved.manifest"}));
         // The folder to write into does not exist, and the caller learns of the failure from the
         // returned false.
         EXPECT_FALSE(m.storeAsJson(t.dir / "missing-folder/saved.manifest"));
     }},
    {"HugeDownloadStateReplacedNotDoubled",
     "a downloadState of 1e30 reads as 0 and is replaced, never doubled",
     [](ManifestTest& t) {
         // 1e30 fits no integer and so reads as 0, but the member is still in the document.
         // Marking has to find and overwrite it; appending would leave two members of the same
         // name.
         Manifest m(t.put("m.manifest", R"({"assets":{"a":{"downloadState":1e30}}})"));
         EXPECT_EQ(m.getAssets().at("a").downloadState, 0);
         m.markAssetState("a", Manifest::FINISHED);
         ASSERT_TRUE(m.storeAsJson(t.dir / "saved.manifest"));
         const std::string saved = test::readText(t.dir / "saved.manifest");
         // The first and the last occurrence agree when there is at most one. That there is one at
         // all follows from the state read back below.
         EXPECT_EQ(saved.find("downloadState"), saved.rfind("downloadState"));
         EXPECT_EQ(Manifest(t.dir / "saved.manifest").getAssets().at("a").downloadState, Manifest::FINISHED);
     }},
    {"DeepDocumentsRefused", "100,000 nesting levels are refused without recursion; 200 levels read and save",
     [](ManifestTest& t) {
         const auto nested = [](size_t levels) {
             return std::string(levels, '[') + std::string(levels, ']');
         };
         // Far beyond the limit of 256 levels named in the log message. Neither flag is set,
         // although a good "version" stands ahead of the deep part.
         Manifest deep(t.put("deep.manifest", R"({"version": "9", "deep": )" + nested(100000) + "}"));
         EXPECT_FALSE(deep.isLoaded());
         EXPECT_FALSE(deep.isVersionLoaded());
         // 200 brackets inside the outer object make 201 levels, below the limit, so the document
         // must pass.
         Manifest m(
             t.put("m.manifest", R"({"version": "9", "deep": )" + nested(200) + R"(, "assets": {"a": {}}})"));
         ASSERT_TRUE(m.isLoaded());
         EXPECT_EQ(m.getVersion(), "9");
         m.markAssetState("a", Manifest::IN_PROGRESS);
         ASSERT_TRUE(m.storeAsJson(t.dir / "saved.manifest"));
         // Reading the saved file back shows that the writer copes with the depth as well as the
         // reader.
         Manifest again(t.dir / "saved.manifest");
         EXPECT_TRUE(again.isLoaded());
         EXPECT_EQ(again.getAssets().at("a").downloadState, Manifest::IN_PROGRESS);
     }},
    {"DeeperValuesWrittenOnOneLine",
     "what lies below an asset's members is written back on one line, and reads back the same",
     [](ManifestTest& t) {
         // Indented layout ends with the members of an asset. "tags" lies one step deeper than
         // "md5" has content, so its list and the object inside it are written without breaks or
         // spaces.
         Manifest m(
             t.put("m.manifest", R"({"version":"1","assets":{"a":{"md5":"x","tags":["p",{"q":[1,2]}]}}})"));
         m.markAssetState("a", Manifest::FINISHED);
         ASSERT_TRUE(m.storeAsJson(t.dir / "saved.manifest"));
         EXPECT_EQ(test::readText(t.dir / "saved.manifest"),
                   "{\n"
                   "    \"version\": \"1\",\n"
                   "    \"assets\": {\n"
                   "        \"a\": {\n"
                   "            \"md5\": \"x\",\n"
                   "            \"tags\": [\"p\",{\"q\":[1,2]}],\n"
                   "            \"downloadState\": 2\n"
                   "        }\n"
                   "    }\n"
                   "}\n");
     }},
    {"DeepDocumentsWrittenBackAtTheirOwnSize",
     "2,000 members each nested 250 deep (1 MB) read, are written back within ten times their size, and read "
     "back",
     [](ManifestTest& t) {
         std::string text = R"({"version": "9", "assets": {"a": {}}, "deep": {)";
         // Each member has 500 brackets, and 2,000 of them make about 1 MB. Its 250 levels plus
         // the two objects around them come to 252, just under the limit.
         for (int member = 0; member < 2000; ++member) {
             text += (member == 0 ? "\"m" : ",\"m") + std::to_string(member) + "\":" + std::string(250, '[') +
                     std::string(250, ']');
         }
         text += "}}";
         const std::string path = t.put("deep.manifest", text);
         // Started once the text and its file exist; the limit below is checked after the save has
         // been read back.
         test::HeapPeak peak;
         Manifest m(path);
         ASSERT_TRUE(m.isLoaded());
         m.markAssetState("a", Manifest::FINISHED);
         ASSERT_TRUE(m.storeAsJson(t.dir / "saved.manifest"));
         const std::string saved = test::readText(t.dir / "saved.manifest");
         // This is why deep values stay on one line. With every bracket on a line of its own,
         // indented by four spaces a level, a member would average some 500 spaces for each of its
         // 500 brackets: about 250 KB in place of 500 bytes.
         EXPECT_LE(saved.size(), 10 * text.size());
         EXPECT_LE(peak.bytes(), 40 * int64_t(text.size())) << "peak " << peak.bytes();
         Manifest again(t.dir / "saved.manifest");
         ASSERT_TRUE(again.isLoaded());
         EXPECT_EQ(again.getAssets().at("a").downloadState, Manifest::FINISHED);
     }},
    {"TextsNestedTooDeepRefusedBeforeTheyAreBuilt",
     "2,000,000 nesting levels (4 MB) are refused without building a document of them",
     [](ManifestTest& t) {
         // Each level costs just two bytes of text, while a parsed array needs many more. The
         // depth therefore has to be found in the text, before any value is made from it.
         const std::string text =
             R"({"deep": )" + std::string(2000000, '[') + std::string(2000000, ']') + "}";
         const std::string path = t.put("deep.manifest", text);
         test::LogCapture log;
         test::HeapPeak peak;
         Manifest m(path);
         EXPECT_FALSE(m.isLoaded());
         // The refusal must come from the depth limit; a parser that failed for another reason
         // would also leave the manifest unloaded.
         EXPECT_TRUE(log.contains("nested deeper than 256 levels"));
         // The file's text, read once, and little else.
         EXPECT_LE(peak.bytes(), 3 * int64_t(text.size())) << "peak " << peak.bytes();
     }},
    {"ManyAssetsReadWithinABound",
     "200,000 assets (18 MB of text) read within eight times the text: the text goes once parsed",
     [](ManifestTest& t) {
         std::string text = R"({"version": "1", "packageUrl": "http://127.0.0.1/", "assets": {)";
         for (int i = 0; i < 200000; ++i) {
             const std::string index = std::to_string(i);
             // The explicit std::string makes this a string concatenation, as two character
             // pointers cannot be added. The index in each name keeps all keys distinct, so the
             // size checked below is exact.
             text += (i == 0 ? "\"" : ",\"") + std::string("res/img/") + index + "/asset_" + index +
                     R"(.png": {"md5": "0123456789abcdef0123456789abcdef", "compressed": false})";
         }
         text += "}}";
         const std::string path = t.put("many.manifest", text);
         test::HeapPeak peak;
         Manifest m(path);
         ASSERT_TRUE(m.isLoaded());
         // Fatal, because at() on the next line would throw if the assets were missing.
         ASSERT_EQ(m.getAssets().size(), 200000u);
         EXPECT_EQ(m.getAssets().at("res/img/7/asset_7.png").md5, "0123456789abcdef0123456789abcdef");
         // The document and the asset map; the text is not kept beside them.
         EXPECT_LE(peak.bytes(), 8 * int64_t(text.size())) << "peak " << peak.bytes();
     }},
    {"PresentButBrokenIsToldByName",
     "a file that is there but is no manifest is logged with its name and fault",
     [](ManifestTest& t) {
         // Each text fails in its own way, and the fault is a part of the message to look for. In
         // the second the version text ends at byte 18 and a comma stands at 19, so the second
         // comma, at byte 20 counted from 0, is the one reported.
         const struct {
             std::string text;
             const char* fault;
         } broken[] = {
             {R"({"version": "1.0.0", "assets": {)",
              "does not parse as a manifest: Missing a name for object member"},
             {R"({"version": "1.0.0",, })", "(at byte 20)"},
             {"", "does not parse as a manifest: it holds no text"},
             {R"(["version", "1.0.0"])", "does not parse as a manifest: it is no JSON object"},
             {std::string(300, '[') + std::string(300, ']'), "nested deeper than 256 levels"},
         };
         for (const auto& b : broken) {
             // A new capture in each turn, so the count of one belongs to this read alone.
             test::LogCapture log;
             const std::string path = t.put("broken.manifest", b.text);
             Manifest m(path);
             EXPECT_FALSE(m.isLoaded());
             const std::string named = "Manifest: \"" + path + "\" does not parse as a manifest: ";
             ASSERT_EQ(log.count(), 1u) << b.fault;
             // rfind() with position 0 can match only at the start, so 0 means that the line
             // begins with the file's name and the common words.
             EXPECT_EQ(log.last().rfind(named, 0), 0u) << log.last();
             EXPECT_NE(log.last().find(b.fault), std::string::npos) << log.last();
             // The line logged is "Manifest: " followed by the text of getReadFailure(), so that
             // text is found right behind the prefix. An empty failure would be found at 0 and
             // fail here.
             EXPECT_EQ(log.last().find(m.getReadFailure()), std::string("Manifest: ").size());
             // A good read clears the fault.
             m.readManifestFile(t.put("good.manifest", R"({"version": "1"})"));
             EXPECT_TRUE(m.isLoaded());
             // The same object is used again, so a fault left from the earlier read would show.
             EXPECT_EQ(m.getReadFailure(), "");
         }
         // A missing file is for its reader to report.
         test::LogCapture log;
         // Nothing is logged and no fault is kept, so a caller that wants to report a missing file
         // has to notice it from isLoaded().
         Manifest missing(t.dir / "missing.manifest");
         EXPECT_FALSE(missing.isLoaded());
         EXPECT_TRUE(log.empty());
         EXPECT_EQ(missing.getReadFailure(), "");
     }},
    {"StagingFolderNamesRefused",
     "a manifest naming an unpack staging folder at any depth is refused whole, with one line",
     [](ManifestTest& t) {
         // The reserved name is looked for in an asset's path, in a key that serves as the path,
         // behind backslashes as well as slashes, and in the search paths. Two rows put a harmless
         // asset "ok" beside it.
         const struct {
             const char* members;
             const char* named;
         } planted[] = {
             {R"("assets": {"j": {"path": ".lark-unpack-1/journal"}})",
              "the asset path \".lark-unpack-1/journal\""},
             {R"("assets": {"res/deep/.lark-unpack-00ff/journal": {"md5": "1"}})",
              "the asset path \"res/deep/.lark-unpack-00ff/journal\""},
             {R"("assets": {"ok": {}, "z": {"path": "res\\.lark-unpack-2\\x", "compressed": true}})",
              "the asset path \"res\\\\.lark-unpack-2\\\\x\""},  // printed with its backslashes doubled
             {R"("assets": {"ok": {}}, "searchPaths": ["fine", "a/.lark-unpack-3"])",
              "the search path \"a/.lark-unpack-3\""},
         };
         for (const auto& p : planted) {
             test::LogCapture log;
             const std::string path =
                 t.put("store/planted.manifest", std::string(R"({"version": "2", )") + p.members + "}");
             Manifest m(path);
             EXPECT_FALSE(m.isLoaded()) << p.members;
             // The refusal covers the whole manifest: "ok" is gone too, not just the entry that
             // named the folder.
             EXPECT_TRUE(m.getAssets().empty());
             ASSERT_EQ(log.count(), 1u) << p.members;
             const std::string told =
                 "\"" + path + "\" is refused as a manifest: " + p.named + " names an unpack staging folder";
             // The same text goes to the caller and to the log, where it gains the prefix and a
             // line feed. It names the file, the kind of path and the path itself.
             EXPECT_EQ(m.getReadFailure(), told);
             EXPECT_EQ(log.last(), "Manifest: " + told + "\n");
         }
         // Names beside the reserved prefix are anyone's.
         Manifest fine(t.put("store/fine.manifest",
                             R"({"assets": {"a": {"path": "res/a.lark-unpack-1/x"}, ".lark-unpac": {}},
                                 "searchPaths": [".lark-unpack"]})"));
         // A name is refused only when a part of the path starts with the full prefix and its last
         // hyphen. In "a.lark-unpack-1" it stands in the middle, and ".lark-unpac" and
         // ".lark-unpack" stop short of it.
         EXPECT_TRUE(fine.isLoaded());
         EXPECT_EQ(fine.getAssets().size(), 2u);
     }},
    {"UnfinishedAssetsBecomeJobs", "unfinished assets become jobs from the package URL into the root",
     [](ManifestTest& t) {
         // "done" is in state 2, FINISHED, and gives no job. "half" is in state 1 and "new" has no
         // state, which reads as NOT_STARTED, so both are collected.
         Manifest m(t.put("store/m.manifest", R"({"packageUrl": "http://h/p", "assets": {
             "done": {"path": "d.png", "downloadState": 2}, "half": {"path": "x/h.png", "downloadState": 1},
             "new": {}}})"));
         DownloadJobs jobs;
         m.collectUnfinishedAssets(&jobs);
         ASSERT_EQ(jobs.size(), 2u);
         EXPECT_EQ(jobs.at("half").srcUrl, "http://h/p/x/h.png");
         EXPECT_EQ(jobs.at("half").storagePath, t.dir / "store/x/h.png");
         // Jobs are filed under the asset's key and carry it as customId, which leads from a job
         // back to its asset.
         EXPECT_EQ(jobs.at("new").customId, "new");
     }},
};

// The parameter is an index into kManifestCases, so each row runs as a test of its own with a new
// fixture.
class ManifestCaseTest : public ManifestTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ManifestCaseTest, Holds) {
    const ManifestCase& c = kManifestCases[GetParam()];
    SCOPED_TRACE(c.what);
    c.check(*this);
}

// Range() leaves out its end, so the indexes run from 0 to the last row. The count is taken from
// the array, and a row added to the table is run without a change here.
INSTANTIATE_TEST_SUITE_P(Manifest, ManifestCaseTest,
                         ::testing::Range(size_t(0), sizeof(kManifestCases) / sizeof(kManifestCases[0])),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return kManifestCases[info.param].name;
                         });

TEST(VersionOrderTest, DottedNumbersCompareAsNumbers) {
    // A part made of digits compares by value: 10 is above 9, and "01" equals "1". With a letter
    // in it, it compares as text, so "10a" comes before "9a". A version that runs out of parts
    // first is the lower one. The long row of nines exceeds a 64-bit integer and must still rank
    // above 3.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.0.10", "1.0.9", 1},
        {"1.0.9", "1.0.10", -1},
        {"1.0.1", "1.0.1", 0},
        {"1.0.2", "1.0.1", 1},
        {"1.0", "1.0.0", -1},
        {"2", "10", -1},
        {"01.2", "1.2", 0},
        {"1.a", "1.b", -1},
        {"1.10a", "1.9a", -1},
        {"", "0", -1},
        {"1.99999999999999999999999", "1.3", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Swapping the sides must flip the sign, so each row tests both directions. The comparison
        // is exact: results are -1, 0 or 1, not just negative or positive.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace extension
}  // namespace lark
