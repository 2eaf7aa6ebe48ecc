// A copy of a game using the local store, in a process of its own, for the
// tests of two copies sharing one store.
//
//   lark_store_writer <path> <prefix> <count>
//
// Opens the store at <path>, then stores <count> items "<prefix><i>" (as a
// game storing an item every frame), reading each back at once. Prints
// "STORED <n> MISMATCHED <m>" at the end; the store's failure lines go to
// standard output as in the engine. Exit 0 when every item read back as
// stored, 1 otherwise, 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lark/network/storage/LocalStorage.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <path> <prefix> <count>\n", argv[0]);
        return 2;
    }
    const std::string prefix = argv[2];
    const long count = std::strtol(argv[3], nullptr, 10);
    localStorageInit(argv[1]);
    long stored = 0, mismatched = 0;
    for (long i = 0; i < count; ++i) {
        const std::string key = prefix + std::to_string(i);
        const std::string value = "frame " + std::to_string(i) + " of " + prefix;
        localStorageSetItem(key, value);
        std::string found;
        if (localStorageGetItem(key, &found) && found == value) {
            ++stored;
        } else {
            ++mismatched;
        }
        // The last item of each copy, under one key both write.
        localStorageSetItem("last", value);
    }
    localStorageFree();
    std::printf("STORED %ld MISMATCHED %ld\n", stored, mismatched);
    return mismatched == 0 ? 0 : 1;
}
