// UnloadableFiles: the one line a loader logs when it gives up on a file.
//
// A loader that returns null because the file it was asked for is missing,
// or is there but cannot be read as what the loader makes, names the file
// it looked for here: "<loader>: cannot find \"<name>\"" or
// "<loader>: cannot read \"<name>\"". A game asks for the same name again
// and again (a sprite made every frame), so each name is told of once per
// process, whichever loader asks. Probes for optional files switch the
// file utilities' notify flag off (FileUtils::setPopupNotify), and nothing
// is logged meanwhile. The file utilities keep the names told of, up to a
// bound (FileUtils::kMaxNoticedNames): past it, one line says that further
// names are not listed, and none is. The name is printed with its control
// characters escaped (printableName): a name a script chose cannot start a
// log line of its own or drive the terminal. Any thread.
#pragma once

#include <string>

namespace lark {

class UnloadableFiles {
public:
    enum class Problem { NotFound, Unreadable };

    static void report(const char* loader, const std::string& name, Problem problem);
    static void notFound(const char* loader, const std::string& name) {
        report(loader, name, Problem::NotFound);
    }
    static void unreadable(const char* loader, const std::string& name) {
        report(loader, name, Problem::Unreadable);
    }

    // Either of the two, as the file utilities find the name now: for
    // loaders that learn only that reading gave nothing.
    static void failedToLoad(const char* loader, const std::string& name);

    // Tests start from a process that has told of nothing.
    static void forgetReported();
};

}  // namespace lark
