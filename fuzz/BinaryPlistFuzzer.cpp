// Binary property lists ("bplist00"): BinaryPlistReader::parse and the
// reader that tells the two formats apart, then the write-and-read-back
// check (PlistRoundTrip.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/PlistRoundTrip.h"
#include "lark/platform/BinaryPlistReader.h"
#include "lark/platform/PlistReader.h"

namespace lark {
namespace fuzz {

void fuzzBinaryPlist(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    Value root;
    const bool parsed = BinaryPlistReader::parse(bytes, size, root);
    fuzzCheck(parsed || root.isNull(), "BinaryPlist", "a refused list leaves the root empty");
    if (parsed) checkPlistRoundTrip(root, "BinaryPlist");

    Value either;
    const bool read = PlistReader::parse(bytes, size, either);
    if (BinaryPlistReader::isBinaryPlist(bytes, size)) {
        fuzzCheck(read == parsed, "BinaryPlist",
                  "the general reader reads binary lists as the binary one does");
    }
}

}  // namespace fuzz
}  // namespace lark
