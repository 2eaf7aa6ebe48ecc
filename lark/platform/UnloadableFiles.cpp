#include "lark/platform/UnloadableFiles.h"

#include <mutex>
#include <unordered_set>

#include "lark/base/Log.h"
#include "lark/platform/FileUtils.h"

namespace lark {

namespace {

// The names told of so far: the log's memory, shared by every loader.
struct ReportedNames {
    std::mutex mutex;
    std::unordered_set<std::string> names;
};

ReportedNames& reportedNames() {
    static ReportedNames s_reported;
    return s_reported;
}

}  // namespace

void UnloadableFiles::report(const char* loader, const std::string& name, Problem problem) {
    FileUtils* files = FileUtils::getInstance();
    if (files != nullptr && !files->isPopupNotify()) {
        return;
    }
    ReportedNames& reported = reportedNames();
    {
        std::lock_guard<std::mutex> lock(reported.mutex);
        if (!reported.names.insert(name).second) {
            return;
        }
    }
    log("%s: cannot %s \"%s\"", loader != nullptr ? loader : "file",
        problem == Problem::NotFound ? "find" : "read", name.c_str());
}

void UnloadableFiles::failedToLoad(const char* loader, const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    const bool found = files != nullptr && !files->fullPathForFilename(name).empty();
    report(loader, name, found ? Problem::Unreadable : Problem::NotFound);
}

void UnloadableFiles::forgetReported() {
    ReportedNames& reported = reportedNames();
    std::lock_guard<std::mutex> lock(reported.mutex);
    reported.names.clear();
}

}  // namespace lark
