// The binary localization manager over language tables written by flatc
// from JSON (and damaged copies of one).
#include <gtest/gtest.h>

#include <string>

#include "lark/studio/LocalizationManager.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

// Gives the full path of a fixture table, so loading doesn't depend on the search paths.
std::string table(const std::string& name) {
    return lark::test::fixturePath("studio/language/" + name + ".bin");
}

// An empty table has no translation to give, so each text comes back as its own result, the empty
// one included.
TEST(LocalizationManagerTest, LookupBeforeAnyLoadReturnsTheTextItself) {
    BinLocalizationManager manager;
    EXPECT_EQ(manager.lookupText("Start"), "Start");
    EXPECT_EQ(manager.lookupText(""), "");
}

TEST(LocalizationManagerTest, TheCurrentManagerIsTheBinaryOne) {
    EXPECT_EQ(ILocalizationManager::getCurrent(), BinLocalizationManager::getInstance());
    // Asking twice must give the same object, or a table loaded through one call would be lost to
    // the next.
    EXPECT_EQ(ILocalizationManager::getCurrent(), ILocalizationManager::getCurrent());
}

TEST(LocalizationManagerTest, TablesTranslateTheirSourceTexts) {
    // "Other" has no translation and comes back unchanged. In "empty_source" the size is 1 and
    // "Quit" is translated, so the empty text is not an entry of its own.
    const struct Case {
        const char* table;
        const char* text;
        const char* translated;
        size_t entries;
    } cases[] = {
        {"basic", "Start", "Commencer", 2}, {"basic", "Quit", "Quitter", 2},
        {"basic", "Other", "Other", 2},     {"second_wins", "Start", "second", 1},
        {"empty_source", "", "", 1},        {"empty_source", "Quit", "Quitter", 1},
    };
    for (const Case& c : cases) {
        // A new manager for each row keeps entries of an earlier table out of the size.
        BinLocalizationManager manager;
        EXPECT_TRUE(manager.loadLanguageFile(table(c.table))) << c.table;
        EXPECT_EQ(manager.lookupText(c.text), c.translated) << c.table << " " << c.text;
        EXPECT_EQ(manager.size(), c.entries) << c.table;
    }
}

// Each refused file, loaded after a good one, leaves the table empty.
TEST(LocalizationManagerTest, AFailedLoadAfterAGoodOneEmptiesTheTable) {
    const struct Case {
        std::string file;
        const char* logged;
    } cases[] = {
        {table("no_entries"), "holds no entries"},        {table("no_vector"), "holds no entries"},
        {table("truncated"), "is not a language table"},  {table("root_outside"), "is not a language table"},
        {"studio/language/no-such-table.bin", "no data"},
    };
    for (const Case& c : cases) {
        BinLocalizationManager manager;
        // An assertion, because with nothing loaded first the checks for an empty table would pass
        // without proving anything.
        ASSERT_TRUE(manager.loadLanguageFile(table("basic")));
        LogCapture log;
        EXPECT_FALSE(manager.loadLanguageFile(c.file)) << c.file;
        EXPECT_TRUE(log.contains(c.logged)) << c.file << ": " << log.last();
        EXPECT_EQ(manager.size(), 0u) << c.file;
        // The first table gives "Commencer" for this text, so getting "Start" back shows that no
        // old entry survived.
        EXPECT_EQ(manager.lookupText("Start"), "Start") << c.file;
    }
}

TEST(LocalizationManagerTest, BytesThatAreNotATableAreRefused) {
    BinLocalizationManager manager;
    const unsigned char junk[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    EXPECT_FALSE(manager.loadLanguageData(junk, sizeof(junk), "junk"));
    // Null data of size 0 with a null name is refused like the junk bytes, and the size is checked
    // after both.
    EXPECT_FALSE(manager.loadLanguageData(nullptr, 0, nullptr));
    EXPECT_EQ(manager.size(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
