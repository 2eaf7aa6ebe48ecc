// The one unpacker of update packages: a good archive gives the tree
// Python's zipfile extracts, byte for byte; a hostile or damaged one is
// refused with the target exactly as it was and nothing written elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lark/platform/ZipArchivePlan.h"
#include "lark/platform/ZipUnpacker.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace {

using test::ZipItem;
using Tree = std::map<std::string, std::string>;

// Runs the unpacker on packages built by Python's zipfile and compares folder trees read before
// and after. SetUp lays out a target with two files and a sibling folder, both under one root,
// while the archive stays outside that root so that rewriting it doesn't disturb the comparison. A
// test writes a package, sometimes alters header fields through ZipPatcher, and then either
// unpacks it and compares contents or goes through unpackExpectingRefusal. The captured log shows
// which rule refused the package, so a refusal for the wrong reason fails as well. Tests that loop
// over cases clear the log before looking for a case's message.
class ZipUnpackerTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without Python.
    // The files written here matter later: "old" serves as a folder and "keep.txt" as a file that
    // archive entries clash with.
    void SetUp() override {
        ASSERT_TRUE(test::havePython());
        root = scratch.path() + "/root";
        target = root + "/target";
        outside = root + "/outside";
        test::writeFile(target + "/keep.txt", "kept bytes");
        test::writeFile(target + "/old/inner.txt", "old inner");
        test::writeFile(outside + "/victim.txt", "victim");
        archive = scratch / "package.zip";
    }

    // Writes the items; a name may hold bytes zipfile refuses (NUL, a
    // leading "/", "\"): they are written as "_" and patched back.
    void writePackage(const std::vector<ZipItem>& items) {
        // The altered copy goes to Python while items keeps the wanted names; the two are compared
        // byte by byte further down to find what must be patched back. One byte replaces one byte,
        // so name lengths stay the same and the patch fits in place: "/abs-escape.txt" is written
        // as "_abs-escape.txt", and then byte 0 is restored.
        std::vector<ZipItem> written = items;
        for (ZipItem& item : written) {
            for (size_t i = 0; i < item.name.size(); ++i) {
                // A "/" is replaced at index 0 only; further along it is an ordinary folder
                // separator that zipfile accepts.
                if (item.name[i] == '\0' || item.name[i] == '\\' || (i == 0 && item.name[i] == '/')) {
                    item.name[i] = '_';
                }
            }
        }
        ASSERT_TRUE(test::writeZipWithPython(scratch, archive, written));
        test::ZipPatcher patcher(archive);
        // Entry e of the archive must be item e for the patches below to reach the right name.
        // Duplicate names in items must therefore still give separate entries.
        ASSERT_EQ(patcher.entries(), items.size());
        for (size_t e = 0; e < items.size(); ++e) {
            for (size_t i = 0; i < items[e].name.size(); ++i) {
                if (items[e].name[i] != written[e].name[i]) patcher.setNameByte(e, i, items[e].name[i]);
            }
        }
        patcher.save();
    }

    // Unpacks and, on refusal, checks that nothing below root changed.
    bool unpackExpectingRefusal() {
        // Reads the whole root rather than the target, so a file that escaped into the sibling
        // folder, or a staging folder left behind, shows up as a difference.
        const Tree before = test::readTree(root);
        const bool unpacked = unpacker.unpack(archive, target);
        EXPECT_EQ(test::readTree(root), before) << "a refused archive changed the tree";
        // Hands the result back instead of checking it here, so the caller's own EXPECT_FALSE
        // reports the failure at the caller's line.
        return unpacked;
    }

    // Declared first and so destroyed last: the unpacker and the log capture are gone before the
    // scratch folder object is.
    test::TempDir scratch{"unpack"};
    std::string root, target, outside, archive;
    ZipUnpacker unpacker;
    test::LogCapture log;
};

TEST_F(ZipUnpackerTest, GoodPackageGivesTheReferenceTreeByteForByte) {
    std::string binary;
    // 131 is odd, so the pattern runs through all 256 byte values before it repeats: 7, 138, 13
    // and so on. At 70000 bytes the data is also longer than 64 KiB.
    for (int i = 0; i < 70000; ++i) binary += char((i * 131 + 7) % 256);
    // The third field asks for stored instead of deflated data, so both methods occur. The list
    // also covers folders that are implied by a path, a folder entry of its own, an empty file and
    // a file that already exists in the target.
    writePackage({{"a/b/c.txt", "no folder entries above me"},
                  {"top.txt", "top", true},
                  {"empty.txt", ""},
                  {"folder-only/", ""},
                  {"bin/data.bin", binary},
                  {"a/b/d.txt", std::string(100000, 'x')},
                  {"keep.txt", "replaced bytes"}});
    const std::string reference = scratch / "reference";
    // The target already holds old/inner.txt, which the archive doesn't mention, so the reference
    // needs it too for the trees to match. keep.txt isn't needed here because the archive brings
    // its own.
    test::writeFile(reference + "/old/inner.txt", "old inner");
    ASSERT_TRUE(test::extractWithPython(scratch, archive, reference));

    std::vector<std::string> placed;
    // The callback keeps a reference to the local vector while the unpacker belongs to the
    // fixture, so unpack must not run again once placed has gone out of scope.
    unpacker.setEntryPlaced([&placed](const std::string& path) { placed.push_back(path); });
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readTree(target), test::readTree(reference));
    // Paths are reported in full, with the target in front, beginning with the archive's first
    // entry. The count of 7 equals the number of items: the entry "folder-only/" is reported,
    // while the implied folders "a" and "a/b" are not.
    EXPECT_EQ(placed.front(), target + "/a/b/c.txt");
    EXPECT_EQ(placed.size(), 7u);
    EXPECT_EQ(test::readTree(outside), (Tree{{"victim.txt", "victim"}}));
}

TEST_F(ZipUnpackerTest, NamesThatLeaveTheTargetOrCannotBeFilesAreRefusedBeforeAnythingIsWritten) {
    // 600 bytes is more than the 255 that Linux file systems commonly allow for one name, while
    // the whole path stays well below PATH_MAX.
    const std::string longComponent(600, 'n');
    // Breaks the path limit alone, with components of 200 bytes that are acceptable as names. With
    // a PATH_MAX of 4096 the loop runs 21 times, as 20 rounds give 4020 bytes and 21 give 4221;
    // the file name brings it to 4226.
    std::string overPathLimit;
    while (overPathLimit.size() < PATH_MAX) overPathLimit += std::string(200, 'p') + "/";
    overPathLimit += "f.txt";
    // The second field is a piece of the expected log message. The name with a NUL is built with
    // an explicit length of 7, since a plain literal would end at the NUL and leave the harmless
    // name "a".
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {"../escape.txt", "climbs out"},
        {"a/../../escape.txt", "climbs out"},
        {"/abs-escape.txt", "absolute"},
        {"..\\escape.txt", "separators"},
        {"sub\\file.txt", "separators"},
        {std::string("a\0b.txt", 7), "NUL"},
        {longComponent, "file-name limit"},
        {overPathLimit, "path limit"},
        // A staging folder's name at any depth: every folder below a target
        // may be another unpack's target.
        {".lark-unpack-1234/a.txt", "staging"},
        {"res/.lark-unpack-1/journal", "staging"},
        {"a/b/.lark-unpack-x/", "staging"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The good entry comes first on purpose: an unpacker that checked names while writing
        // would have put first.txt in the target before it met the bad one.
        writePackage({{"first.txt", "written before the bad one"}, {c.name, "bad"}});
        EXPECT_FALSE(unpackExpectingRefusal());
        EXPECT_TRUE(log.contains(c.why)) << log.last();
        // One refusal gives exactly one log line, so a second complaint about the same package
        // fails the test.
        EXPECT_EQ(log.count(), 1u) << log.last();
    }
    // Both places lie outside root, where the tree comparison can't see them. A name that climbs
    // one level from the target lands in root itself and is caught there.
    EXPECT_FALSE(test::fileExists(scratch / "escape.txt"));
    EXPECT_FALSE(test::fileExists("/abs-escape.txt"));
}

TEST_F(ZipUnpackerTest, LongNamesAreReadWhole) {
    std::string name;
    // Four folders of 141 bytes with their slashes and the 8 bytes of "file.txt" make 572, past
    // the 512 asserted below, while a single component stays at 140. A name cut short would put
    // the file somewhere else and the read at the end would fail.
    for (int i = 0; i < 4; ++i) name += std::string(140, char('a' + i)) + "/";
    name += "file.txt";
    ASSERT_GT(name.size(), 512u);
    writePackage({{name, "deep"}});
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readText(target + "/" + name), "deep");
}

TEST_F(ZipUnpackerTest, LinkAndEncryptedEntriesAreRefused) {
    // In a zip a symbolic link is an entry whose data is the link's destination, so this one would
    // point at the victim file.
    ZipItem link{"link", outside + "/victim.txt"};
    link.link = true;
    writePackage({{"first.txt", "x"}, link});
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("links are not unpacked"));

    writePackage({{"first.txt", "x"}, {"secret.txt", "sealed"}});
    test::ZipPatcher patcher(archive);
    // Marks entry 1 in its flags while its data stays plain, so the refusal has to come from the
    // flag and not from data that fails to unpack.
    patcher.setFlag(1, 1);
    patcher.save();
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("encrypted"));
}

TEST_F(ZipUnpackerTest, LinksPlantedInTheTargetAreNeverFollowed) {
    // The name "planted/victim.txt" looks harmless in itself; it leaves the target only because
    // "planted" is a link on disk. Checking names is not enough here, the folders on the way have
    // to be looked at too.
    ASSERT_EQ(::symlink(outside.c_str(), (target + "/planted").c_str()), 0);
    writePackage({{"planted/victim.txt", "through the link"}});
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_EQ(test::readText(outside + "/victim.txt"), "victim");

    // A link where a file goes is replaced by the file, its target untouched.
    ASSERT_EQ(::symlink((outside + "/victim.txt").c_str(), (target + "/file-link").c_str()), 0);
    writePackage({{"file-link", "a plain file now"}});
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readTree(target)["file-link"], "a plain file now");
    EXPECT_EQ(test::readText(outside + "/victim.txt"), "victim");
}

TEST_F(ZipUnpackerTest, DamagedDataIsRefusedAndEarlierEntriesAreNotWritten) {
    const std::string payload(5000, 'q');
    // The patches work on entry 1, the middle one. The payload holds 5000 bytes: declaring 6000 is
    // reported as a wrong size, while declaring 4000 is expected to end in a CRC complaint, since
    // the stored checksum covers all 5000. The two CRC cases flip a single bit, one in the upper
    // half and one in the lowest place.
    const struct {
        const char* why;
        bool stored;
        std::function<void(test::ZipPatcher&)> patch;
    } cases[] = {
        {"CRC", false, [](test::ZipPatcher& p) { p.setCrc(1, p.crc(1) ^ 0x00010000u); }},
        {"CRC", true, [](test::ZipPatcher& p) { p.setCrc(1, p.crc(1) ^ 1u); }},
        {"declares", false, [](test::ZipPatcher& p) { p.setUncompressedSize(1, 6000); }},
        {"CRC", false, [](test::ZipPatcher& p) { p.setUncompressedSize(1, 4000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + (c.stored ? " stored" : " deflated"));
        log.clear();
        ZipItem damaged{"damaged.bin", payload, c.stored};
        // Good entries stand on both sides of the damaged one. first.txt unpacks without error,
        // yet must not be found in the target after the refusal.
        writePackage({{"first.txt", "good"}, damaged, {"last.txt", "good"}});
        test::ZipPatcher patcher(archive);
        // The patcher is opened on the finished file and saved again before unpacking; a change
        // that isn't saved would leave a good package and the refusal would not come.
        c.patch(patcher);
        patcher.save();
        EXPECT_FALSE(unpackExpectingRefusal());
        EXPECT_TRUE(log.contains(c.why)) << log.last();
    }
}

TEST_F(ZipUnpackerTest, LaterDuplicatesWinAndFolderFileClashesAreRefused) {
    // Zip allows one name to occur twice, and zipfile writes both entries. The later one wins, as
    // it does when entries are extracted one after another.
    writePackage({{"dup.txt", "first"}, {"other.txt", "o"}, {"dup.txt", "second"}});
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readText(target + "/dup.txt"), "second");

    // The first two cases hold the same clash in both orders, so the check can't depend on which
    // entry comes first. The third sets a folder entry against a file of the same name. The last
    // two are sound as archives and clash with what SetUp put in the target.
    const std::vector<std::vector<ZipItem>> clashes = {
        {{"same", "a file"}, {"same/inner.txt", "below a file"}},
        {{"same/inner.txt", "x"}, {"same", "a file"}},
        {{"same/", ""}, {"same", "a file"}},
        // The tree has a folder where the archive puts a file, and a file
        // where it needs a folder.
        {{"old", "a file over a folder"}},
        {{"keep.txt/inner.txt", "below a file of the tree"}},
    };
    for (const auto& items : clashes) {
        SCOPED_TRACE(items.front().name);
        writePackage(items);
        EXPECT_FALSE(unpackExpectingRefusal());
    }
}

TEST_F(ZipUnpackerTest, EveryTruncationOfAGoodPackageIsRefusedWithoutATrace) {
    writePackage({{"a/one.txt", std::string(300, 'a')}, {"two.txt", "second entry", true}, {"b/", ""}});
    const std::string whole = test::readText(archive);
    // Starts with an empty file and ends one byte short of the whole. A zip's closing record sits
    // at its end, so even the longest cut damages it. The package is kept tiny because there is
    // one unpack for each of its bytes.
    for (size_t length = 0; length < whole.size(); ++length) {
        test::writeFile(archive, whole.substr(0, length));
        const Tree before = test::readTree(root);
        // Stops at the first failing length and prints it, where going on would repeat much the
        // same failure for many lengths.
        ASSERT_FALSE(unpacker.unpack(archive, target)) << length;
        ASSERT_EQ(test::readTree(root), before) << length;
    }
}

TEST_F(ZipUnpackerTest, EmptyArchiveMissingTargetAndNoTargetAreRefused) {
    // Closing a ZipFile without adding anything gives a well-formed archive with no entries. It is
    // refused all the same, so an empty package isn't taken for a successful update.
    ASSERT_TRUE(test::runPython(scratch, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').close()\n",
                                {archive}));
    EXPECT_FALSE(unpackExpectingRefusal());

    writePackage({{"a.txt", "x"}});
    // The target folder must exist already; unpack refuses instead of creating it.
    EXPECT_FALSE(unpacker.unpack(archive, target + "/missing"));
    // No target must never mean the current directory.
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The working directory belongs to the whole process. The checks up to the chdir back are
    // EXPECTs, which carry on after a failure, so the old directory is restored even then.
    ASSERT_EQ(::chdir(outside.c_str()), 0);
    EXPECT_FALSE(unpacker.unpack(archive, ""));
    EXPECT_TRUE(log.contains("no target folder"));
    EXPECT_EQ(::chdir(cwd), 0);
    EXPECT_FALSE(test::fileExists(outside + "/a.txt"));
}

TEST_F(ZipUnpackerTest, DeclaredSizesAreSummedAgainstTheCapBeforeWriting) {
    // 64 << 20 is 67108864, the number expected in the log below. The limit is lowered so that
    // small test packages can exceed it.
    unpacker.setMaxTotalBytes(uint64_t(64) << 20);
    // The inner braces list element values, so the second case is two entries of 40 MiB. Each
    // would fit under 64 MiB, but the sum of 80 MiB does not, which shows that the limit is for
    // the whole package.
    const struct { std::vector<size_t> mebibytes; } cases[] = {{{200}}, {{40, 40}}};
    for (const auto& c : cases) {
        std::vector<ZipItem> items = {{"small.txt", "fits"}};
        for (size_t i = 0; i < c.mebibytes.size(); ++i) {
            ZipItem zeros{"zeros-" + std::to_string(i) + ".bin", ""};
            zeros.zeroBytes = c.mebibytes[i] << 20;
            items.push_back(zeros);
        }
        writePackage(items);
        // Zeros pack so well that the archive stays below 1 MiB, so its size on disk gives no hint
        // of what it unpacks to.
        EXPECT_LT(test::readText(archive).size(), size_t(1) << 20);
        log.clear();
        EXPECT_FALSE(unpackExpectingRefusal());
        // This wording belongs to the total limit. The refusals by inflation bound also mention
        // 67108864, but follow it with "bytes and 200 for each".
        EXPECT_TRUE(log.contains("67108864 bytes allowed")) << log.last();
    }
    // Asks a fresh unpacker, because the fixture's own has had its limit lowered above. The
    // default is 1 GiB.
    EXPECT_EQ(ZipUnpacker().getMaxTotalBytes(), uint64_t(1) << 30);
}

// What games ship that deflate packs several hundred to a thousand times:
// a tile-map layer of repeated rows, a minute of silence, a texture that is
// transparent but for one sprite. Each alone and all three in one update.
const char* const kMakeShippedPackages = R"PY(
import io, os, random, struct, sys, wave, zipfile
out = sys.argv[1]
rng = random.Random(67)
variants = [",".join(str(rng.choice((1, 1, 1, 1, 2, 3, 17, 18, 33))) for _ in range(48)) for _ in range(8)]
rows, size = [], 0
while size < (30 << 20):
    row = variants[rng.randrange(len(variants))]
    for _ in range(rng.randrange(1, 6000)):
        rows.append(row)
        size += len(row) + 1
tiles = ("\n".join(rows) + "\n").encode()[: 30 << 20]

sound = io.BytesIO()
with wave.open(sound, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(bytes(44100 * 4 * 60))
silence = sound.getvalue()

side, sprite = 2048, 112
pixels = bytearray(side * side * 4)
for y in range(sprite):
    for x in range(sprite):
        if (2 * x - sprite) ** 2 + (2 * y - sprite) ** 2 < sprite * sprite:
            at = ((1000 + y) * side + 900 + x) * 4
            pixels[at : at + 4] = bytes((200, (2 * y) & 255, (2 * x) & 255, 255))
texture = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, side, side, 32, 8) + bytes(pixels)

files = {"maps/level-3.csv": tiles, "sounds/silence.wav": silence, "textures/atlas.tga": texture}
for name, data in files.items():
    path = os.path.join(out, "files", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "wb").write(data)
    with zipfile.ZipFile(os.path.join(out, os.path.basename(name) + ".zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(name, data)
with zipfile.ZipFile(os.path.join(out, "update.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("version.txt", b"1.0.3")
    for name, data in files.items():
        z.writestr(name, data)
)PY";

// Packs three files of about 30, 10 and 16 MiB, singly and together, then two packages of zeros.
// All three files with version.txt come to 58818563 bytes, below the 67108864 that the bound
// grants whatever the packed size, so they install although they shrink by more than the 200 to 1
// granted beyond that.
TEST_F(ZipUnpackerTest, WhatGamesShipInstallsAndBombsAreRefusedBeforeWriting) {
    const std::string made = scratch / "shipped";
    ASSERT_TRUE(test::runPython(scratch, kMakeShippedPackages, {made}));
    unpacker.setMaxTotalBytes(ZipUnpacker::kUpdatePackageMaxBytes);
    // The script fixes these names: a package is called after the base name of its file, and the
    // unpacked originals lie under "files" for comparison.
    const struct {
        const char* package;
        std::vector<std::string> files;
    } shipped[] = {
        {"level-3.csv.zip", {"maps/level-3.csv"}},
        {"silence.wav.zip", {"sounds/silence.wav"}},
        {"atlas.tga.zip", {"textures/atlas.tga"}},
        {"update.zip", {"maps/level-3.csv", "sounds/silence.wav", "textures/atlas.tga"}},
    };
    for (const auto& c : shipped) {
        SCOPED_TRACE(c.package);
        const std::string package = made + "/" + c.package;
        const std::string source = made + "/files/" + c.files.front();
        // Past the floor that held before, deflate packs each several hundred times.
        if (c.files.size() == 1) {
            // Guards the test data itself: if the files packed less well, the loop would pass
            // without trying a ratio above 200. update.zip is left out because one source file
            // can't be set against a package of several.
            EXPECT_GT(test::readText(source).size() / test::readText(package).size(), 250u);
        }
        log.clear();
        ASSERT_TRUE(unpacker.unpack(package, target)) << log.last();
        for (const std::string& file : c.files) {
            // Compares with == inside EXPECT_TRUE, since EXPECT_EQ would print tens of megabytes
            // on a mismatch.
            EXPECT_TRUE(test::readText(target + "/" + file) == test::readText(made + "/files/" + file))
                << file;
        }
    }

    // One entry of 200 MiB of zeros in about 204 KB.
    ASSERT_TRUE(test::writeZeroBomb(scratch, archive));
    EXPECT_LT(test::readText(archive).size(), size_t(300) << 10);
    // The packed size is read from the archive instead of being written down here, so the expected
    // message doesn't depend on how well the local deflate packs. For 209715200 bytes to be
    // allowed, the entry would need 713032 packed bytes; the whole archive is checked to be under
    // 307200.
    const uint64_t packed = test::ZipPatcher(archive).compressedSize(1);
    log.clear();
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("entry \"zeros.bin\": it declares 209715200 bytes, more than the " +
                             std::to_string(zipInflationBound(packed)) + " bytes allowed from its " +
                             std::to_string(packed) +
                             " packed bytes (67108864 bytes and 200 for each packed byte)"))
        << log.last();

    // Entries each within the floor, together far beyond what the archive
    // may inflate to.
    std::vector<ZipItem> items;
    // 30 entries of 4 MiB declare 125829120 bytes in all. Singly they pass the bound for an entry,
    // so the bound for the whole archive has to catch them; it would take an archive of 293602
    // bytes to allow that much.
    for (int i = 0; i < 30; ++i) {
        ZipItem zeros{"part-" + std::to_string(i) + ".bin", ""};
        zeros.zeroBytes = size_t(4) << 20;
        items.push_back(zeros);
    }
    writePackage(items);
    const uint64_t archiveBytes = test::readText(archive).size();
    log.clear();
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("the entries declare 125829120 bytes, more than the " +
                             std::to_string(zipInflationBound(archiveBytes)) +
                             " bytes allowed from an archive of " + std::to_string(archiveBytes) +
                             " bytes (67108864 bytes and 200 for each byte of it)"))
        << log.last();
}

TEST_F(ZipUnpackerTest, AnEntryMayInflateToTheFloorAndTwoHundredTimesItsDataPastIt) {
    // Stored data declaring more than it holds: up to the bound it passes
    // the plan (and then gives less than it declares), one byte more is
    // refused before anything is inflated.
    const struct {
        uint32_t packed;
        uint64_t declared;
        const char* why;
    } cases[] = {
        {10000, zipInflationBound(10000), "bytes it declares"},
        {10000, zipInflationBound(10000) + 1, "bytes allowed from its 10000 packed bytes"},
        {102400, zipInflationBound(102400), "bytes it declares"},
        {102400, zipInflationBound(102400) + 1, "bytes allowed from its 102400 packed bytes"},
    };
    EXPECT_EQ(zipInflationBound(10000), (uint64_t(64) << 20) + 10000 * 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.declared) + " from " + std::to_string(c.packed));
        writePackage({{"data.bin", std::string(c.packed, 'd'), true}});
        test::ZipPatcher patcher(archive);
        // The cast loses nothing, as the largest value here is 87588865. The archive with its
        // headers is larger than the entry's data, so the bound for the whole archive is the
        // looser one and the entry's own bound decides.
        patcher.setUncompressedSize(0, uint32_t(c.declared));
        patcher.save();
        log.clear();
        EXPECT_FALSE(unpackExpectingRefusal());
        EXPECT_TRUE(log.contains(c.why)) << log.last();
    }

    // Honest entries pass: zeros up to the floor, incompressible data of
    // any size.
    std::string noise(size_t(5) << 20, '\0');
    // Computed instead of random, so each run packs the same bytes.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    ZipItem zeros{"zeros.bin", ""};
    // Exactly the floor, the largest size that passes however little packed data stands behind it.
    zeros.zeroBytes = kZipInflationFloor;
    writePackage({zeros, {"noise.bin", noise}});
    ASSERT_TRUE(unpacker.unpack(archive, target)) << log.last();
    EXPECT_TRUE(test::readText(target + "/zeros.bin") == std::string(kZipInflationFloor, '\0'));
    EXPECT_EQ(test::readText(target + "/noise.bin"), noise);
}

// Makes a folder refuse every write, even the superuser's: read-only bits
// for others, the immutable attribute for root. False when neither holds
// here.
bool lockFolderAgainstWrites(const std::string& folder, bool locked) {
    // Permission bits stop ordinary users but not root, so root needs the other way below.
    if (::geteuid() != 0) return ::chmod(folder.c_str(), locked ? 0555 : 0755) == 0;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    // Not every file system keeps these attributes, and changing the immutable one takes a
    // privilege that even root may lack in a container. Such a failure ends as false, and the
    // caller then skips its case.
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes one bit of the flags just read, so the folder keeps its other attributes. If reading
    // failed, the value computed here is not used, because done is already false.
    flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    return done;
}

// Makes the last of five entries fail after others have been placed, and expects the earlier ones
// to be undone: level.csv and old/inner.txt get their former bytes back, new.txt and the folder
// "made" disappear. The obstacle is set up from the entry-placed callback, because one present
// from the start could be noticed before anything is placed.
TEST_F(ZipUnpackerTest, AnEntryThatCannotBePutInPlaceLeavesTheTargetAsItWas) {
    test::writeFile(target + "/level.csv", "1,1,1\n");
    test::writeFile(target + "/locked/old.txt", "locked");
    // Files that replace, files that are new, a folder made, then the last
    // entry, which cannot be put in place.
    const std::vector<ZipItem> leading = {{"level.csv", "2,2,2\n"},
                                          {"new.txt", "new"},
                                          {"made/deep/n.txt", "n"},
                                          {"old/inner.txt", "new inner"}};
    const struct {
        const char* what;
        const char* last;
        // Makes the last entry's place refuse it once the first entry is in.
        std::function<bool()> obstruct;
        std::function<void()> clear;
        // Added to the tree expected after the refusal, since undoing the unpack must leave alone
        // what something else put there meanwhile.
        Tree obstacle;  // what the obstruction itself adds
    } cases[] = {
        {"a folder appears where the last file goes",
         "late.txt",
         [this] {
             test::writeFile(target + "/late.txt/inside.txt", "planted");
             return true;
         },
         [this] { std::filesystem::remove_all(target + "/late.txt"); },
         {{"late.txt", "<folder>"}, {"late.txt/inside.txt", "planted"}}},
        {"the last file's folder refuses writes",
         "locked/last.txt",
         [this] { return lockFolderAgainstWrites(target + "/locked", true); },
         [this] { lockFolderAgainstWrites(target + "/locked", false); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZipItem> items = leading;
        items.push_back({c.last, "last"});
        writePackage(items);
        // Read anew for each case, so a case that was skipped after its package went in does not
        // upset the next one.
        Tree expected = test::readTree(target);
        expected.insert(c.obstacle.begin(), c.obstacle.end());
        bool obstructed = false;
        unpacker.setEntryPlaced([&](const std::string&) {
            // Runs when the first entry has been placed. If the obstruction fails it is tried
            // again at later entries, and obstructed stays false if none succeeds.
            if (!obstructed) obstructed = c.obstruct();
        });
        log.clear();
        const bool unpacked = unpacker.unpack(archive, target);
        // The tree has to be read before clear, which takes the planted folder away again. clear
        // also runs for a skipped case, so no folder stays locked for the next case or for the
        // removal of the scratch folder.
        const Tree after = test::readTree(target);
        c.clear();
        if (!obstructed) {
            std::printf("not tried here (the folder cannot be locked): %s\n", c.what);
            continue;
        }
        EXPECT_FALSE(unpacked);
        EXPECT_TRUE(log.contains("\"" + std::string(c.last) + "\" cannot be put in place")) << log.last();
        // The failed entry may be reported, but a complaint about putting files back would mean
        // that the undoing itself had failed.
        EXPECT_FALSE(log.contains("cannot be put back")) << log.last();
        EXPECT_EQ(after, expected);
    }
}

TEST_F(ZipUnpackerTest, Zip64EntriesAreRefusedByNameAndZip64LocalHeadersRead) {
    // zipfile writes zip64 fields into a local header when asked, and into
    // the central directory past its limit (lowered here).
    const char* const makeZip64 = R"PY(
import sys, zipfile
archive, where = sys.argv[1], sys.argv[2]
if where == "central":
    zipfile.ZIP64_LIMIT = 0
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("first.txt", b"first " * 100)
    with z.open("second.txt", "w", force_zip64=True) as f:
        f.write(b"second " * 100)
)PY";
    ASSERT_TRUE(test::runPython(scratch, makeZip64, {archive, "central"}));
    EXPECT_FALSE(unpackExpectingRefusal());
    EXPECT_TRUE(log.contains("entry \"first.txt\": it is a zip64 entry, and zip64 is not read"))
        << log.last();

    // Runs the same script with the other mode; it opens the archive for writing and so replaces
    // the refused one.
    ASSERT_TRUE(test::runPython(scratch, makeZip64, {archive, "local"}));
    ASSERT_TRUE(unpacker.unpack(archive, target)) << log.last();
    // "second " is 7 bytes, written 100 times.
    EXPECT_EQ(test::readText(target + "/second.txt").size(), 700u);
}

}  // namespace
}  // namespace lark
