// An attachment loader for tests and fuzzing: it makes every kind of
// attachment without an atlas (regions and meshes get the metrics of a
// 100 x 50 image filling the page) and keeps a journal of what the readers
// asked: "create <type> <name> <path>", "configure <name>", "dispose <name>".
// Names can be set to be left out quietly, or refused with an error, as an
// atlas that lacks their region would.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "lark/skeleton/AttachmentLoader.h"

namespace lark {
namespace test {

class RecordingAttachmentLoader {
public:
    RecordingAttachmentLoader();
    ~RecordingAttachmentLoader();
    RecordingAttachmentLoader(const RecordingAttachmentLoader&) = delete;
    RecordingAttachmentLoader& operator=(const RecordingAttachmentLoader&) = delete;

    skel::skAttachmentLoader* get() { return _loader; }

    // create returns null without an error for these names...
    void leaveOut(const std::string& name) { _leftOut.insert(name); }
    // ...and null with "Region not found: " and the path for these.
    void refuse(const std::string& name) { _refused.insert(name); }

    const std::vector<std::string>& journal() const { return _journal; }
    // Entries starting with the prefix ("configure ", "dispose ").
    int count(const std::string& prefix) const;
    void clearJournal() { _journal.clear(); }

    // Called by the loader's operations.
    skel::skAttachment* create(skel::skAttachmentType type, const char* name, const char* path);
    void note(const std::string& line) { _journal.push_back(line); }

private:
    skel::skAttachmentLoader* _loader;
    std::set<std::string> _leftOut;
    std::set<std::string> _refused;
    std::vector<std::string> _journal;
};

}  // namespace test
}  // namespace lark
