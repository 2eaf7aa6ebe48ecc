// The file side of voice messages: a message path names a transfer file
// (AMR) and its WAV twin (the extension replaced by "wav"). Relative
// message paths lie below the application's writable folder.
#pragma once

#include <cstdint>
#include <string>

namespace pelu {

namespace VoiceFiles {

// An absolute path as it is; a relative one below the writable folder.
std::string resolve(const std::string& path);
// The WAV twin: /d/m.amr gives /d/m.wav, /d.x/m gives /d.x/m.wav.
std::string getTmpFileName(const std::string& path);
// Whether a message path names its own twin (its extension is "wav"), so
// converting it would read and write one file.
bool isOwnTwin(const std::string& path);
bool isFileExits(const std::string& path);
// The size in bytes, -1 when the file does not exist (held at INT32_MAX).
int32_t getFileSize(const std::string& path);
// The folder holding the path: /a/b/c.amr gives /a/b, a/b/c.amr gives a/b,
// /c.amr gives /, c.amr gives "".
std::string getParentPath(const std::string& path);
// Whether the file exists; logs it and creates its folder (with every
// folder above) so that a write there can succeed.
bool showFileInfo(const std::string& path);
// The size / 1024 that log lines report.
long sizeInKb(const std::string& path);

}  // namespace VoiceFiles

}  // namespace pelu
