// XML armature files (DataReaderHelper::readXmlDocument),
// read on the caller's thread or as a request whose records the main
// thread commits (ArmatureExercise.h). Input: a byte whose bit 0 asks for
// the request's path, then the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/ArmatureExercise.h"
#include "lark/studio/armature/ArmatureReadContext.h"

namespace lark {
namespace fuzz {

void fuzzArmatureXml(const uint8_t* data, size_t size) {
    exerciseArmatureReader(larkstudio::kArmatureFormatXml, data, size, "ArmatureXml");
}

}  // namespace fuzz
}  // namespace lark
