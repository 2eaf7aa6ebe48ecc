// The command bridge as one table: each command text, its reply (or none)
// and what it did, read from the shell's journal; every other number from
// 0 to 1100 replies "" and does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ios/shell/BridgeCommandTable.h"
#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/RootViewController.h"
#include "app/ios/shell/ZODudovoziID.h"
#include "lark/platform/FileUtils.h"
#include "tests/app/shell/ShellFixture.h"

namespace lark {
namespace test {
namespace {

// One line of the table: a command is sent as text, and both its reply and its journal entries
// must match exactly. An empty journal list is a claim too, namely that the command recorded
// nothing.
struct CommandRow {
    // The command number, then its fields, each led in by the separator "#@$".
    const char* text;
    // No value means a null reply, which is not the same as the empty text "" that most rows
    // without a result expect.
    std::optional<std::string> reply;
    std::vector<std::string> journal;
};

// Replaces the device under the commands with files in the test's own folder and with injected
// readers, so the replies in the table do not depend on the machine that runs the tests.
class CommandTableTest : public ShellTest {
protected:
    // The base fixture goes first, since the folder behind writeFile and _dir has to exist before
    // the files are written.
    void SetUp() override {
        ShellTest::SetUp();
        // No network at all; a battery at 85 % that charges.
        writeFile("sys/class/net/lo/operstate", "unknown\n");
        // The route table holds its header line only, so no route is listed, and the only
        // interface is the loopback.
        writeFile("proc/net/route", "Iface\tDestination\tGateway\tFlags\n");
        pelu::NetworkReachability::setRoots(_dir / "sys", _dir / "proc");
        writeFile("power/BAT0/type", "Battery\n");
        writeFile("power/BAT0/capacity", "85\n");
        writeFile("power/BAT0/status", "Charging\n");
        writeFile("power/AC/type", "Mains\n");
        pelu::BatteryMonitor::setPowerSupplyFolder(_dir / "power");
        // Command 71 turns this machine name into its reply "iPhone 6".
        ZODudovoziID::setMachineName("iPhone7,2");
        ZODudovoziID::setLinkInterfaceName("lo");
        // 3 << 30 is 3,221,225,472 bytes, too large for a 32-bit int, hence the int64_t. Command
        // 73 replies in units of 1024 * 1024 bytes, which gives 3072.
        ZODudovoziID::setPhysicalMemoryReader([] { return int64_t{3} << 30; });
        // Command 9 then leaves an "exit" entry and the test process lives on to run the remaining
        // rows.
        ZODudovozi::setExitFunction([] { pelu::ShellJournal::shared().record("exit"); });
        ZODudovozi::setUIViewController(&_controller, &_target);
        // Last step, so that nothing recorded during the set-up counts as the work of a command.
        pelu::ShellJournal::shared().clear();
    }

    // SetUp hands out the addresses of these two members, so they have to live as long as commands
    // can be called.
    IOSSDKFuncs _target;
    RootViewController _controller{960, 640};
};

TEST_F(CommandTableTest, EachCommandRepliesAndDoesItsOneThing) {
    // The order of rows matters, because only the journal is cleared between them: 1004 replies
    // null while the pasteboard is empty and "abc" once 1003#@$abc has run. Other rows cover
    // surplus fields, which are ignored, and missing ones, as in 44 with three fields after the
    // number, where nothing is done. 4294967297 is 2^32 + 1 and must not wrap round to command 1.
    const std::vector<CommandRow> rows = {
        {"1", "312", {}},
        {"1#@$extra#@$fields", "312", {}},
        {"2", "Pelu", {}},
        {"3", "com.example.pelu", {}},
        {"abc", "", {}},
        {"4294967297", "", {}},
        {"4", "", {}},
        {"1005", "", {}},
        {"6", "sdk-1", {}},
        {"7", "", {}},
        {"7#@$", "", {}},
        {"9", std::nullopt, {"exit"}},
        {"12", "1", {}},
        {"13", "", {"idleTimer: disabled"}},
        {"14", "", {"idleTimer: enabled"}},
        {"17", "10,1,1,1,1,1,,1,", {}},
        {"18", "85#@\\$2", {}},
        {"19", "0.500000", {}},
        {"20#@$0.3", "", {"screen: brightness 0.300"}},
        {"20", "", {}},
        {"21", "", {}},
        {"22", "", {"publisher: call 15"}},
        {"23", "", {}},
        {"24#@$too#@$short", "", {}},
        {"25#@$levelChange#@$nick#@$3#@$90#@$t", "", {"publisher: call 5"}},
        {"26", "", {"publisher: call 8"}},
        {"27", "true", {}},
        {"28", "true", {}},
        {"29", "", {}},
        {"30", "已登录", {}},
        {"30#@$bob", "bob", {}},
        {"31", "sfx", {}},
        {"41", "", {"push: registerDevice no token account 11111"}},
        {"42", "", {"push: unregisterDevice"}},
        {"43", "", {}},
        {"44#@$title#@$body#@$20300102#@$03#@$04", "", {"notificationCenter: add default badge 0"}},
        {"44#@$title#@$body#@$20300102#@$03", "", {}},
        {"45",
         "",
         {"notificationCenter: removeAllPendingRequests",
          "notificationCenter: removeAllDeliveredNotifications"}},
        {"46#@$vip", "", {"push: setTag vip"}},
        {"46", "", {}},
        {"47#@$vip", "", {"push: delTag vip"}},
        {"48", "2100", {}},
        {"49", "KEY-8", {}},
        {"50#@$/v/a.amr", "", {"voice: startVoice /v/a.amr"}},
        {"50", "", {}},
        {"51", "", {"voice: stopVoice"}},
        {"52#@$/v/a.amr", "", {"voice: playVoice /v/a.amr"}},
        {"53#@$/v/a.amr", "", {"voice: delFile /v/a.amr"}},
        {"54#@$http://h/up", "", {}},
        {"55#@$http://h/x.amr#@$/v/x.amr", "", {"voice: download http://h/x.amr /v/x.amr"}},
        {"56#@$/v/a.amr", "", {"voice: startSpeechVoice /v/a.amr"}},
        {"57", "", {"voice: stopSpeechVoice"}},
        {"58#@$0.5", "", {"voice: setVoiceVolume 0.5"}},
        {"58#@$", "", {}},
        {"59", "", {"voice: playVoiceStop"}},
        {"61", "", {}},
        {"62", "", {}},
        {"71", "iPhone 6", {}},
        {"72", "000000000000", {}},
        {"73", "3072", {}},
        {"76", "", {"rootView: endEditing"}},
        {"77", "", {"publisher: call 27"}},
        {"81", "", {"publisher: call 25"}},
        {"82", "", {"publisher: call 26"}},
        {"98", "", {"feedback: systemSound 4095"}},
        {"99#@$1000", "1000", {}},
        {"99#@$81", "81", {}},
        {"99#@$82", "", {}},
        {"99#@$60", "", {}},
        {"99", "", {}},
        {"1001", "", {}},
        {"1002#@$sh_vercode", "3.1.2", {}},
        {"1002#@$game_id", "game-2", {}},
        {"1002#@$gcid", "gc-3", {}},
        {"1002#@$nope", "", {}},
        {"1002", "", {}},
        {"1003", "", {}},
        {"1004", std::nullopt, {}},
        {"1003#@$abc", "", {"pasteboard: set 3 bytes"}},
        {"1004", "abc", {}},
        {"1006#@$https://example.com/", "", {"application: openURL https://example.com/"}},
    };
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.text);
        // Cleared for each row, so the comparison below sees the entries of this command alone.
        pelu::ShellJournal::shared().clear();
        const pelu::BridgeReply reply = ZODudovozi::jsCall(std::string(row.text));
        EXPECT_EQ(reply, row.reply);
        EXPECT_EQ(journal(), row.journal);
    }
}

TEST_F(CommandTableTest, NumbersOutsideTheTableReplyEmptyAndDoNothing) {
    // 5 is kept out of the sweep by hand, whether or not the table lists it; the other exceptions
    // are read from the table, so a newly added command needs no change here.
    std::set<int> known = {5};
    for (const pelu::BridgeCommand& command : pelu::bridgeCommandTable()) {
        known.insert(command.number);
    }
    // Starting at -3 takes in negative numbers and 0, the value that text without digits converts
    // to.
    for (int number = -3; number <= 1100; ++number) {
        if (known.count(number) != 0) {
            continue;
        }
        // Two fields are passed along, so that a number is not ignored merely for want of fields.
        EXPECT_EQ(ZODudovozi::jsCall(std::to_string(number) + "#@$1#@$2"), std::optional<std::string>(""))
            << number;
    }
    // SetUp left the journal empty, so an entry here comes from the sweep, though it does not tell
    // from which number.
    EXPECT_TRUE(journal().empty());
}

TEST_F(CommandTableTest, CommandNumbersReadLikeThePlatformsConversion) {
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit ("1e3" gives 1), and text without digits gives 0. Values out of range stop at the
    // nearest limit: 4294967297 becomes 2147483647 instead of wrapping to 1.
    const std::vector<std::pair<const char*, int32_t>> cases = {{"12", 12},
                                                                {"  \t7x", 7},
                                                                {"+5", 5},
                                                                {"-4", -4},
                                                                {"abc", 0},
                                                                {"", 0},
                                                                {"4294967297", INT32_MAX},
                                                                {"-99999999999", INT32_MIN},
                                                                {"2147483647", INT32_MAX},
                                                                {"-2147483648", INT32_MIN},
                                                                {"1e3", 1}};
    for (const auto& entry : cases) {
        EXPECT_EQ(ZODudovozi::intValueOf(entry.first), entry.second) << entry.first;
    }
}

TEST_F(CommandTableTest, FieldsSplitAtTheThreeCharacterSeparator) {
    // A null text gives no list at all, as distinct from a list with one empty field.
    EXPECT_EQ(ZODudovozi::strToList(nullptr), std::nullopt);
    // The first "#@" after the a is followed by "#", not "$", so it stays in the field and the
    // split comes one step later, leaving "a#@". The two separators at the end then yield two
    // empty fields, which are kept; without them the join below could not restore the text.
    const std::string text = "1#@$a#@#@$#@$";
    const std::vector<std::string> expected = {"1", "a#@", "", ""};
    EXPECT_EQ(ZODudovozi::strToList(&text), expected);
    EXPECT_EQ(ZODudovozi::pkgParamsToStr(expected), text);
}

TEST_F(CommandTableTest, WithoutATargetEveryCommandRepliesEmpty) {
    // Takes away the target set in SetUp. Command 1, which replies "312" elsewhere, must then
    // reply with empty text, not null, and so must a null command.
    ZODudovozi::reset();
    EXPECT_EQ(ZODudovozi::jsCall(std::string("1")), std::optional<std::string>(""));
    EXPECT_EQ(ZODudovozi::jsCall(nullptr), std::optional<std::string>(""));
}

TEST_F(CommandTableTest, HugeCommandTextsAreDispatchedWhole) {
    std::string many = "30";
    for (int i = 0; i < 10000; ++i) {
        many += "#@$f" + std::to_string(i);
    }
    // Command 30 replies with its first field, however many thousand follow.
    EXPECT_EQ(ZODudovozi::jsCall(many), std::optional<std::string>("f0"));
    const std::string mebibyte = "30#@$" + std::string(1 << 20, 'x');
    // Only the size, 1,048,576 characters, is compared, so a failure does not print the whole
    // text.
    EXPECT_EQ(ZODudovozi::jsCall(mebibyte)->size(), std::size_t{1} << 20);
}

// Bundle facts are kept between commands, yet come from the list the file
// utilities find now: another folder searched, or a list rewritten and the
// kept ones purged.
TEST_F(CommandTableTest, BundleFactsFollowTheListFoundNow) {
    const auto infoWithVersion = [](const std::string& version) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleVersion</key><string>" +
               version + "</string></dict></plist>\n";
    };
    EXPECT_EQ(ZODudovozi::jsCall("1"), std::optional<std::string>("312"));
    // Asked a second time on purpose, so that the kept facts can serve the reply and must agree
    // with the first one.
    EXPECT_EQ(ZODudovozi::jsCall("1"), std::optional<std::string>("312"));
    writeFile("other/Info.plist", infoWithVersion("313"));
    // A change of folder alone is enough here: the facts follow the path that is found, without a
    // purge.
    FileUtils::getInstance()->setSearchPaths({_dir / "other"});
    EXPECT_EQ(ZODudovozi::jsCall("1"), std::optional<std::string>("313"));
    writeFile("other/Info.plist", infoWithVersion("314"));
    // The path stays the same when a list is rewritten in place, so this case does need the purge
    // before 314 can show.
    ZODudovoziID::purgeCachedPlists();
    EXPECT_EQ(ZODudovozi::jsCall("1"), std::optional<std::string>("314"));
    FileUtils::getInstance()->setSearchPaths({_dir.path()});
    EXPECT_EQ(ZODudovozi::jsCall("1"), std::optional<std::string>("312"));
    // A list that is missing is looked for again, and read once it appears.
    const std::filesystem::path info = std::filesystem::path(_dir.path()) / "Info.plist";
    std::filesystem::rename(info, info.string() + ".away");
    // This purges the file utilities' remembered lookups, not the kept bundle facts; the search
    // for the list then has to run again and finds nothing.
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(ZODudovozi::jsCall("1"), std::optional<std::string>("(null)"));
    EXPECT_EQ(ZODudovozi::jsCall("2"), std::optional<std::string>("(null)"));
    std::filesystem::rename(info.string() + ".away", info);
    // No purge comes before this call: a failed search must not be remembered, or the list put
    // back would stay unseen.
    EXPECT_EQ(ZODudovozi::jsCall("1"), std::optional<std::string>("312"));
}

TEST_F(CommandTableTest, ScriptsCallThroughTheReflectionBridge) {
    // The script engine and its jsCall function are needed before the first evalToString.
    startBridgeHost();
    EXPECT_EQ(evalToString("jsCall('1')"), "312");
    EXPECT_EQ(evalToString("jsCall('30#@$名字')"), "名字");
    // A null reply (an empty pasteboard) reaches the script as no text.
    EXPECT_EQ(evalToString("jsCall('1004') == null"), "true");
    // A null argument from script ends like a null text in C++: the reply is empty text, not null.
    EXPECT_EQ(evalToString("jsCall(null)"), "");
}

}  // namespace
}  // namespace test
}  // namespace lark
