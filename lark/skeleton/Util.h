// The hook through which the skeletal runtime reads whole files (skeleton
// files; atlases later): resolved and read through the engine's file
// utilities.
#pragma once

namespace skel {

// The whole contents of the file as a block the caller releases with
// skMemory_free, its size in *length; null (length untouched) when the file
// cannot be read, is empty, or is larger than an int can count (2 GiB and
// up: readers index the contents with ints). The block carries no
// terminating zero: callers pass the length along.
char* skUtil_readFile(const char* path, int* length);

}  // namespace skel
