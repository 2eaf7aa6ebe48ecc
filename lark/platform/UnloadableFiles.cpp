#include "lark/platform/UnloadableFiles.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"

namespace lark {

namespace {

// The file utilities remember which names were told of, for every loader.
// True when this name is to be told of now; the first name past the list's
// bound is not, but says once that no further names are.
bool firstNotice(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return true;
    }
    switch (files->takeFirstNotice(name)) {
        case FileUtils::Notice::Tell:
            return true;
        case FileUtils::Notice::ListFull:
            log("UnloadableFiles: the list of names told of is full (%zu names or %zu bytes); further files "
                "that cannot be loaded are not named",
                FileUtils::kMaxNoticedNames, FileUtils::kMaxNoticedNameBytes);
            return false;
        case FileUtils::Notice::Quiet:
            break;
    }
    return false;
}

void logProblem(const char* loader, const std::string& name, bool found) {
    log("%s: cannot %s \"%s\"", loader != nullptr ? loader : "file", found ? "read" : "find",
        printableName(name).c_str());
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
