// XML property lists: PlistReader::parseXml, then the write-and-read-back
// check (PlistRoundTrip.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/PlistRoundTrip.h"
#include "lark/platform/PlistReader.h"

namespace lark {
namespace fuzz {

void fuzzXmlPlist(const uint8_t* data, size_t size) {
    Value root;
    const bool parsed = PlistReader::parseXml(reinterpret_cast<const char*>(data), size, root);
    fuzzCheck(parsed || root.isNull(), "XmlPlist", "a refused list leaves the root empty");
    if (parsed) checkPlistRoundTrip(root, "XmlPlist");
}

}  // namespace fuzz
}  // namespace lark
