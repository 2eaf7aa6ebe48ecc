// Console: the command table and its handlers.
#include <sys/socket.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "lark/base/Base64.h"
#include "lark/base/Configuration.h"
#include "lark/base/EngineVersion.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Utils.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Console.h"
#include "lark/scene/ConsoleViewAccess.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// Bounds the name when a client never sends the blank that ends it.
constexpr std::size_t kMaxUploadName = 511;
// A simulated swipe sends one move per point travelled; beyond this many
// it would flood the main thread.
constexpr float kMaxSwipeSteps = 100000.0f;

const char* onOff(bool on) {
    return on ? "on" : "off";
}

void sendText(int fd, const std::string& text) {
    // The text is passed as an argument, not as the format, so percent signs in paths or reports
    // come out unchanged. The length limit of printToClient still applies.
    Console::printToClient(fd, "%s", text.c_str());
}

bool isForbiddenInFileName(char c) {
    // strchr also matches the terminating null of the list, so a null byte is refused too; it
    // would otherwise cut the path short when it is passed as a C string.
    return std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr;
}

// Reads one byte; false when the client's data ends or fails.
bool readByte(int fd, char* byte) {
    // Taking one byte per call means that a caller stopping at a separator has consumed nothing
    // beyond it.
    return ::recv(fd, byte, 1, 0) == 1;
}

struct TouchPoint {
    float x;
    float y;
};

// The floats of pieces 1.. of a touch command; false unless there are
// exactly `count` finite ones after the command word.
bool readTouchArguments(const std::string& args, std::size_t count, std::vector<float>* values) {
    const std::vector<std::string> pieces = Console::splitArguments(args, ' ');
    // "tap 10 20" splits into three pieces, which fits a count of 2. A doubled blank adds an empty
    // piece and so fails this test, while a single blank at the end does no harm.
    if (pieces.size() != count + 1) {
        return false;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!Console::isFloatText(pieces[i])) {
            return false;
        }
        const auto value = static_cast<float>(utils::atof(pieces[i].c_str()));
        // strtof's grammar includes "inf" and "nan", so isFloatText lets them pass; they must not
        // get as far as the step arithmetic of a swipe.
        if (!std::isfinite(value)) {
            return false;
        }
        // When a later piece fails, the values stored so far stay in the vector, so callers must
        // not use it after a false result.
        values->push_back(value);
    }
    return true;
}

// Prints the running scene depth first, parents before children. The pending nodes are plain
// pointers that are not retained, so the tree must not change during the walk; the scenegraph
// command therefore runs all of it as one main-thread function.
void dumpSceneGraph(int fd) {
    Console::printToClient(fd, "\n");
    int total = 0;
    Scene* scene = Director::getInstance()->getRunningScene();
    // An explicit stack: a deep tree must not exhaust the thread's stack.
    std::vector<std::pair<Node*, int>> pending;
    if (scene != nullptr) {
        pending.emplace_back(scene, 0);
    }
    while (!pending.empty()) {
        // Copied rather than referenced, because pop_back destroys the element on the next line.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // One dash per level; the scene itself, at depth 0, has none and its line starts with the
        // blank.
        Console::printToClient(fd, "%s %s\n", std::string(static_cast<std::size_t>(depth), '-').c_str(),
                               node->getDescription().c_str());
        ++total;
        const auto& children = node->getChildren();
        // Pushed in reverse so that the first child is popped first. A scene with children A and
        // B, where A has a child A1, prints as scene, A, A1, B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it != nullptr) {
                pending.emplace_back(*it, depth + 1);
            }
        }
    }
    // Without a running scene the walk is skipped, and the client still gets a total of 0 and its
    // prompt.
    Console::printToClient(fd, "Total Nodes: %d\n", total);
    Console::sendPromptToClient(fd);
}

void sendFileUtilsReport(int fd) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        // The prompt is sent even when there is nothing to report, so the reply ends the same way
        // in both cases.
        Console::sendPromptToClient(fd);
        return;
    }
    Console::printToClient(fd, "\nSearch Paths:\n");
    for (const std::string& path : files->getSearchPaths()) {
        Console::printToClient(fd, "%s\n", path.c_str());
    }
    Console::printToClient(fd, "\nResolution Order:\n");
    for (const std::string& directory : files->getSearchResolutionsOrder()) {
        Console::printToClient(fd, "%s\n", directory.c_str());
    }
    Console::printToClient(fd, "\nWritable Path:\n");
    Console::printToClient(fd, "%s\n", files->getWritablePath().c_str());
    Console::printToClient(fd, "\nFull Path Cache:\n");
    for (const auto& entry : files->getFullPathCache()) {
        Console::printToClient(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }
    Console::sendPromptToClient(fd);
}

// Gathers the sizes from the director, the GL view and the installed view access. Without a view
// the design and visible values are zero, and without an access the policy prints as -1, which the
// resolution command would not accept as input.
void sendWindowReport(int fd) {
    Director* director = Director::getInstance();
    const Size points = director->getWinSize();
    const float scale = director->getContentScaleFactor();
    GLViewProtocol* view = director->getOpenGLView();
    const Size design = view != nullptr ? view->getDesignResolutionSize() : Size();
    const Vec2 origin = view != nullptr ? view->getVisibleOrigin() : Vec2::ZERO;
    const Size visible = view != nullptr ? view->getVisibleSize() : Size();
    ConsoleViewAccess* access = ConsoleViewAccess::getInstalled();
    const int policy = access != nullptr ? access->getResolutionPolicy() : -1;
    // Pixels are points times the content scale factor: 480 points at a factor of 2 print as 960.
    // The casts drop fractions rather than round them.
    Console::printToClient(fd,
                           "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design "
                           "resolution)\nResolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d "
                           "x %d\n",
                           static_cast<int>(points.width), static_cast<int>(points.height),
                           static_cast<int>(points.width * scale), static_cast<int>(points.height * scale),
                           static_cast<int>(design.width), static_cast<int>(design.height), policy,
                           static_cast<int>(origin.x), static_cast<int>(origin.y),
                           static_cast<int>(visible.width), static_cast<int>(visible.height));
}

const char* projectionName(Director::Projection projection) {
    switch (projection) {
        case Director::Projection::_2D:
            return "2d";
        case Director::Projection::_3D:
            return "3d";
        case Director::Projection::CUSTOM:
            return "custom";
    }
    // Reached only for a value that matches none of the three enumerators.
    return "unknown";
}

// The moves of a straight swipe, one per point along the longer axis.
std::vector<TouchPoint> swipeMoves(TouchPoint from, TouchPoint to) {
    // Both end points are left out, since the caller sends them as the touch's begin and end. From
    // (0,0) to (4,2), dx is 4 and the slope 0.5, so count runs 4, 3, 2 and the moves are (1,0.5),
    // (2,1) and (3,1.5).
    std::vector<TouchPoint> moves;
    const float dx = std::fabs(from.x - to.x);
    const float dy = std::fabs(from.y - to.y);
    const float stepX = to.x > from.x ? 1.0f : -1.0f;
    const float stepY = to.y > from.y ? 1.0f : -1.0f;
    TouchPoint at = from;
    if (dx > dy) {
        // dx is greater than dy here and dy is not negative, so the divisor cannot be zero.
        const float slope = dy / dx;
        // Ends only because the caller bounds the distance first: for very large floats,
        // subtracting 1 no longer changes the value.
        for (float count = dx; count > 1.0f; count -= 1.0f) {
            at.x += stepX;
            at.y += stepY * slope;
            moves.push_back(at);
        }
    } else {
        // Exact diagonals come here too, with a slope of 1. dy is zero only when both points
        // coincide; the slope is then 0 and the loop adds no move.
        const float slope = dy > 0.0f ? dx / dy : 0.0f;
        for (float count = dy; count > 1.0f; count -= 1.0f) {
            at.y += stepY;
            at.x += stepX * slope;
            moves.push_back(at);
        }
    }
    return moves;
}

}  // namespace

// Called from the constructor. Each parent command is registered before its subcommands, since
// registerSubCommand ignores an unknown parent. Handlers capture the console as a plain pointer
// because they are stored in its own table; work that outlasts the call takes a reference through
// onMainThread instead.
void Console::buildCommandTable() {
    registerCommand({"allocator",
                     "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
                     [](int fd, const std::string&) {
                         printToClient(
                             fd,
                             "allocator diagnostics not available. LK_ENABLE_ALLOCATOR_DIAGNOSTICS must "
                             "be set to 1 in lkConfig\n");
                     },
                     {}});
    registerCommand({"config",
                     "Print the Configuration object. Args: [-h | help | ]",
                     [this](int fd, const std::string&) {
                         onMainThread([fd]() {
                             sendText(fd, Configuration::getInstance()->getInfo());
                             // Sent from inside the queued work so that it follows the report;
                             // sent by the handler itself, it could reach the client first.
                             sendPromptToClient(fd);
                         });
                     },
                     {}});
    registerCommand(
        {"debugmsg",
         "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
         [this](int fd, const std::string&) {
             // The flag is atomic, so it can be read here without going through the main thread.
             printToClient(fd, "Debug message is: %s\n", onOff(_forwardDebugMessages));
         },
         {}});
    // One handler serves both subcommands and decides by the text, so the caller must pass the
    // word itself as the arguments; anything other than "on" switches forwarding off.
    const Callback setDebugMessages = [this](int, const std::string& args) {
        setForwardDebugMessages(args == "on");
    };
    registerSubCommand("debugmsg", {"on", "enable debug logging", setDebugMessages, {}});
    registerSubCommand("debugmsg", {"off", "disable debug logging", setDebugMessages, {}});
    addDirectorCommands();
    registerCommand({"exit",
                     "Close connection to the console. Args: [-h | help | ]",
                     [this](int fd, const std::string&) { closeClient(fd); },
                     {}});
    addFileUtilsCommands();
    // The table is read when the command runs, so commands registered later are listed as well.
    registerCommand(
        {"help", "Print this message. Args: [ ]", [this](int fd, const std::string&) { sendHelp(fd); }, {}});
    addViewCommands();
    addTouchCommands();
    addUploadCommand();
    registerCommand({"version",
                     "print version string ",
                     [](int fd, const std::string&) { printToClient(fd, "%s\n", engineVersion()); },
                     {}});
}

void Console::addDirectorCommands() {
    // There is no handler for the bare command. Test the callback before calling it: an empty
    // std::function throws std::bad_function_call.
    registerCommand({"director",
                     "director commands, type -h or [director help] to list supported directives",
                     nullptr,
                     {}});
    registerSubCommand(
        "director",
        {"pause",
         "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
         [this](int, const std::string&) { onMainThread([]() { Director::getInstance()->pause(); }); },
         {}});
    // resume, start and end act at once on the calling thread; within this group pause and stop
    // are the ones that go through the queue.
    registerSubCommand("director", {"resume",
                                    "resume all scheduled timers",
                                    [](int, const std::string&) { Director::getInstance()->resume(); },
                                    {}});
    registerSubCommand("director", {"stop",
                                    "Stops the animation. Nothing will be drawn.",
                                    [this](int, const std::string&) {
                                        onMainThread([]() { Director::getInstance()->stopAnimation(); });
                                    },
                                    {}});
    registerSubCommand(
        "director",
        {"start",
         "Restart the animation again, Call this function only if [director stop] was called earlier",
         [](int, const std::string&) { Director::getInstance()->startAnimation(); },
         {}});
    registerSubCommand(
        "director",
        {"end", "exit this app.", [](int, const std::string&) { Director::getInstance()->end(); }, {}});
}

void Console::addFileUtilsCommands() {
    // The report walks the search paths and the path cache in one queued function, whereas the
    // flush below runs directly on the calling thread.
    registerCommand(
        {"fileutils",
         "Flush or print the FileUtils info. Args: [-h | help | flush | ]",
         [this](int fd, const std::string&) { onMainThread([fd]() { sendFileUtilsReport(fd); }); },
         {}});
    registerSubCommand("fileutils", {"flush",
                                     "Purges the file searching cache.",
                                     [](int, const std::string&) {
                                         if (FileUtils* files = FileUtils::getInstance()) {
                                             files->purgeCachedEntries();
                                         }
                                     },
                                     {}});
    registerCommand({"texture",
                     "Flush or print the TextureCache info. Args: [-h | help | flush | ] ",
                     [this](int fd, const std::string&) {
                         onMainThread([fd]() {
                             // Looked up when the work runs, not when the command arrives, so the
                             // director's cache of that moment is used. Without one, only the
                             // prompt is sent.
                             if (TextureCache* cache = Director::getInstance()->getTextureCache()) {
                                 sendText(fd, cache->getCachedTextureInfo());
                             }
                             sendPromptToClient(fd);
                         });
                     },
                     {}});
    registerSubCommand("texture",
                       {"flush",
                        "Purges the dictionary of loaded textures.",
                        [this](int, const std::string&) {
                            onMainThread([]() {
                                if (TextureCache* cache = Director::getInstance()->getTextureCache()) {
                                    cache->removeAllTextures();
                                }
                            });
                        },
                        {}});
}

void Console::addViewCommands() {
    registerCommand({"fps",
                     "Turn on / off the FPS. Args: [-h | help | on | off | ]",
                     [](int fd, const std::string&) {
                         printToClient(fd, "FPS is: %s\n", onOff(Director::getInstance()->isDisplayStats()));
                     },
                     {}});
    const Callback setFps = [this](int, const std::string& args) {
        // Compared before queueing, so that the queued function carries a plain bool and does not
        // depend on the argument string, which may be gone by then.
        const bool on = args == "on";
        onMainThread([on]() { Director::getInstance()->setDisplayStats(on); });
    };
    registerSubCommand("fps", {"on", "Display the FPS on the bottom-left corner.", setFps, {}});
    registerSubCommand("fps", {"off", "Hide the FPS on the bottom-left corner.", setFps, {}});

    registerCommand({"projection",
                     "Change or print the current projection. Args: [-h | help | 2d | 3d | ]",
                     [](int fd, const std::string&) {
                         // Only reads the projection, on the calling thread; the subcommands that
                         // change it are queued.
                         printToClient(fd, "Current projection: %s\n",
                                       projectionName(Director::getInstance()->getProjection()));
                     },
                     {}});
    registerSubCommand(
        "projection",
        {"2d",
         "sets a 2D projection (orthogonal projection).",
         [this](int, const std::string&) {
             onMainThread([]() { Director::getInstance()->setProjection(Director::Projection::_2D); });
         },
         {}});
    registerSubCommand(
        "projection",
        {"3d",
         "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500.",
         [this](int, const std::string&) {
             onMainThread([]() { Director::getInstance()->setProjection(Director::Projection::_3D); });
         },
         {}});

    registerCommand(
        {"resolution",
         "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
         [this](int fd, const std::string& args) {
             int width = 0;
             int height = 0;
             int policy = 0;
             // Catches trailing text: "960 640 1" converts three items and passes, "960 640 1 x"
             // converts four and "960 640" two, so both are refused. Blanks at the end are skipped
             // and do no harm.
             char extra = 0;
             // Three integers, a positive size and a known policy; anything else
             // leaves the view alone.
             if (std::sscanf(args.c_str(), "%d %d %d %c", &width, &height, &policy, &extra) != 3 ||
                 width <= 0 || height <= 0 || policy < 0 || policy > 4) {
                 printToClient(fd, "resolution: invalid arguments.\n");
                 return;
             }
             // Only the three checked integers are captured. The view access is fetched when the
             // work runs, and without one the request has no effect.
             onMainThread([width, height, policy]() {
                 if (ConsoleViewAccess* access = ConsoleViewAccess::getInstalled()) {
                     access->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                                     policy);
                 }
             });
         },
         {}});
    // The window report hangs on a subcommand because the command's own handler reads its text as
    // a new size. It is answered on the calling thread.
    registerSubCommand("resolution", {"", "", [](int fd, const std::string&) { sendWindowReport(fd); }, {}});

    registerCommand({"scenegraph",
                     "Print the scene graph",
                     [this](int fd, const std::string&) { onMainThread([fd]() { dumpSceneGraph(fd); }); },
                     {}});
}

void Console::addTouchCommands() {
    registerCommand({"touch",
                     "simulate touch event via console, type -h or [touch help] to list supported directives",
                     nullptr,
                     {}});
    // The handler expects the arguments to begin with the subcommand word, as in "tap 10 20",
    // because readTouchArguments skips the first piece.
    registerSubCommand("touch", {"tap",
                                 "touch tap x y: simulate touch tap at (x,y).",
                                 [this](int fd, const std::string& args) { tap(fd, args); },
                                 {}});
    registerSubCommand("touch", {"swipe",
                                 "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
                                 [this](int fd, const std::string& args) { swipe(fd, args); },
                                 {}});
}

void Console::addUploadCommand() {
    // The argument text is ignored: upload reads the name and the data from the connection itself,
    // so whoever calls it must leave both unread. The calling thread is occupied until the data
    // ends.
    registerCommand({"upload",
                     "upload file. Args: [filename base64_encoded_data]",
                     [this](int fd, const std::string&) { upload(fd); },
                     {}});
}

void Console::tap(int fd, const std::string& args) {
    std::vector<float> values;
    if (!readTouchArguments(args, 2, &values)) {
        printToClient(fd, "touch: invalid arguments.\n");
        return;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = std::rand();
    // A local copy, so that the queued events keep their own id even if another touch command
    // changes the member before they run.
    const intptr_t id = _touchId;
    const TouchPoint at{values[0], values[1]};
    // Begin and end share one id and one queued function, so no other queued work comes between
    // them.
    onMainThread([id, at]() {
        if (ConsoleViewAccess* access = ConsoleViewAccess::getInstalled()) {
            access->handleTouchBegin(id, at.x, at.y);
            access->handleTouchEnd(id, at.x, at.y);
        }
    });
}

void Console::swipe(int fd, const std::string& args) {
    std::vector<float> values;
    // The order matters: the values are indexed only once all four are known to exist. The longer
    // axis decides the number of moves, so it is the one that is limited; a difference that
    // overflows to infinity is refused as well.
    if (!readTouchArguments(args, 4, &values) ||
        std::fmax(std::fabs(values[0] - values[2]), std::fabs(values[1] - values[3])) > kMaxSwipeSteps) {
        printToClient(fd, "touch: invalid arguments.\n");
        return;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = std::rand();
    const intptr_t id = _touchId;
    const TouchPoint from{values[0], values[1]};
    const TouchPoint to{values[2], values[3]};
    // The moves are worked out here, on the calling thread, and stored in the queued function,
    // which then only has to replay them. A swipe from (0,0) to (4,0) becomes a begin, three moves
    // and an end.
    onMainThread([id, from, to, moves = swipeMoves(from, to)]() {
        ConsoleViewAccess* access = ConsoleViewAccess::getInstalled();
        if (access == nullptr) {
            return;
        }
        access->handleTouchBegin(id, from.x, from.y);
        for (const TouchPoint& at : moves) {
            access->handleTouchMove(id, at.x, at.y);
        }
        access->handleTouchEnd(id, to.x, to.y);
    });
}

// Reads a file name up to a blank, then base64 text up to a line feed or the end of the data, and
// writes the decoded bytes to the writable directory. "a.txt QUJD" followed by a line feed creates
// a.txt holding "ABC".
void Console::upload(int fd) {
    std::string name;
    char byte = 0;
    // The length is tested first, so no further byte is taken from the connection once the name is
    // full.
    while (name.size() < kMaxUploadName && readByte(fd, &byte) && byte != ' ') {
        if (isForbiddenInFileName(byte)) {
            printToClient(fd, "upload: invalid file name!\n");
            return;
        }
        name.push_back(byte);
    }
    // Without '/' a name stays in the writable directory, unless it names
    // that directory or its parent.
    if (name.empty() || name == "." || name == "..") {
        printToClient(fd, "upload: invalid file name!\n");
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        printToClient(fd, "can't create file!\n");
        return;
    }
    // Asked for on the first upload that gets this far and kept for later ones.
    if (_writablePath.empty()) {
        _writablePath = files->getWritablePath();
    }
    // The name is appended directly, so the writable path has to end with a separator. Mode "wb"
    // empties an existing file of the same name.
    FILE* file = std::fopen(files->getSuitableFOpen(_writablePath + name).c_str(), "wb");
    if (file == nullptr) {
        printToClient(fd, "can't create file!\n");
        return;
    }
    for (;;) {
        // Four base64 characters stand for at most three bytes, so each group can be decoded and
        // written by itself and the file never has to fit in memory.
        unsigned char group[4];
        std::size_t filled = 0;
        // The count is checked before reading, so a full group does not swallow the first
        // character of the next one.
        while (filled < sizeof(group) && readByte(fd, &byte) && byte != '\n') {
            group[filled++] = static_cast<unsigned char>(byte);
        }
        // A line feed or the end of the data before a whole group.
        if (filled < sizeof(group)) {
            // An incomplete group is not written, so the data must be padded to a multiple of
            // four: "RA==" yields "D", a bare "RA" nothing.
            break;
        }
        unsigned char* decoded = nullptr;
        const std::size_t length = base64Decode(group, sizeof(group), &decoded);
        if (decoded != nullptr) {
            std::fwrite(decoded, 1, length, file);
            // The decoder hands over a new buffer for each group, which has to be freed here
            // before the next round.
            std::free(decoded);
        }
    }
    // Both ways out of the loop, line feed and end of data, come here; a completed upload sends
    // the client no reply.
    std::fclose(file);
}

}  // namespace lark
