// An unpack killed at every step that changes the disk, and a recovery
// killed at every step of its own after each of those that left a journal:
// whatever was cut short, the next recovery leaves the target with exactly
// the old files or exactly the new ones, and no staging folder.
//
// The steps are read from a trace of a whole run (strace); each kill is
// strace's own (SIGKILL on entering the n-th call of a kind), so every
// state between two steps is met once. Calls that failed in the trace
// changed nothing, and calls that only sync change nothing a kill can see
// (the syncs' order is UnpackDurabilityTest's): a kill at them meets a state
// a kill at the next step meets too, so they are not repeated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lark/platform/WholeFileWrite.h"
#include "lark/platform/ZipUnpacker.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnpackInterrupter.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace {

using Tree = std::map<std::string, std::string>;

// The calls that change what is on disk.
const char* const kUnpackSteps = "mkdirat,renameat,renameat2,unlinkat,write";
const char* const kRecoverySteps = "mkdirat,renameat,renameat2,unlinkat";

// One step of a run: the `ordinal`-th call of its kind (counted from the
// start of the process, as strace's injection counts).
struct Step {
    std::string call;
    int ordinal = 0;
    std::string line;
};

// The steps a run made after the first line that matches `start`, from a
// trace of the calls `traced` (the steps' kinds and the marker's).
std::vector<Step> stepsAfter(const std::string& trace, const std::string& steps, const std::string& start) {
    std::vector<std::string> kinds;
    std::stringstream list(steps);
    for (std::string kind; std::getline(list, kind, ',');) kinds.push_back(kind);
    const std::regex call(R"(^\d+\s+(\w+)\(.*\)\s+= (-?\d+))");
    std::map<std::string, int> seen;
    std::vector<Step> found;
    bool started = false;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::smatch parts;
        if (!std::regex_search(line, parts, call)) continue;
        const std::string kind = parts[1];
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            started = started || line.find(start) != std::string::npos;
            continue;
        }
        const int ordinal = ++seen[kind];
        if (started && parts[2] != "-1") found.push_back({kind, ordinal, line});
    }
    return found;
}

std::vector<std::string> killAt(const Step& step) {
    return {"-e", "trace=" + step.call, "-e",
            "inject=" + step.call + ":signal=SIGKILL:when=" + std::to_string(step.ordinal)};
}

class UnpackKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::havePython());
        target = scratch / "target";
        archive = scratch / "package.zip";
        trace = scratch / "trace.txt";
        // A file that replaces one, one that replaces a link, and a new one
        // in a folder the unpack makes.
        const std::vector<test::ZipItem> items = {
            {"res/a.txt", "new a"}, {"link", "a file now"}, {"made/c.txt", "new c"}};
        ASSERT_TRUE(test::writeZipWithPython(scratch, archive, items));
        layOldTree();
        oldTree = test::readTree(target);
        newTree = oldTree;
        for (const test::ZipItem& item : items) newTree[item.name] = item.bytes;
        newTree["made"] = "<folder>";
    }

    void layOldTree() {
        std::filesystem::remove_all(target);
        test::writeFile(target + "/keep.txt", "kept");
        test::writeFile(target + "/res/a.txt", "old a");
        ASSERT_EQ(::symlink("keep.txt", (target + "/link").c_str()), 0);
    }

    std::vector<std::string> unpackArguments() const {
        return {archive, target, "placed", "1000000", "kill"};
    }
    std::vector<std::string> recoveryArguments() const { return {"recover", target}; }

    // The steps of a whole run from the target as it stands.
    std::vector<Step> stepsOf(const std::vector<std::string>& arguments, const char* steps,
                              const std::string& start) {
        const test::StracedRun run =
            test::runUnderStrace({"-o", trace, "-e", std::string("trace=openat,") + steps}, arguments);
        EXPECT_EQ(run.exitCode, 0) << "the traced run failed";
        return stepsAfter(trace, steps, start);
    }

    // A recovery, as the next unpack or updater makes, leaves the old files
    // or the new ones. Which it was is counted.
    void expectRecoveredWhole(const std::string& what) {
        EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target)) << what;
        const Tree tree = test::readTree(target);
        if (tree == oldTree) {
            ++endedOld;
        } else if (tree == newTree) {
            ++endedNew;
        } else {
            ADD_FAILURE() << what << ": neither the old nor the new files";
        }
    }

    // Kills the unpack at the step and recovers. The step names the unpack
    // when a recovery step is not given; else the recovery after the unpack
    // was killed at `unpackStep` is killed at it.
    void killAndRecover(const Step& unpackStep, const Step* recoveryStep = nullptr) {
        layOldTree();
        const std::string what = "the unpack killed at " + unpackStep.line +
                                 (recoveryStep != nullptr ? ", its recovery at " + recoveryStep->line : "");
        ASSERT_TRUE(test::runUnderStrace(killAt(unpackStep), unpackArguments()).killed) << what;
        if (recoveryStep != nullptr) {
            ASSERT_TRUE(test::runUnderStrace(killAt(*recoveryStep), recoveryArguments()).killed) << what;
        }
        expectRecoveredWhole(what);
    }

    // The recovery after the unpack was killed at each of the steps (from
    // `first`, before `end`), killed at each of its own steps.
    void killEveryRecoveryStep(const std::vector<Step>& unpackSteps, size_t first, size_t end) {
        for (size_t i = first; i < end; ++i) {
            layOldTree();
            ASSERT_TRUE(test::runUnderStrace(killAt(unpackSteps[i]), unpackArguments()).killed);
            const std::vector<Step> recovery =
                stepsOf(recoveryArguments(), kRecoverySteps, "\"" + target + "\"");
            for (const Step& step : recovery) killAndRecover(unpackSteps[i], &step);
            kills += recovery.size();
        }
    }

    // Where the placement's journal is in place, and where its mark is.
    size_t indexOf(const std::vector<Step>& steps, const std::string& piece) const {
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].line.find(piece) != std::string::npos) return i;
        }
        ADD_FAILURE() << "no step " << piece;
        return steps.size();
    }

    void report(const char* what) const {
        std::printf("%zu kills %s: %zu ended with the old files, %zu with the new ones\n", kills, what,
                    endedOld, endedNew);
    }

    test::TempDir scratch{"kill"};
    std::string target, archive, trace;
    Tree oldTree, newTree;
    size_t kills = 0, endedOld = 0, endedNew = 0;
    test::LogCapture log;
};

TEST_F(UnpackKillTest, AnUnpackKilledAtAnyStepIsRecoveredToTheOldOrTheNewFiles) {
    const std::vector<Step> steps = stepsOf(unpackArguments(), kUnpackSteps, "\"" + archive + "\"");
    // Staging, the journal, the folder and files moved, the clean-up.
    ASSERT_GE(steps.size(), 15u);
    for (const Step& step : steps) killAndRecover(step);
    kills = steps.size();
    EXPECT_EQ(endedOld + endedNew, kills);
    EXPECT_GT(endedOld, 0u);
    EXPECT_GT(endedNew, 0u);
    report("of an unpack");
}

TEST_F(UnpackKillTest, ARecoveryKilledAtAnyStepWhileTakingAPlacementBackIsRecoveredAgain) {
    const std::vector<Step> steps = stepsOf(unpackArguments(), kUnpackSteps, "\"" + archive + "\"");
    // From the first move (the journal in place) to the mark's creation:
    // the recoveries take the placement back.
    const size_t journaled = indexOf(steps, "\"" + posixfs::temporaryNameFor("journal") + "\", ") + 1;
    const size_t marked = indexOf(steps, "unlinkat(");
    killEveryRecoveryStep(steps, journaled, marked);
    EXPECT_EQ(endedOld + endedNew, kills);
    EXPECT_EQ(endedNew, 0u);
    report("of a recovery taking a placement back");
}

TEST_F(UnpackKillTest, ARecoveryKilledAtAnyStepWhileFinishingAPlacementIsRecoveredAgain) {
    const std::vector<Step> steps = stepsOf(unpackArguments(), kUnpackSteps, "\"" + archive + "\"");
    // From the first removal after the mark on: the placement stands.
    killEveryRecoveryStep(steps, indexOf(steps, "unlinkat("), steps.size());
    EXPECT_EQ(endedOld + endedNew, kills);
    EXPECT_EQ(endedOld, 0u);
    report("of a recovery finishing a placement");
}

}  // namespace
}  // namespace lark
