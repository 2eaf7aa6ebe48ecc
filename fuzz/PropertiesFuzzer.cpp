// Property files (lark::Properties): the bytes are the file, served by a
// file loader of the target's own. Input: a byte whose bit 0 asks for a
// namespace path, that path up to the first line feed, then the file. Every
// namespace of the tree is walked and every property read with each typed
// getter; searches by id and name run over the whole tree.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/InputFileLoader.h"
#include "lark/base/Properties.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kFileName = "fuzz.material";

void readProperty(Properties* space, const char* name) {
    const char* value = space->getString(name);
    if (value != nullptr) touch(value, std::char_traits<char>::length(value));
    space->getType(name);
    space->exists(name);
    space->getBool(name);
    space->getInt(name);
    space->getLong(name);
    space->getFloat(name);
    Mat4 matrix;
    space->getMat4(name, &matrix);
    Vec2 v2;
    space->getVec2(name, &v2);
    Vec3 v3;
    space->getVec3(name, &v3);
    space->getColor(name, &v3);
    Vec4 v4;
    space->getVec4(name, &v4);
    space->getColor(name, &v4);
    Quaternion rotation;
    space->getQuaternionFromAxisAngle(name, &rotation);
    space->getVariable(name);
}

void walk(Properties* space, Properties* root, int depth) {
    fuzzCheck(depth <= Properties::kMaxNamespaceDepth + 1, "Properties", "namespaces nest within the limit");
    space->rewind();
    while (const char* name = space->getNextProperty()) {
        readProperty(space, name);
        readProperty(space, nullptr);
    }
    while (Properties* child = space->getNextNamespace()) {
        root->getNamespace(child->getId());
        root->getNamespace(child->getNamespace(), true);
        walk(child, root, depth + 1);
    }
}

}  // namespace

void fuzzProperties(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool withPath = input.flag();
    const std::string path = withPath ? input.takeUntil('\n') : std::string();
    const Bytes file = input.rest();

    InputLoader loader(kFileName, file);
    InstalledLoader installed(&loader);
    std::unique_ptr<Properties> tree(
        Properties::createNonRefCounted(withPath ? std::string(kFileName) + "#" + path : kFileName));
    if (tree) walk(tree.get(), tree.get(), 0);
}

}  // namespace fuzz
}  // namespace lark
