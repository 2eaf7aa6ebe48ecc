#include "lark/platform/UnloadableFiles.h"

#include "lark/base/Log.h"
#include "lark/platform/FileUtils.h"

namespace lark {

namespace {

// The file utilities remember which names were told of, for every loader.
bool firstNotice(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    return files == nullptr || files->takeFirstNotice(name);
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
    if (FileUtils* files = FileUtils::getInstance()) {
        files->forgetNotices();
    }
}

}  // namespace lark
