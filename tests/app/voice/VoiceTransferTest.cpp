// Uploads and downloads of voice messages against a Python peer on
// 127.0.0.1: the form byte for byte, read back by busboy as a strict
// multipart parser; every failure ending in exactly one truthful
// notification; downloads that store nothing but a whole voice file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/ios/voice/VoiceConverter.h"
#include "app/ios/voice/VoiceFiles.h"
#include "tests/app/voice/VoiceFixture.h"
#include "tests/support/Base64Text.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

// Runs real transfers between the voice service and a peer process on this machine. The peer
// serves files and records each upload's headers and body in its folder, where the tests read them
// back. A test starts transfers by script command or direct call, waits for them, and then
// compares the notifications, the files left on disk and, for uploads, the recorded bytes. Both
// idle limits are cut to one second so that a peer that stops answering does not hold up the run.
class VoiceTransferTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        // A fatal failure in the set-up keeps the test body from running, so no test waits on a
        // peer that did not start.
        ASSERT_TRUE(_peer.running());
        pelu::VoiceTransferLimits limits;
        limits.uploadIdle = std::chrono::milliseconds(1000);
        limits.downloadIdle = std::chrono::milliseconds(1000);
        _voice->setTransferLimits(limits);
        // The message the peer serves: one second of speech.
        writeFile("src.wav", wavBytes(speechLikeSamples(8000)));
        // Written straight into the peer's folder. The bytes are also kept in memory, as the
        // yardstick for uploads and as content for files the tests create.
        pelu::convertWavToAmr(path("src.wav"), _peerDir / "m.amr", 1, 16);
        _amr = readText(_peerDir / "m.amr");
    }

    std::string url(const std::string& rest) const {
        return "http://127.0.0.1:" + std::to_string(_peer.port()) + rest;
    }

    std::vector<std::string> finished() {
        // Waiting comes first: a transfer still running would have no notification yet, and it
        // would turn up in a later check instead.
        _voice->waitForTransfers();
        return delivered();
    }

    // busboy's reading of the n-th recorded upload.
    std::string busboyReading(int upload) {
        const std::string headers = readText(_peerDir / ("upload-" + std::to_string(upload) + ".headers"));
        // The first 14 characters are "Content-Type: "; what follows up to the line break is the
        // value, which the parser needs for its boundary.
        const std::string type = headers.substr(14, headers.find('\n') - 14);
        return commandOutput("NODE_PATH=" + shellQuote(std::string(LARK_NODE_PEERS) + "/node_modules") +
                             " node " + shellQuote(std::string(LARK_VOICE_PEERS) + "/busboy_check.js") + " " +
                             shellQuote(_peerDir / ("upload-" + std::to_string(upload) + ".body")) + " " +
                             shellQuote(type));
    }

    std::string uploaded(int upload, const std::string& part) {
        return readText(_peerDir / ("upload-" + std::to_string(upload) + "." + part));
    }

    // Declared before the peer because members are built in this order and the peer's arguments
    // use the folder's path. Destruction runs the other way round, so the peer goes before its
    // folder does.
    TempDir _peerDir{"voice-peer"};
    PeerProcess _peer{{"python3", std::string(LARK_VOICE_PEERS) + "/voice_peer.py", _peerDir.path()}};
    std::string _amr;
};

TEST_F(VoiceTransferTest, TheFormIsByteForByteAndTheTransferFileIsMadeFromTheTwinFirst) {
    // Only the WAV exists at this point. The AMR file named in the command has to be converted
    // from it before the upload can start.
    writeFile("up/m.wav", wavBytes(speechLikeSamples(8000)));
    const std::string amr = path("up/m.amr");
    ZODudovozi::jsCall("54#@$" + url("/upload") + "#@$" + amr + "#@$a,1");
    EXPECT_EQ(finished(), std::vector<std::string>{notification(171, "0,ok")});
    // The form's fields come before its file. A line break stands between the file's last byte and
    // the closing delimiter, and nothing follows that delimiter. The stated length must match this
    // text to the byte.
    const std::string expected =
        "--AaB03x\r\nContent-Disposition: form-data; name=\"a\"\r\nContent-Type: text/plain; "
        "charset=utf-8\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n1\r\n"
        "--AaB03x\r\nContent-Disposition: form-data; name=\"zr_file\"; filename=\"m.amr\"\r\n"
        "Content-Type: application/octet-stream; charset=utf-8\r\n\r\n" +
        _amr + "\r\n--AaB03x--";
    EXPECT_EQ(uploaded(1, "body"), expected);
    EXPECT_EQ(uploaded(1, "headers"), "Content-Type: multipart/form-data; boundary=AaB03x\nContent-Length: " +
                                          std::to_string(expected.size()) + "\n");
    EXPECT_EQ(busboyReading(1), "{\"fields\":[[\"a\",\"1\"]],\"files\":[[\"zr_file\",\"m.amr\",\"" +
                                    base64Encode(_amr) + "\"]]}\n");
    // Delivered: the transfer file goes, the twin stays.
    EXPECT_FALSE(fileExists(amr));
    EXPECT_TRUE(fileExists(path("up/m.wav")));
}

TEST_F(VoiceTransferTest, NamesAreEscapedFilesDelimitedAndBoundariesChosenAgainstTheData) {
    writeFile("q\"a\r\nb.amr", _amr);
    // The second file contains the usual delimiter as data, so that boundary would cut the file
    // short. The one expected below does not occur in either file.
    const std::string tricky = "#!AMR\n--AaB03x\r\n not a delimiter";
    writeFile("second.amr", tricky);
    _voice->upload(url("/upload"), {{"one", path("q\"a\r\nb.amr")}, {"two", path("second.amr")}},
                   {{"p\"x", "v"}});
    EXPECT_EQ(finished(), std::vector<std::string>{notification(171, "0,ok")});
    const std::string boundary = "AaB03x-1-AaB03x";
    // The fixed text is 44 characters and the boundary 15, which makes 59.
    EXPECT_EQ(uploaded(1, "headers").substr(0, 59),
              "Content-Type: multipart/form-data; boundary=" + boundary);
    // The first file's bytes, then a line break before the next delimiter.
    EXPECT_NE(uploaded(1, "body").find(_amr + "\r\n--" + boundary + "\r\n"), std::string::npos);
    // Quotes and line breaks in names arrive as %22 and %0D%0A. Left as they were, they would end
    // the quoted name or the header line early.
    EXPECT_EQ(busboyReading(1),
              "{\"fields\":[[\"p%22x\",\"v\"]],\"files\":[[\"one\",\"q%22a%0D%0Ab.amr\",\"" +
                  base64Encode(_amr) + "\"],[\"two\",\"second.amr\",\"" + base64Encode(tricky) + "\"]]}\n");
}

TEST_F(VoiceTransferTest, FailedUploadsSayWhyAndKeepTheFiles) {
    writeFile("f/m.amr", _amr);
    const std::string amr = path("f/m.amr");
    // Four different ways to fail: an error status, a peer path checked under the idle limit, a
    // port where no server is expected, and an address that is not HTTP. They are started without
    // waiting in between.
    _voice->upload(url("/upload?status=500"), {{"zr_file", amr}}, {});
    _voice->upload(url("/silent"), {{"zr_file", amr}}, {});
    _voice->upload("http://127.0.0.1:1/upload", {{"zr_file", amr}}, {});
    _voice->upload("file:///etc/passwd", {{"zr_file", amr}}, {});
    const std::vector<std::string> results = finished();
    ASSERT_EQ(results.size(), 4u);
    for (const std::string& result : results) {
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // the prefix. The reason after "1," varies and is left open.
        EXPECT_EQ(result.rfind("{\"code\":\"171\",\"vals\":\"1,", 0), 0u) << result;
    }
    // Looked up anywhere in the list, so the order in which the four uploads end does not matter.
    EXPECT_NE(std::find(results.begin(), results.end(), notification(171, "1,HTTP status 500")),
              results.end());
    EXPECT_TRUE(fileExists(amr));
}

TEST_F(VoiceTransferTest, RepliesReachScriptsIntact) {
    for (const char* reply : {"tricky", "utf8", "invalid"}) {
        // Written anew each round, because a delivered upload removes its transfer file.
        writeFile("m.amr", _amr);
        _voice->upload(url(std::string("/upload?reply=") + reply), {{"zr_file", path("m.amr")}}, {});
        // Waiting each round keeps the uploads from overlapping, so the three notifications can be
        // compared in order.
        _voice->waitForTransfers();
    }
    // Quotes, line breaks and a backslash in a reply must come through unchanged. The "invalid"
    // reply still counts as delivered, with "(null)" in place of its text.
    EXPECT_EQ(finished(),
              (std::vector<std::string>{notification(171, "0,say \"hi\"\r\nsecond line\n\\ end"),
                                        notification(171, "0,好"), notification(171, "0,(null)")}));
}

TEST_F(VoiceTransferTest, ADownloadLeavesOnlyTheTwin) {
    const std::string amr = path("down/m.amr");
    ZODudovozi::jsCall("55#@$" + url("/file/m.amr") + "#@$" + amr);
    EXPECT_EQ(finished(), std::vector<std::string>{notification(172, "0," + amr + ",(null)")});
    EXPECT_FALSE(fileExists(amr));
    // The 48-byte header shows that the twin was decoded from the AMR file; 50 frames of 320 bytes
    // give the 16000.
    EXPECT_EQ(readText(path("down/m.wav")).size(), 48u + 16000u);
    // These paths lead to the same notification as the first download, and the target name is
    // reused although its twin already exists.
    for (const char* served : {"/nolength", "/slow"}) {
        _voice->download(url(served), amr);
        EXPECT_EQ(finished(), std::vector<std::string>{notification(172, "0," + amr + ",(null)")}) << served;
    }
    EXPECT_EQ(listDirectory(path("down")), std::vector<std::string>{"m.wav"});
}

TEST_F(VoiceTransferTest, ANonAmrBodyGivesCode3AndTheAlert) {
    const std::string amr = path("m.amr");
    _voice->download(url("/text"), amr);
    // Code 3 means that a body arrived but could not be converted, as opposed to code 2 for a
    // download that failed. Only this case raises the alert.
    EXPECT_EQ(finished(), std::vector<std::string>{notification(
                              172, "3," + amr + ",解压缩失败,可能是下载失败,服务器下载串返回-2")});
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("alert: "),
              std::vector<std::string>{"alert: 错误 | 音频解压缩失败,文件长度:0kb"});
    EXPECT_FALSE(fileExists(amr));
    EXPECT_FALSE(fileExists(path("m.wav")));
}

TEST_F(VoiceTransferTest, FailedDownloadsGiveCode2AndWriteNothing) {
    const std::string amr = path("x/m.amr");
    _voice->download(url("/empty"), amr);
    // An empty body counts as a failed download, not as a file that would not convert.
    EXPECT_EQ(finished(), std::vector<std::string>{notification(172, "2," + amr + ",未知错误")});
    struct Case {
        const char* served;
        const char* message;
    };
    // Where the message is null only the code and the path are checked, because the wording of
    // such an error is not fixed here.
    for (const Case& c : {Case{"/404", "HTTP status 404"}, Case{"/truncated", nullptr},
                          Case{"/silent", nullptr}, Case{"/huge", nullptr}}) {
        const auto started = std::chrono::steady_clock::now();
        _voice->download(url(c.served), amr);
        const std::vector<std::string> results = finished();
        // Exactly one result is required before the first is read; an empty list would have no
        // element to look at.
        ASSERT_EQ(results.size(), 1u) << c.served;
        EXPECT_EQ(results[0].rfind("{\"code\":\"172\",\"vals\":\"2," + amr + ",", 0), 0u) << results[0];
        if (c.message != nullptr) {
            EXPECT_EQ(results[0], notification(172, "2," + amr + "," + c.message));
        }
        // The bound is far above the one-second idle limit, so it catches a download that hangs
        // without depending on exact timing.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.served;
    }
    // The folder must be empty after all five failures, so partly received data may not stay
    // behind under any name.
    EXPECT_EQ(listDirectory(path("x")), std::vector<std::string>{});
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("alert: "), std::vector<std::string>{});
}

}  // namespace
}  // namespace test
}  // namespace lark
