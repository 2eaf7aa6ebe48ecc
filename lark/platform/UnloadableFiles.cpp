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

// Whether the name is to be told of now: notices are on and no loader
// has told of it before (it is then remembered as told).
bool firstNotice(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    if (files != nullptr && !files->isPopupNotify()) {
        return false;
    }
    ReportedNames& reported = reportedNames();
    std::lock_guard<std::mutex> lock(reported.mutex);
    return reported.names.insert(name).second;
}

void logProblem(const char* loader, const std::string& name, bool found) {
    log("%s: cannot %s \"%s\"", loader != nullptr ? loader : "file", found ? "read" : "find", name.c_str());
}

}  // namespace

void UnloadableFiles::report(const char* loader, const std::string& name, Problem problem) {
    if (firstNotice(name)) {
        logProblem(loader, name, problem == Problem::Unreadable);
    }
}

void UnloadableFiles::failedToLoad(const char* loader, const std::string& name) {
    // A name asked for every frame is looked up on disk only the first time.
    if (!firstNotice(name)) {
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    logProblem(loader, name, files != nullptr && !files->fullPathForFilename(name).empty());
}

void UnloadableFiles::forgetReported() {
    ReportedNames& reported = reportedNames();
    std::lock_guard<std::mutex> lock(reported.mutex);
    reported.names.clear();
}

}  // namespace lark
