/*
 * Runs real transfers between the downloader and a local HTTP peer and checks the callbacks, the
 * files on disk and the requests the peer reports. A test creates tasks and runs main-thread
 * frames until enough final calls are in `record`; the transfers go on in the downloader's own
 * thread, but their results arrive in those frames. Refused parameters are the exception and are
 * reported inside the create call. A file task gathers its body in a partial file, so several
 * tests run two tasks on one target: the first is cut short and the second continues it or starts
 * afresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lark/network/Downloader.h"
#include "lark/platform/FileUtils.h"
#include "tests/network/DownloadPeer.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/InjectedFailures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using network::DownloaderHints;
using network::DownloadTask;

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Sorted because a directory lists its entries in no fixed order, and the result is compared with
// a literal list.
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names = listDirectory(path);
    std::sort(names.begin(), names.end());
    return names;
}

// The peer is shared by the whole suite, while the directory and the record are new for each test.
// Requests whose report matters carry a tag in their query where another test or case could send
// the same one.
class DownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer = new DownloadPeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }

    // A fatal failure here makes gtest skip the test's body, so the tests use the peer and the
    // directory without checking them again.
    void SetUp() override {
        ASSERT_TRUE(peer->running()) << "the download peer did not start";
        ASSERT_TRUE(dir.ok());
        mainThread = std::this_thread::get_id();
    }

    // The callbacks keep a pointer to `record`, so the downloader must not outlive the fixture.
    // The tests hold it in a local variable, which goes before the fixture's members do.
    std::unique_ptr<network::Downloader> makeDownloader(const DownloaderHints& hints = DownloaderHints()) {
        auto downloader = std::make_unique<network::Downloader>(hints);
        record.attach(*downloader);
        return downloader;
    }

    // `count` is the total of final calls since the test began, over all its downloaders and
    // cases, which is why loops pass record.finished() + 1. That sum is taken before any frame
    // runs, so a transfer that is already complete on its thread is still waited for. Returns
    // false when the time runs out.
    bool waitFinished(size_t count, double seconds = 20.0) {
        return runFramesUntil([&] { return record.finished() >= count; }, seconds);
    }

    static DownloadPeer* peer;
    TempDir dir{"download"};
    DownloadRecord record;
    std::thread::id mainThread;
};

DownloadPeer* DownloaderTest::peer = nullptr;

TEST_F(DownloaderTest, DataTaskDeliversTheBodyAfterItsProgressOnTheMainThread) {
    auto downloader = makeDownloader();
    auto task = downloader->createDownloadDataTask(peer->url("/slow/100000"), "data");
    ASSERT_NE(nullptr, task);
    EXPECT_EQ("data", task->taskId);
    EXPECT_TRUE(task->targetPath.empty());
    ASSERT_TRUE(waitFinished(1));

    ASSERT_GE(record.calls.size(), 2u);
    const auto& done = record.calls.back();
    ASSERT_EQ("data", done.kind);
    EXPECT_EQ(peerPattern(0, 100000), done.data);
    int64_t lastTotal = 0;
    // The last call is the body and is left out. Each call before it must be a progress report
    // with a larger total than the one before, and the last of them must already stand at 100000,
    // so the body does not overtake its own progress.
    for (size_t i = 0; i + 1 < record.calls.size(); ++i) {
        const auto& call = record.calls[i];
        ASSERT_EQ("progress", call.kind);
        EXPECT_GT(call.total, lastTotal);
        // Nothing takes the bytes out on the way: all of them are held.
        EXPECT_EQ(call.total, call.received);
        EXPECT_EQ(100000, call.expected);
        lastTotal = call.total;
    }
    EXPECT_EQ(100000, lastTotal);
    for (const auto& call : record.calls) EXPECT_EQ(mainThread, call.thread);
}

TEST_F(DownloaderTest, AnAllocationFailureOnItsThreadFailsTheTasksInHandAndTheNextOneRuns) {
    // Received bytes, a pass over the transfers, the thread's body itself:
    // the task in hand fails with the cause, on the main thread, and the
    // downloader goes on (with a new thread when its own ended).
    const char* places[] = {"Downloader.receive", "Downloader.pass", "Downloader"};
    // Each place adds two final calls, one for the task that meets the failure and one for the
    // task after it, so the waits run from 1 to 6.
    size_t calls = 0;
    for (const char* place : places) {
        SCOPED_TRACE(place);
        // Declared before the downloader and so destroyed after it: the downloader's thread does
        // not outlast the injected failure.
        InjectedFailures failure(place, 0);
        std::unique_ptr<network::Downloader> downloader = makeDownloader();
        const std::string failed = std::string(place) + "-failed";
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/file/10"), dir / failed, failed));
        ASSERT_TRUE(waitFinished(++calls));
        const auto& first = record.calls.back();
        EXPECT_EQ(mainThread, first.thread);
        // The thread's body may fail before the task reached it: then the
        // task runs on the next thread.
        if (std::string(place) != "Downloader" || first.kind == "error") {
            EXPECT_EQ("error", first.kind) << first.text;
            EXPECT_EQ(DownloadTask::ERROR_PLATFORM, first.code);
            EXPECT_NE(std::string::npos, first.text.find("out of memory")) << first.text;
        }
        // The same downloader has to complete this task, which shows that the failure ended
        // neither its queue nor its ability to start a thread.
        const std::string kept = std::string(place) + "-kept";
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/file/10"), dir / kept, kept));
        ASSERT_TRUE(waitFinished(++calls));
        EXPECT_EQ("file", record.calls.back().kind) << record.calls.back().text;
        EXPECT_TRUE(exists(dir / kept));
    }
}

TEST_F(DownloaderTest, TasksFailWhileItsThreadIsRefusedAndRunOnceItStarts) {
    std::unique_ptr<network::Downloader> downloader;
    {
        // The refusal ends with this block, while the downloader is declared outside it, so one
        // and the same object is seen failing and then recovering.
        RefusedThreads refused("Downloader");
        downloader = makeDownloader();
        LogCapture logs;
        ASSERT_NE(nullptr,
                  downloader->createDownloadFileTask(peer->url("/file/10"), dir / "refused", "refused"));
        // Creating the task succeeded, so the refused thread is reported as a callback in a frame,
        // not as a null task. Exactly one call is expected: an error without any progress.
        ASSERT_TRUE(waitFinished(1));
        ASSERT_EQ(1u, record.calls.size());
        EXPECT_EQ("error", record.calls[0].kind);
        EXPECT_EQ("refused", record.calls[0].taskId);
        EXPECT_EQ(DownloadTask::ERROR_PLATFORM, record.calls[0].code);
        EXPECT_EQ(std::string("cannot start the download thread: ") + ThreadStart::kRefusedOnRequest,
                  record.calls[0].text);
        EXPECT_EQ(mainThread, record.calls[0].thread);
        EXPECT_TRUE(logs.contains("cannot start the download thread")) << logs.last();
        EXPECT_FALSE(exists(dir / "refused"));
    }
    // The next task starts the thread.
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/file/10"), dir / "kept", "kept"));
    ASSERT_TRUE(waitFinished(2));
    EXPECT_EQ("file", record.calls.back().kind) << record.calls.back().text;
    EXPECT_TRUE(exists(dir / "kept"));
}

TEST_F(DownloaderTest, EmptyUrlOrPathIsRefusedBeforeCreateReturns) {
    auto downloader = makeDownloader();
    EXPECT_EQ(nullptr, downloader->createDownloadDataTask("", "a"));
    EXPECT_EQ(nullptr, downloader->createDownloadFileTask("", dir / "x", "b"));
    EXPECT_EQ(nullptr, downloader->createDownloadFileTask(peer->url("/file/10"), "", "c"));
    // No frame has run yet, so the three errors must have been recorded inside the create calls,
    // in the order of those calls. The caller gets both a null task and the callback.
    ASSERT_EQ(3u, record.calls.size());
    const char* texts[] = {"URL or is empty.", "URL or storage path is empty.",
                           "URL or storage path is empty."};
    const char* ids[] = {"a", "b", "c"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ("error", record.calls[i].kind);
        EXPECT_EQ(ids[i], record.calls[i].taskId);
        EXPECT_EQ(DownloadTask::ERROR_BAD_PARAMS, record.calls[i].code);
        EXPECT_EQ(0, record.calls[i].internalCode);
        EXPECT_EQ(texts[i], record.calls[i].text);
    }
}

TEST_F(DownloaderTest, ANulInsideTheUrlOrThePathIsRefusedAndNoFileIsTouched) {
    // Built from a count, because the literal "\0" would turn into an empty string.
    const std::string nul(1, '\0');
    const std::string kept = dir.write("keep.bin", "bytes that must stay");
    struct Case {
        const char* id;
        std::string url;
        std::string path;  // empty for a data task
        const char* text;
    };
    // Up to the NUL, each URL is one the peer answers. Code that stopped reading there would start
    // a real transfer, which would show up as another call or as a change in the directory.
    const Case cases[] = {
        {"data url", peer->url("/truncated/4000") + nul + "/x", "", "URL holds a NUL byte."},
        {"file url", peer->url("/truncated/4000") + nul + "/x", dir / "fresh.bin",
         "URL or storage path holds a NUL byte."},
        // The part before the NUL names a file that exists.
        {"file path", peer->url("/truncated/4000"), kept + nul + "/other.bin",
         "URL or storage path holds a NUL byte."},
    };
    auto downloader = makeDownloader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const size_t before = record.calls.size();
        // An empty path selects the data task, which has its own error text without the storage
        // path.
        const auto task = c.path.empty() ? downloader->createDownloadDataTask(c.url, c.id)
                                         : downloader->createDownloadFileTask(c.url, c.path, c.id);
        EXPECT_EQ(nullptr, task);
        ASSERT_EQ(before + 1, record.calls.size());
        EXPECT_EQ("error", record.calls.back().kind);
        EXPECT_EQ(DownloadTask::ERROR_BAD_PARAMS, record.calls.back().code);
        EXPECT_EQ(c.text, record.calls.back().text);
    }
    // Time for any transfer that was started anyway.
    runFramesFor(1.0);
    // One refusal for each case and nothing since. The file named before the NUL keeps its bytes,
    // and neither a target nor a partial file has appeared beside it.
    EXPECT_EQ(3u, record.calls.size());
    EXPECT_EQ("bytes that must stay", readText(kept));
    EXPECT_EQ(std::vector<std::string>{"keep.bin"}, namesIn(dir.path()));
}

TEST_F(DownloaderTest, FileTaskWritesThePartialFileAndMovesItIntoPlaceOnlyWhenWhole) {
    const std::string target = dir / "package.zip";
    const std::string partial = target + ".tmp";
    auto downloader = makeDownloader();
    bool targetSeenEarly = false;
    bool partialSeen = false;
    // Takes the place of the recorder's progress callback, so it adds a bare "progress" call
    // itself. The check for more than one call below depends on that, while finished() passes over
    // it.
    downloader->onProgress = [&](const DownloadTask&, int64_t, int64_t total, int64_t expected) {
        // Reports read the counts when they run, so one that runs after the
        // last byte may find the file in place already.
        if (total < expected) targetSeenEarly = targetSeenEarly || exists(target);
        partialSeen = partialSeen || exists(partial);
        DownloadRecord::Call call;
        call.kind = "progress";
        record.calls.push_back(call);
    };
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/slow/200000"), target, "file"));
    ASSERT_TRUE(waitFinished(1));

    EXPECT_EQ("file", record.calls.back().kind);
    EXPECT_GT(record.calls.size(), 1u);
    EXPECT_FALSE(targetSeenEarly);
    EXPECT_TRUE(partialSeen);
    // The partial file was seen during the transfer and is gone now, and the target holds the
    // whole body: the one became the other.
    EXPECT_EQ(peerPattern(0, 200000), readBytes(target));
    EXPECT_FALSE(exists(partial));
}

TEST_F(DownloaderTest, FileProgressCountsPiecesSinceTheLastCall) {
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/slow/50000"), dir / "f", "file"));
    ASSERT_TRUE(waitFinished(1));
    // For a file task `received` is what came since the last report and `total` is the running
    // sum: reports of 20000 and 30000 bytes would carry the totals 20000 and 50000. A data task
    // differs, since it holds all its bytes and reports both numbers alike.
    int64_t sum = 0;
    for (const auto& call : record.calls) {
        if (call.kind != "progress") continue;
        sum += call.received;
        EXPECT_EQ(sum, call.total);
        EXPECT_EQ(50000, call.expected);
    }
    EXPECT_EQ(50000, sum);
}

TEST_F(DownloaderTest, ErrorStatusFailsAFileTaskButIsDataForADataTask) {
    const std::string target = dir / "missing.bin";
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/missing"), target, "file"));
    ASSERT_NE(nullptr, downloader->createDownloadDataTask(peer->url("/missing"), "data"));
    ASSERT_TRUE(waitFinished(2));

    // The two tasks may end in either order, so each final call is looked up by its task's ID.
    const auto* file = record.last("file");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("error", file->kind);
    EXPECT_EQ(DownloadTask::ERROR_PLATFORM, file->code);
    // The transfer itself went through and only the status was refused, so there is no inner error
    // to pass on.
    EXPECT_EQ(0, file->internalCode);
    EXPECT_EQ("Downloader: Failed to download " + peer->url("/missing") + " with status code (404)",
              file->text);
    EXPECT_FALSE(exists(target));
    // The body of an error reply must not stay as a partial file, where a later task could take it
    // for the start of the real one.
    EXPECT_FALSE(exists(target + ".tmp"));

    const auto* data = record.last("data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("data", data->kind);
    EXPECT_EQ(std::string("not here"), std::string(data->data.begin(), data->data.end()));
}

TEST_F(DownloaderTest, PartialFileIsContinuedAndRemovedAfterSuccess) {
    struct Case {
        const char* path;
        bool serverResumes;
    };
    // With 12345 of 30000 bytes on disk, a server that resumes sends the other 17655, which are
    // appended. A server without ranges sends the body from its start, which must replace the old
    // bytes instead of following them. Both cases end with the same file.
    const Case cases[] = {{"/file/30000?validator=etag", true}, {"/norange/30000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string target = dir / "resumed.bin";
        auto downloader = makeDownloader();
        // A first attempt cut short leaves 12345 bytes and its reply's validator.
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/truncated/24690?validator=etag"),
                                                              target, "cut"));
        ASSERT_TRUE(waitFinished(record.finished() + 1));
        ASSERT_EQ(peerPattern(0, 12345), readBytes(target + ".tmp"));
        LogCapture log;
        // Marks where the second task's calls begin, since its first report shows whether the old
        // bytes were counted.
        const size_t before = record.calls.size();
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url(c.path), target, c.path));
        ASSERT_TRUE(waitFinished(record.finished() + 1));
        EXPECT_TRUE(peer->process().waitForLine("RANGE 12345", 5));
        EXPECT_EQ("file", record.calls.back().kind);
        EXPECT_EQ(peerPattern(0, 30000), readBytes(target));
        // Nothing of the partial file is left.
        EXPECT_EQ(std::vector<std::string>{"resumed.bin"}, namesIn(dir.path()));
        // The totals count the bytes that were already there when resumed.
        const auto& first = record.calls[before];
        ASSERT_EQ("progress", first.kind);
        EXPECT_EQ(30000, first.expected);
        const std::string resumedLine =
            "[TODO]DownloaderAppleImpl downloadTask: \"" + peer->url(c.path) + "\" didResumeAtOffset: 12345";
        // The resume is logged when the server really continued the body, not merely because a
        // range was asked for.
        EXPECT_EQ(c.serverResumes, log.contains(resumedLine));
        if (c.serverResumes) {
            // A first piece of 1000 bytes would be reported with a total of 13345.
            EXPECT_EQ(12345 + first.received, first.total);
        }
        // Empties the folder, so the next case starts without a target and its listing can expect
        // a single name.
        std::filesystem::remove(target);
    }
}

TEST_F(DownloaderTest, APartialFileIsContinuedOnlyWhileTheServerHasItsVersion) {
    struct Case {
        const char* validator;  // what the peer's replies carry
        int version;            // the version the second task finds
        bool ignoresIfRange;    // a server honouring Range but not If-Range
        const char* asked;      // how the second task asked
        const char* end;        // "file" or "error"
    };
    // With the version unchanged, the rest is appended. With a new version, If-Range makes the
    // server send the whole new body, which replaces the partial file. Without a usable validator
    // the task asks for everything from the start. In the last case the server sends a range of
    // version 2 although "v1" was named; the tag in its reply contradicts the kept one, so the
    // task fails instead of joining the two.
    const Case cases[] = {
        {"etag", 1, false, "range=20000 if-range=\"v1\"", "file"},
        {"etag", 2, false, "range=20000 if-range=\"v1\"", "file"},
        {"date", 2, false, "range=20000 if-range=Thu, 02 Jan 2020 00:00:00 GMT", "file"},
        // A weak tag may not be sent in If-Range; no validator at all.
        {"weak", 2, false, "range=none if-range=none", "file"},
        {"none", 2, false, "range=none if-range=none", "file"},
        {"etag", 2, true, "range=20000 if-range=\"v1\"", "error"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        // The case's number makes the request unique, so the wait for the peer's "ASKED" line
        // cannot be met by another case's request.
        const std::string query =
            std::string("?validator=") + c.validator + "&tag=version" + std::to_string(i);
        SCOPED_TRACE(query);
        TempDir folder("versions");
        const std::string target = folder / "package.zip";
        auto downloader = makeDownloader();
        // Version 1, cut short after 20000 bytes.
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/truncated/40000" + query + "&v=1"),
                                                              target, "first"));
        ASSERT_TRUE(waitFinished(record.finished() + 1));
        ASSERT_EQ(peerPattern(0, 20000, 1), readBytes(target + ".tmp"));

        const std::string second = "/file/40000" + query + "&v=" + std::to_string(c.version) +
                                   (c.ignoresIfRange ? "&ignore-if-range=1" : "");
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url(second), target, "second"));
        ASSERT_TRUE(waitFinished(record.finished() + 1));
        EXPECT_TRUE(peer->process().waitForLine("ASKED " + second + " " + c.asked, 5))
            << peer->process().output();
        EXPECT_EQ(c.end, record.last("second")->kind) << record.last("second")->text;
        // Both versions are 40000 bytes long, so the size would not reveal a mixed file, but the
        // bytes do: at offset 20000 the pattern gives (140000 + 3) % 251 = 196 for version 1 and
        // 199 for version 2.
        if (std::string(c.end) == "file") {
            // Whole, of one version: never the start of one and the rest of another.
            EXPECT_EQ(peerPattern(0, 40000, c.version), readBytes(target));
            EXPECT_EQ(std::vector<std::string>{"package.zip"}, namesIn(folder.path()));
        } else {
            EXPECT_EQ(DownloadTask::ERROR_PLATFORM, record.last("second")->code);
            // The partial file is dropped: the next attempt starts afresh.
            EXPECT_TRUE(namesIn(folder.path()).empty());
        }
    }
}

TEST_F(DownloaderTest, BodyCutShortKeepsItsPrefixForTheNextTask) {
    const std::string target = dir / "cut.bin";
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/truncated/40000?validator=etag"),
                                                          target, "cut"));
    ASSERT_TRUE(waitFinished(1));
    // This points into record.calls, which may move its elements when later frames add to it, so
    // it is used up before the next wait. The second task's call is looked up anew.
    const auto* cut = record.last("cut");
    ASSERT_NE(nullptr, cut);
    EXPECT_EQ("error", cut->kind);
    EXPECT_EQ(DownloadTask::ERROR_PLATFORM, cut->code);
    EXPECT_EQ(18, cut->internalCode);  // a partial body
    EXPECT_FALSE(exists(target));
    EXPECT_EQ(peerPattern(0, 20000), readBytes(target + ".tmp"));

    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/file/40000?validator=etag&tag=cut"),
                                                          target, "again"));
    ASSERT_TRUE(waitFinished(2));
    // The request starts at the length of the partial file and names the tag of the first reply,
    // which shows that the kept prefix was put to use and not downloaded again.
    EXPECT_TRUE(peer->process().waitForLine(
        "ASKED /file/40000?validator=etag&tag=cut range=20000 if-range=\"v1\"", 5));
    EXPECT_EQ("file", record.last("again")->kind);
    EXPECT_EQ(peerPattern(0, 40000), readBytes(target));
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST_F(DownloaderTest, PartialFilesThatCannotBeContinuedAreDropped) {
    struct Case {
        const char* first;  // cut short, leaving the partial file
        const char* then;
    };
    // The first case keeps 100 bytes and a validator, so a range is asked for and the reply's
    // start does not fit. The second keeps 5000 bytes of a body that is 5000 long, which leaves no
    // byte to ask for. The third has no validator, so a plain request goes out and still gets a
    // range back.
    const Case cases[] = {
        // A range that starts elsewhere.
        {"/truncated/200?validator=etag", "/badrange/5000"},
        // A partial file as long as the whole.
        {"/truncated/10000?validator=etag", "/file/5000?validator=etag"},
        // A range that starts elsewhere, though no range was asked for.
        {"/truncated/200", "/badrange/5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        TempDir folder("dropped");
        const std::string target = folder / "dropped.bin";
        auto downloader = makeDownloader();
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url(c.first), target, "first"));
        ASSERT_TRUE(waitFinished(record.finished() + 1));
        // Without this check the empty folder at the end could also mean that the first task had
        // left nothing to drop.
        ASSERT_TRUE(exists(target + ".tmp"));
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url(c.then), target, c.then));
        ASSERT_TRUE(waitFinished(record.finished() + 1));
        // Two cases use the same ID, but the lookup goes backwards through the calls and so finds
        // the one from this case.
        EXPECT_EQ("error", record.last(c.then)->kind);
        EXPECT_EQ(DownloadTask::ERROR_PLATFORM, record.last(c.then)->code);
        // The whole folder is listed so that a leftover validator would be noticed too, not just
        // the partial file.
        EXPECT_TRUE(namesIn(folder.path()).empty());
    }
}

TEST_F(DownloaderTest, TasksForOneTargetTakeTurnsWithItsPartialFile) {
    const std::string target = dir / "shared.bin";
    // Two downloaders, so that the tasks run on separate threads and compete for one partial file.
    // Both report into the same record, which gives a single order of their ends.
    auto first = makeDownloader();
    auto second = makeDownloader();
    ASSERT_NE(nullptr, first->createDownloadFileTask(peer->url("/slow/100000"), target, "long"));
    ASSERT_NE(nullptr, second->createDownloadFileTask(peer->url("/file/30000"), target, "short"));
    ASSERT_TRUE(waitFinished(2));
    std::vector<std::string> order;
    for (const auto& call : record.calls) {
        if (call.kind != "progress") order.push_back(call.kind + " " + call.taskId);
    }
    // Either may go first (each downloader has its own thread); the file is
    // the whole body of the one that ended last.
    ASSERT_EQ(2u, order.size());
    EXPECT_TRUE(order[0] == "file long" || order[0] == "file short") << order[0];
    // If "long" ended last the file must hold 100000 bytes, otherwise 30000. Interleaved writes
    // would break the pattern or the length.
    EXPECT_EQ(peerPattern(0, order[1] == "file long" ? 100000 : 30000), readBytes(target));
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST_F(DownloaderTest, RunningTasksNeverExceedTheHint) {
    struct Case {
        uint32_t limit;
        int tasks;
    };
    // There are more tasks than the limit allows at once, so some have to wait: with 5 tasks and a
    // limit of 2, at least three cannot start straight away.
    const Case cases[] = {{2, 5}, {6, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        DownloaderHints hints;
        hints.countOfMaxProcessingTasks = c.limit;
        auto downloader = makeDownloader(hints);
        const size_t before = record.finished();
        for (int i = 0; i < c.tasks; ++i) {
            ASSERT_NE(nullptr, downloader->createDownloadDataTask(peer->url("/hold/300")));
        }
        ASSERT_TRUE(waitFinished(before + c.tasks));
        for (const auto& call : record.calls) EXPECT_NE("error", call.kind);

        // The question goes through a downloader of its own after the held tasks have ended, so it
        // neither waits behind them nor adds to their number.
        auto stats = makeDownloader();
        ASSERT_NE(nullptr, stats->createDownloadDataTask(peer->url("/stats"), "stats"));
        ASSERT_TRUE(waitFinished(before + c.tasks + 1));
        const auto& most = record.last("stats")->data;
        // Compared for equality, so the test also fails if the downloader stays below the limit
        // and leaves allowed places unused.
        EXPECT_EQ(std::to_string(c.limit), std::string(most.begin(), most.end()));
    }
}

TEST_F(DownloaderTest, SilentServerTimesOut) {
    DownloaderHints hints;
    hints.timeoutInSeconds = 1;
    auto downloader = makeDownloader(hints);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NE(nullptr, downloader->createDownloadDataTask(peer->url("/silent"), "silent"));
    // The wait allows more time than the check that follows, so a late timeout shows up as too
    // slow and not just as missing.
    ASSERT_TRUE(waitFinished(1, 15.0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ("error", record.calls.back().kind);
    EXPECT_EQ(DownloadTask::ERROR_PLATFORM, record.calls.back().code);
    EXPECT_EQ(28, record.calls.back().internalCode);  // timed out
}

TEST_F(DownloaderTest, HostileRepliesEndInAnErrorAndALogLine) {
    // The extra peer lives only inside this lambda. Its URL is built while it runs, and its
    // destruction on return frees the port.
    const std::string refused = [] {
        // A port that was just free: nothing listens there.
        DownloadPeer closed;
        return closed.url("/file/10");
    }();
    const std::vector<std::string> urls = {
        peer->url("/garbage"),
        peer->url("/endless-headers"),
        peer->url("/redirect-loop"),
        peer->url("/redirect-file"),
        peer->url("/huge"),
        "file:///etc/hostname",
        "gopher://127.0.0.1/",
        refused,
        "http://[::1",
    };
    DownloaderHints hints;
    hints.timeoutInSeconds = 5;
    auto downloader = makeDownloader(hints);
    LogCapture log;
    // The URL serves as the data task's ID and gets the prefix "file " for the file task, which
    // keeps the final calls of each pair apart. All the file tasks share one target, so a single
    // check at the end shows that none of them produced a file.
    for (const auto& url : urls) {
        ASSERT_NE(nullptr, downloader->createDownloadDataTask(url, url));
        ASSERT_NE(nullptr, downloader->createDownloadFileTask(url, dir / "hostile.bin", "file " + url));
    }
    // Nine URLs with two tasks each make 18 final calls. The longer wait leaves room for those
    // that end by the 5 second timeout.
    ASSERT_TRUE(waitFinished(urls.size() * 2, 60.0));
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        for (const std::string& id : {url, "file " + url}) {
            const auto* call = record.last(id);
            ASSERT_NE(nullptr, call);
            EXPECT_EQ("error", call->kind);
            EXPECT_EQ(DownloadTask::ERROR_PLATFORM, call->code);
            EXPECT_FALSE(call->text.empty());
        }
        // Matched up to the middle of the number, since the rest of the line differs with the
        // cause.
        EXPECT_TRUE(log.contains("Downloader: " + url + " failed (-3"));
    }
    EXPECT_FALSE(exists(dir / "hostile.bin"));
}

TEST_F(DownloaderTest, RedirectedTaskEndsAtTheFinalBody) {
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/redirect/3000"), dir / "r.bin", "r"));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ("file", record.last("r")->kind);
    // A comparison with the whole pattern rules out that anything of the redirect's own reply got
    // into the file.
    EXPECT_EQ(peerPattern(0, 3000), readBytes(dir / "r.bin"));
}

TEST_F(DownloaderTest, OnlyTheCallerChoosesWhereTheFileGoes) {
    const std::string inner = dir / "a/b";
    std::filesystem::create_directories(inner);
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr,
              downloader->createDownloadFileTask(peer->url("/named/777"), inner + "/chosen.bin", "n"));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ("file", record.last("n")->kind);
    std::vector<std::string> files;
    // Walks the tree from two levels above the chosen folder, so a file put in a parent directory
    // would be found as well. Directories are skipped, because "a" and "a/b" were made by the
    // test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    EXPECT_EQ(std::vector<std::string>{inner + "/chosen.bin"}, files);
}

TEST_F(DownloaderTest, RelativeTargetGoesBelowTheWritableDirectory) {
    FileUtils* files = FileUtils::getInstance();
    const std::string previous = files->getWritablePath();
    // FileUtils is shared by the whole process, so the old path is put back afterwards. It stays
    // changed until the task has ended, as the relative target has to be resolved against it.
    files->setWritablePath(dir.path() + "/");
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/file/64"), "relative.bin", "rel"));
    ASSERT_TRUE(waitFinished(1));
    files->setWritablePath(previous);
    EXPECT_EQ("file", record.last("rel")->kind);
    EXPECT_EQ(peerPattern(0, 64), readBytes(dir / "relative.bin"));
}

TEST_F(DownloaderTest, WithoutATempSuffixThePartialFileIsPrivateAndNeverLeftBehind) {
    DownloaderHints hints;
    // With a suffix, a body cut short leaves its prefix for the next task. Without one there is no
    // name under which a later task could look for it, so the failed download must leave nothing.
    hints.tempFileNameSuffix = "";
    auto downloader = makeDownloader(hints);
    ASSERT_NE(nullptr,
              downloader->createDownloadFileTask(peer->url("/file/5000"), dir / "whole.bin", "whole"));
    ASSERT_NE(nullptr,
              downloader->createDownloadFileTask(peer->url("/truncated/5000"), dir / "cut.bin", "cut"));
    ASSERT_TRUE(waitFinished(2));
    EXPECT_EQ("file", record.last("whole")->kind);
    EXPECT_EQ("error", record.last("cut")->kind);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // The finished file alone remains: neither "cut.bin" nor a partial file of either task is in
    // the folder.
    EXPECT_EQ(std::vector<std::string>{"whole.bin"}, names);
    EXPECT_EQ(peerPattern(0, 5000), readBytes(dir / "whole.bin"));
}

TEST_F(DownloaderTest, MissingTargetFolderIsAFileError) {
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/file/100"), dir / "none/x.bin", "x"));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ("error", record.last("x")->kind);
    // The folder "none" does not exist and is not created for the caller. This failure has its own
    // code, apart from transfer errors, and passes on a nonzero inner code.
    EXPECT_EQ(DownloadTask::ERROR_FILE_OPERATION, record.last("x")->code);
    EXPECT_NE(0, record.last("x")->internalCode);
}

TEST_F(DownloaderTest, DestroyingTheDownloaderSilencesItsTasksAndKeepsTheirPartialFiles) {
    const std::string target = dir / "big.bin";
    auto downloader = makeDownloader();
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/slow/4000000"), target, "big"));
    ASSERT_NE(nullptr, downloader->createDownloadDataTask(peer->url("/slow/4000000"), "data"));
    ASSERT_NE(nullptr, downloader->createDownloadDataTask(peer->url("/silent"), "silent"));
    auto progressOf = [&](const std::string& id) {
        for (const auto& call : record.calls) {
            if (call.kind == "progress" && call.taskId == id) return true;
        }
        return false;
    };
    // Waits until both large transfers have delivered bytes, so that the partial file has content
    // and the downloader is destroyed in mid-transfer. The "silent" task is left out, as no
    // progress can be expected from it.
    ASSERT_TRUE(runFramesUntil([&] { return progressOf("big") && progressOf("data"); }));

    const auto started = std::chrono::steady_clock::now();
    downloader.reset();
    // Four million slow bytes and a silent server are still pending, so a destructor that waited
    // for its transfers to end would take longer than this.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    const size_t calls = record.calls.size();
    runFramesFor(0.5);
    // Frames have gone on running for half a second, so any callback still queued for the
    // destroyed downloader would have been recorded by now.
    EXPECT_EQ(calls, record.calls.size());
    EXPECT_FALSE(exists(target));
    ASSERT_TRUE(exists(target + ".tmp"));
    const auto partial = readBytes(target + ".tmp");
    EXPECT_GT(partial.size(), 0u);
    // The length depends on timing, so the expected bytes are made to fit it: whatever was kept
    // must be an unbroken start of the body, which a later task could build on.
    EXPECT_EQ(peerPattern(0, partial.size()), partial);
}

TEST_F(DownloaderTest, CallbackMayDestroyTheDownloader) {
    auto downloader = makeDownloader();
    int done = 0;
    // The reset destroys the downloader that is making this call, and with it the function object
    // holding this lambda. It therefore comes last, after the count, and nothing captured is
    // touched behind it.
    downloader->onFileTaskDone = [&](const DownloadTask&) {
        ++done;
        downloader.reset();
    };
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/file/100"), dir / "a.bin", "a"));
    ASSERT_NE(nullptr, downloader->createDownloadFileTask(peer->url("/slow/400000"), dir / "b.bin", "b"));
    // Waits on `done` because this callback replaced the recorder's, so a finished file no longer
    // counts in record.finished().
    ASSERT_TRUE(runFramesUntil([&] { return done > 0; }));
    runFramesFor(0.3);
    // The second task was still pending or running; the extra frames show that it does not call
    // back once its downloader is gone.
    EXPECT_EQ(1, done);
    EXPECT_EQ(nullptr, downloader);
}

}  // namespace
}  // namespace test
}  // namespace lark
