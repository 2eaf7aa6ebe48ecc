// The remote debugging console: a table of text commands, each with a help
// text and a handler that answers on a client connection.
//
// The director makes one console at start-up. Nothing in the engine opens
// a listening socket or reads command lines: the table is complete so that
// a listener can drive it (look a command up, call its handler with the
// client's descriptor and the argument text). Handlers that touch scenes,
// the renderer, the GL view or caches queue their work to the main thread
// with copies of what they need and a reference to the console; the
// others act on the calling thread.
//
// Logged lines reach the console only while debug-message forwarding is
// on (the "debugmsg on" command); it starts off.
#pragma once

#include <sys/select.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Ref.h"

namespace lark {

class Console : public Ref {
public:
    using Callback = std::function<void(int fd, const std::string& args)>;

    struct ConsoleCommand {
        std::string name;
        std::string help;
        // May be empty.
        Callback callback;
        std::map<std::string, ConsoleCommand> subCommands;
    };

    // What every prompt looks like; sendToClient refuses to send it alone.
    static const char* const kPrompt;

    // Builds the command table; starts nothing.
    Console();
    ~Console() override;

    // A copy of the text is kept while forwarding is on; any thread.
    void queueDebugMessage(const std::string& message);
    bool isForwardingDebugMessages() const { return _forwardDebugMessages; }
    // Forwarding on takes every logged line; off lets go of the log.
    void setForwardDebugMessages(bool forward);
    std::vector<std::string> getDebugMessages() const;

    // Replaces a command of the same name.
    void registerCommand(const ConsoleCommand& command);
    // Nothing when no command has that name.
    void registerSubCommand(const std::string& commandName, const ConsoleCommand& subCommand);
    // Null when there is none.
    const ConsoleCommand* getCommand(const std::string& name) const;
    const std::map<std::string, ConsoleCommand>& getCommands() const { return _commands; }

    // Client descriptors a listener hands over; "exit" removes and closes
    // them.
    void addClient(int fd);
    const std::vector<int>& getClients() const { return _clients; }
    // No socket is opened in this engine: false.
    bool isListening() const { return _listenFd >= 0; }

    // Text utilities for handlers. Sends in pieces of at most 512 bytes;
    // the sum of what each send reports. The prompt alone is refused.
    static ssize_t sendToClient(int fd, const char* bytes, std::size_t length);
    // Output longer than 16385 bytes is cut.
    static ssize_t printToClient(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static ssize_t sendPromptToClient(int fd);
    // Empty pieces between separators stay; a separator at the end adds
    // none.
    static std::vector<std::string> splitArguments(const std::string& text, char separator);
    // The whole text is one float, with no leading blanks.
    static bool isFloatText(const std::string& text);

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

private:
    void buildCommandTable();
    void addDirectorCommands();
    void addFileUtilsCommands();
    void addViewCommands();
    void addTouchCommands();
    void addUploadCommand();

    void sendHelp(int fd) const;
    void closeClient(int fd);
    // Queues work for the main thread, holding the console meanwhile.
    void onMainThread(std::function<void()> work);
    void tap(int fd, const std::string& args);
    void swipe(int fd, const std::string& args);
    void upload(int fd);

    int _listenFd = -1;
    std::vector<int> _clients;
    std::thread _thread;
    fd_set _readSet;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    std::map<std::string, ConsoleCommand> _commands;
    std::atomic<bool> _forwardDebugMessages{false};
    mutable std::mutex _debugMessagesLock;
    std::vector<std::string> _debugMessages;
    intptr_t _touchId = 0;
    std::string _writablePath;
};

}  // namespace lark
