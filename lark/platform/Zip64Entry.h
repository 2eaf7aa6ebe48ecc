// Recognises zip64 entries, which the system's minizip cannot read.
//
// minizip 1.1 takes a size or offset from the zip64 extra field only where
// `unsigned long` is 32 bits wide: on a 64-bit host such an entry keeps the
// 0xFFFFFFFF of its 32-bit field, and its data is read from the wrong place
// or past its end. Such entries are refused by name rather than taken for
// 4 GiB ones. An archive whose central directory holds plain sizes reads
// well even when its local headers carry zip64 fields.
#pragma once

namespace lark {

// True when the current entry of an archive opened with minizip's unzOpen64
// has a size or its offset only in a zip64 extra field (or its header
// cannot be read).
bool zipEntryIsZip64(void* archive);

// The words a refusal line gives the reason with.
constexpr const char* kZip64NotRead = "it is a zip64 entry, and zip64 is not read";

}  // namespace lark
