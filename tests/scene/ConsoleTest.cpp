/*
 * Drives the console's commands through their registered callbacks and checks their effect on the
 * director, the view and the client. A local socket pair carries the replies, and a recording view
 * takes the touches and resolution changes. Several commands only queue their work, so a test
 * calls the handler, runs the scheduler once, and then looks at the result. Argument parsing,
 * sending and file uploads are tested as well. The director is shut down before and after each
 * test, so a test need not undo the commands or settings it changed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Console.h"
#include "lark/scene/ConsoleViewAccess.h"
#include "lark/scene/Director.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// Both ends of a local connection; the test reads what the console sends
// to the client end. Datagram-like packets keep each send apart.
class ClientPair {
public:
    // If the pair cannot be made, both descriptors become -1, which the destructor skips.
    explicit ClientPair(int type = SOCK_STREAM) {
        if (::socketpair(AF_UNIX, type, 0, _fds) != 0) {
            _fds[0] = _fds[1] = -1;
        }
    }
    ~ClientPair() {
        for (int fd : _fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // A copy would close the same two descriptors a second time.
    ClientPair(const ClientPair&) = delete;
    ClientPair& operator=(const ClientPair&) = delete;

    int console() const { return _fds[0]; }
    int peer() const { return _fds[1]; }

    // Everything sent to the peer so far.
    std::string received() const {
        // Does not block: reading stops when nothing is waiting, at an error or at a closed end.
        // What it returns is consumed, so a second call gives only later text.
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(_fds[1], buffer, sizeof(buffer), MSG_DONTWAIT);
            if (got <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // The peer writes the text and ends its side.
    void send(const std::string& text) {
        // Ending the write side afterwards lets a handler that keeps reading see the end of input
        // instead of waiting for more.
        ASSERT_EQ(::send(_fds[1], text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        ::shutdown(_fds[1], SHUT_WR);
    }

private:
    int _fds[2];
};

// Turns view calls into short lines, so a test can compare a whole gesture at once. Touch ids are
// kept apart, because the tests care only whether two of them are equal.
class RecordingView : public ConsoleViewAccess {
public:
    void handleTouchBegin(intptr_t id, float x, float y) override { note("begin", id, x, y); }
    void handleTouchMove(intptr_t id, float x, float y) override { note("move", id, x, y); }
    void handleTouchEnd(intptr_t id, float x, float y) override { note("end", id, x, y); }
    void setDesignResolutionSize(float width, float height, int policy) override {
        // The casts make 480.0f read "480"; std::to_string on the float itself would give
        // "480.000000".
        calls.push_back("resolution " + std::to_string(static_cast<int>(width)) + " " +
                        std::to_string(static_cast<int>(height)) + " " + std::to_string(policy));
    }
    int getResolutionPolicy() const override { return 2; }

    std::vector<std::string> calls;
    std::vector<intptr_t> ids;

private:
    void note(const char* what, intptr_t id, float x, float y) {
        char text[64];
        // %g prints 10.0 as "10" and 0.5 as "0.5", the form the expected lines use.
        std::snprintf(text, sizeof(text), "%s %g %g", what, x, y);
        calls.push_back(text);
        ids.push_back(id);
    }
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shutDownDirector();
        ConsoleViewAccess::install(&view);
    }
    void TearDown() override {
        // The view is a member of the fixture and dies after TearDown, so its registration has to
        // end first.
        ConsoleViewAccess::install(nullptr);
        test::shutDownDirector();
    }

    // Asked for anew on each call, so no pointer is kept across a shutdown of the director.
    Console* console() { return Director::getInstance()->getConsole(); }

    void run(const std::string& name, int fd, const std::string& args) {
        const Console::ConsoleCommand* command = console()->getCommand(name);
        // A failed assertion ends only this helper, not the test that called it. The callback gets
        // just the text after the command's name.
        ASSERT_NE(command, nullptr) << name;
        ASSERT_TRUE(command->callback) << name;
        command->callback(fd, args);
    }

    void runSub(const std::string& name, const std::string& sub, int fd, const std::string& args) {
        const Console::ConsoleCommand* command = console()->getCommand(name);
        ASSERT_NE(command, nullptr) << name;
        const auto found = command->subCommands.find(sub);
        ASSERT_NE(found, command->subCommands.end()) << name << " " << sub;
        // Unlike a plain command's, these arguments begin with the subcommand's own word, as in
        // "tap 10 20".
        found->second.callback(fd, args);
    }

    // Runs what the handlers queued for the main thread.
    void runMainThread() { Director::getInstance()->getScheduler()->update(0.0f); }

    RecordingView view;
};

// The names are expected in alphabetical order, so a new command belongs at its sorted place in
// this list. "director" has no callback of its own and works only through its five subcommands.
TEST_F(ConsoleTest, TheDirectorBuildsTheWholeTable) {
    std::vector<std::string> names;
    for (const auto& entry : console()->getCommands()) {
        names.push_back(entry.first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"allocator", "config", "debugmsg", "director", "exit",
                                               "fileutils", "fps", "help", "projection", "resolution",
                                               "scenegraph", "texture", "touch", "upload", "version"}));
    const Console::ConsoleCommand* director = console()->getCommand("director");
    ASSERT_NE(director, nullptr);
    EXPECT_FALSE(director->callback);
    EXPECT_EQ(director->subCommands.size(), 5u);
    EXPECT_EQ(console()->getCommand("texture")->help,
              "Flush or print the TextureCache info. Args: [-h | help | flush | ] ");
    EXPECT_EQ(console()->getCommand("version")->help, "print version string ");
}

// Registering under a used name overwrites the entry. A subcommand for an unknown command is
// dropped without creating that command; one for a known command is stored under it.
TEST_F(ConsoleTest, RegisteringReplacesAndSubCommandsNeedTheirCommand) {
    console()->registerCommand({"version", "mine", nullptr, {}});
    EXPECT_EQ(console()->getCommand("version")->help, "mine");
    console()->registerSubCommand("nothing", {"sub", "help", nullptr, {}});
    EXPECT_EQ(console()->getCommand("nothing"), nullptr);
    console()->registerSubCommand("version", {"sub", "help", nullptr, {}});
    EXPECT_EQ(console()->getCommand("version")->subCommands.count("sub"), 1u);
}

// Text equal to the prompt is turned down by the general send, with 0 as the result and a line on
// stderr, while the dedicated call sends its two bytes.
TEST_F(ConsoleTest, ThePromptAloneIsNotSent) {
    ClientPair client;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Console::sendToClient(client.console(), "> ", 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bad parameter error: a buffer is the prompt string.\n");
    EXPECT_EQ(client.received(), "");
    EXPECT_EQ(Console::sendPromptToClient(client.console()), 2);
    EXPECT_EQ(client.received(), "> ");
}

// 1300 bytes leave as 512 + 512 + 276. The packet socket keeps these boundaries, which a stream
// would lose.
TEST_F(ConsoleTest, LongTextsGoInPiecesOf512Bytes) {
    ClientPair client(SOCK_SEQPACKET);
    const std::string text(1300, 'x');
    EXPECT_EQ(Console::sendToClient(client.console(), text.data(), text.size()), 1300);
    std::vector<ssize_t> pieces;
    char buffer[2048];
    // The buffer is larger than the whole text, so a message that had not been split would show
    // its full size here.
    for (ssize_t got; (got = ::recv(client.peer(), buffer, sizeof(buffer), MSG_DONTWAIT)) > 0;) {
        pieces.push_back(got);
    }
    EXPECT_EQ(pieces, (std::vector<ssize_t>{512, 512, 276}));
}

// The format yields 20000 characters but the result is 16385: output that is too long loses its
// tail instead of failing.
TEST_F(ConsoleTest, PrintingCutsAtTheBuffer) {
    ClientPair client;
    const std::string big(20000, 'y');
    // The peer's buffer must hold it: read while the console sends.
    EXPECT_EQ(Console::printToClient(client.console(), "%s", big.c_str()), 16385);
}

// Empty pieces survive at the start and in the middle, but a separator at the very end adds none:
// " a" gives an empty piece and "a", while "a b " gives just "a" and "b". Empty text gives no
// pieces at all.
TEST_F(ConsoleTest, SplittingKeepsInnerEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"tap 10 20", {"tap", "10", "20"}},
        {"a  b", {"a", "", "b"}},
        {"a b ", {"a", "b"}},
        {" a", {"", "a"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Console::splitArguments(c.text, ' '), c.pieces) << "'" << c.text << "'";
    }
}

// The whole text has to be the number, with no space in front. "2x" starts with a valid number and
// is still refused.
TEST_F(ConsoleTest, FloatTextsAreWholeFloats) {
    for (const char* yes : {"1.5", "10", "-2e3"}) {
        EXPECT_TRUE(Console::isFloatText(yes)) << yes;
    }
    for (const char* no : {" 1.5", "1.5x", "", "2x"}) {
        EXPECT_FALSE(Console::isFloatText(no)) << no;
    }
}

// The tabs align the help texts at stops of eight columns. After the leading tab, "allocator" ends
// at column 17 and two tabs reach 32, while "help" ends at column 12 and needs three to get there.
TEST_F(ConsoleTest, HelpListsEveryCommandWithItsTabs) {
    ClientPair client;
    run("help", client.console(), "");
    const std::string listing = client.received();
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // check.
    EXPECT_EQ(listing.rfind("\nAvailable commands:\n", 0), 0u);
    EXPECT_NE(listing.find("\tallocator\t\tDisplay allocator diagnostics"), std::string::npos);
    EXPECT_NE(listing.find("\thelp\t\t\tPrint this message. Args: [ ]\n"), std::string::npos);
    EXPECT_NE(listing.find("\tversion\t\t\tprint version string \n"), std::string::npos);
}

// Messages are collected only between "on" and "off", whether queued directly or logged, and a
// logged one gains a line end. Switching sends no reply, so the client receives just the status
// line.
TEST_F(ConsoleTest, DebugMessagesAreKeptOnlyWhileForwarding) {
    console()->queueDebugMessage("dropped");
    EXPECT_TRUE(console()->getDebugMessages().empty());

    ClientPair client;
    runSub("debugmsg", "on", client.console(), "on");
    log("forwarded %d", 1);
    runSub("debugmsg", "off", client.console(), "off");
    log("not forwarded");
    run("debugmsg", client.console(), "");
    EXPECT_EQ(console()->getDebugMessages(), (std::vector<std::string>{"forwarded 1\n"}));
    EXPECT_EQ(client.received(), "Debug message is: off\n");
}

// The handler checks the arguments at once but leaves the touch to the scheduler, so the view sees
// nothing until the update. Begin and end must carry the same id, or they would count as two
// different touches.
TEST_F(ConsoleTest, TapsReachTheViewOnTheMainThread) {
    ClientPair client;
    runSub("touch", "tap", client.console(), "tap 10 20");
    EXPECT_TRUE(view.calls.empty());
    runMainThread();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin 10 20", "end 10 20"}));
    ASSERT_EQ(view.ids.size(), 2u);
    EXPECT_EQ(view.ids[0], view.ids[1]);

    // Too few numbers, a malformed one, too many, and one that is not finite.
    for (const char* bad : {"tap 10", "tap 10 2x", "tap 10 20 30", "tap inf 1"}) {
        runSub("touch", "tap", client.console(), bad);
        EXPECT_EQ(client.received(), "touch: invalid arguments.\n") << bad;
    }
    // Had a refused command queued anything, it would reach the view now.
    runMainThread();
    EXPECT_EQ(view.calls.size(), 2u);
}

// The longer distance sets the number of steps. From 0 0 to 10 5 that is 10 along x, so y grows by
// 5 / 10 = 0.5 a step and the third move lands on 3 1.5. The first and last points go out as begin
// and end, which leaves nine moves.
TEST_F(ConsoleTest, ASwipeMovesOnePointAtATimeAlongTheLongerAxis) {
    ClientPair client;
    runSub("touch", "swipe", client.console(), "swipe 0 0 10 5");
    runMainThread();
    std::vector<std::string> expected{"begin 0 0"};
    for (int x = 1; x <= 9; ++x) {
        char text[32];
        std::snprintf(text, sizeof(text), "move %d %g", x, x * 0.5);
        expected.push_back(text);
    }
    expected.push_back("end 10 5");
    EXPECT_EQ(view.calls, expected);

    view.calls.clear();
    // With no distance in x, the steps follow y, here downwards: moves at 9 and 8, then the end at
    // 7.
    runSub("touch", "swipe", client.console(), "swipe 5 10 5 7");
    runMainThread();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin 5 10", "move 5 9", "move 5 8", "end 5 7"}));
}

// 1e9 is a well-formed float, but at one move per point it would mean about a billion moves. The
// refusal comes before anything is queued.
TEST_F(ConsoleTest, ASwipeTooLongToSimulateIsRefused) {
    ClientPair client;
    runSub("touch", "swipe", client.console(), "swipe 0 0 1e9 0");
    EXPECT_EQ(client.received(), "touch: invalid arguments.\n");
    runMainThread();
    EXPECT_TRUE(view.calls.empty());
}

// Two numbers are too few, and 9 is not accepted as a policy. Both get the same reply during the
// call, while the valid request is silent and reaches the view in the update.
TEST_F(ConsoleTest, ResolutionTakesThreeIntegers) {
    ClientPair client;
    run("resolution", client.console(), "480 320 3");
    run("resolution", client.console(), "480 320");
    run("resolution", client.console(), "480 320 9");
    runMainThread();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"resolution 480 320 3"}));
    EXPECT_EQ(client.received(), "resolution: invalid arguments.\nresolution: invalid arguments.\n");
}

// Switching is queued but the projection report is answered within the call, so the scheduler has
// to run between the two for the report to show the new state.
TEST_F(ConsoleTest, FpsAndProjectionReportAndSwitch) {
    test::startHeadlessDirector(Size(64, 64));
    ClientPair client;
    runSub("fps", "on", client.console(), "on");
    runMainThread();
    EXPECT_TRUE(Director::getInstance()->isDisplayStats());
    run("fps", client.console(), "");
    runSub("projection", "2d", client.console(), "2d");
    runMainThread();
    run("projection", client.console(), "");
    EXPECT_EQ(client.received(), "FPS is: on\nCurrent projection: 2d\n");
}

TEST_F(ConsoleTest, SceneGraphDumpListsEveryNodeByDepth) {
    Director* director = test::startHeadlessDirector(Size(64, 64));
    Scene* scene = Scene::create();
    Node* child = Node::create();
    child->setTag(7);
    child->addChild(Node::create());
    scene->addChild(child);
    director->runWithScene(scene);
    // Lets the director take up the scene, so there is a running one to dump.
    director->mainLoop();

    ClientPair client;
    run("scenegraph", client.console(), "");
    runMainThread();
    const std::string dump = client.received();
    // The number of dashes is the depth below the scene: one for the child, two for its own child,
    // which keeps the default tag -1.
    EXPECT_NE(dump.find("\n- <Node | Tag = 7"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n-- <Node | Tag = -1"), std::string::npos) << dump;
    // The children count covers direct children only, so 2 is added for the scene itself and the
    // grandchild. With two direct children the total would be 4.
    EXPECT_NE(dump.find("Total Nodes: " + std::to_string(2 + static_cast<int>(scene->getChildrenCount()))),
              std::string::npos)
        << dump;
    // The dump arrives later than the command returns, so it ends with a prompt of its own.
    EXPECT_EQ(dump.substr(dump.size() - 2), "> ");
}

// The input is a file name, a space, base64 text and a line end. Decoding stops at the padding, so
// "abc" is dropped, and what follows the line end does not reach the file. Success sends no reply.
TEST_F(ConsoleTest, UploadWritesTheDecodedFileIntoTheWritableDirectory) {
    test::TempDir dir("console");
    FileUtils::getInstance()->setWritablePath(dir.path() + "/");
    ClientPair client;
    client.send("hello.txt aGVsbG8gd29ybGQ=abc\nignored");
    run("upload", client.console(), "");
    std::ifstream file(dir / "hello.txt", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "hello world");
    EXPECT_EQ(client.received(), "");
}

// Covers a parent path, a backslash, a bare ".." and an empty name. All four must be refused with
// the same message.
TEST_F(ConsoleTest, UploadRefusesNamesThatLeaveTheWritableDirectory) {
    test::TempDir dir("console");
    FileUtils::getInstance()->setWritablePath(dir.path() + "/");
    for (const char* upload : {"../evil.txt aGk=\n", "a\\b aGk=\n", ".. aGk=\n", " aGk=\n"}) {
        // A new pair for each name, because send() ends the writing side for good.
        ClientPair client;
        client.send(upload);
        run("upload", client.console(), "");
        EXPECT_EQ(client.received(), "upload: invalid file name!\n") << upload;
    }
}

TEST_F(ConsoleTest, ExitClosesTheClient) {
    ClientPair client;
    // The console closes the descriptor it is given. A duplicate leaves the pair's own one open
    // for its destructor, which would otherwise close a number already freed.
    const int fd = ::dup(client.console());
    console()->addClient(fd);
    run("exit", fd, "");
    EXPECT_TRUE(console()->getClients().empty());
    // fcntl fails with -1 on a closed descriptor, which proves the close and not just the removal
    // from the list.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace lark
