/*
 * Keeps the console's table of named commands, the forwarded log lines and the client descriptors,
 * and supplies the text helpers that handlers answer with. The constructor fills the table, after
 * which a command is found by name and its handler called with a descriptor and the argument text.
 * Work for the main thread goes through onMainThread, which ties a reference to the console to the
 * queued function. A mutex guards the log lines; the table and the client list have no lock of
 * their own.
 */
#include "lark/scene/Console.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "lark/base/LogForwarder.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"

namespace lark {

namespace {

constexpr std::size_t kSendPiece = 512;
constexpr std::size_t kPrintBufferSize = 16386;

}  // namespace

const char* const Console::kPrompt = "> ";

Console::Console() {
    FD_ZERO(&_readSet);
    buildCommandTable();
}

Console::~Console() {
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) {
            _thread.join();
        }
    }
    // The installed forwarder holds a plain pointer to this console, so the log has to let go of
    // it before the object ends.
    if (_forwardDebugMessages) {
        setLogForwarder(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Debug messages

void Console::queueDebugMessage(const std::string& message) {
    if (!_forwardDebugMessages) {
        return;
    }
    std::lock_guard<std::mutex> guard(_debugMessagesLock);
    _debugMessages.push_back(message);
}

void Console::setForwardDebugMessages(bool forward) {
    if (forward == _forwardDebugMessages) {
        return;
    }
    // Set before the forwarder is installed, because queueDebugMessage drops each line that
    // arrives while the flag is off.
    _forwardDebugMessages = forward;
    // The log holds the forwarder only while it is wanted, so a console
    // that never forwards leaves the log to whoever else listens.
    if (forward) {
        setLogForwarder([this](const std::string& line) { queueDebugMessage(line); });
    } else {
        setLogForwarder(nullptr);
    }
}

std::vector<std::string> Console::getDebugMessages() const {
    std::lock_guard<std::mutex> guard(_debugMessagesLock);
    return _debugMessages;
}

// ---------------------------------------------------------------------------
// The table

void Console::registerCommand(const ConsoleCommand& command) {
    // Replaces the whole entry, subcommands included, so a command has to be registered before its
    // subcommands.
    _commands[command.name] = command;
}

void Console::registerSubCommand(const std::string& commandName, const ConsoleCommand& subCommand) {
    const auto found = _commands.find(commandName);
    if (found != _commands.end()) {
        found->second.subCommands[subCommand.name] = subCommand;
    }
}

const Console::ConsoleCommand* Console::getCommand(const std::string& name) const {
    const auto found = _commands.find(name);
    // Points into the map: adding other commands leaves it valid, registering the same name again
    // changes what it points to.
    return found != _commands.end() ? &found->second : nullptr;
}

void Console::addClient(int fd) {
    // FD_SET is undefined outside 0 to FD_SETSIZE - 1; such a descriptor is neither listed nor
    // closed here.
    if (fd < 0 || fd >= FD_SETSIZE) {
        return;
    }
    _clients.push_back(fd);
    FD_SET(fd, &_readSet);
}

void Console::closeClient(int fd) {
    if (fd >= 0 && fd < FD_SETSIZE) {
        FD_CLR(fd, &_readSet);
    }
    _clients.erase(std::remove(_clients.begin(), _clients.end(), fd), _clients.end());
    ::close(fd);
}

void Console::onMainThread(std::function<void()> work) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (scheduler == nullptr) {
        return;
    }
    // The reference goes with the queued function, run or discarded (a
    // scheduler that is destroyed first drops its queue).
    retain();
    // A std::function may be copied; the copies share this holder, so the one retain is matched by
    // one release when the last copy goes.
    std::shared_ptr<Console> holder(this, [](Console* console) { console->release(); });
    scheduler->performFunctionInMainThread([holder, work = std::move(work)]() { work(); });
}

void Console::sendHelp(int fd) const {
    sendToClient(fd, "\nAvailable commands:\n", std::strlen("\nAvailable commands:\n"));
    for (const auto& entry : _commands) {
        const ConsoleCommand& command = entry.second;
        if (command.help.empty()) {
            continue;
        }
        printToClient(fd, "\t%s", command.name.c_str());
        // Lines the help texts up at eight-column tab stops: "fps" gets 3 tabs, "projection" (10
        // characters) gets 2. The signed type lets names of 32 characters or more go negative and
        // get none.
        const long tabs = 3 - static_cast<long>(command.name.size() / 8);
        for (long i = 0; i < tabs; ++i) {
            printToClient(fd, "\t");
        }
        printToClient(fd, "%s\n", command.help.c_str());
    }
}

// ---------------------------------------------------------------------------
// Text utilities

ssize_t Console::sendToClient(int fd, const char* bytes, std::size_t length) {
    const std::size_t promptLength = std::strlen(kPrompt);
    if (bytes == nullptr) {
        return 0;
    }
    if (length == promptLength && std::memcmp(bytes, kPrompt, promptLength) == 0) {
        std::fputs("bad parameter error: a buffer is the prompt string.\n", stderr);
        return 0;
    }
    ssize_t total = 0;
    // 1300 bytes go out as 512, 512 and 276.
    for (std::size_t offset = 0; offset < length; offset += kSendPiece) {
        const std::size_t piece = std::min(kSendPiece, length - offset);
        // A client that went away must not end the process with SIGPIPE.
        total += ::send(fd, bytes + offset, piece, MSG_NOSIGNAL);
    }
    return total;
}

ssize_t Console::printToClient(int fd, const char* format, ...) {
    char buffer[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0) {
        return 0;
    }
    // vsnprintf returns the length the full text would have had: for 20000 bytes the buffer holds
    // only 16385 and the terminator.
    const std::size_t length = std::min(static_cast<std::size_t>(written), sizeof(buffer) - 1);
    return sendToClient(fd, buffer, length);
}

ssize_t Console::sendPromptToClient(int fd) {
    // Calls send directly, since sendToClient refuses this very string.
    return ::send(fd, kPrompt, std::strlen(kPrompt), MSG_NOSIGNAL);
}

std::vector<std::string> Console::splitArguments(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // With a blank as separator, "a  b" gives "a", "" and "b", while "a b " gives only "a" and
    // "b".
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool Console::isFloatText(const std::string& text) {
    // strtof would skip leading blanks by itself, so they are ruled out first; trailing text such
    // as the x in "1.5x" leaves end short of the text's end.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) {
        return false;
    }
    char* end = nullptr;
    std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace lark
