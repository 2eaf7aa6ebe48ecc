// Binary studio data (larkstudio::BinaryDataDocument) and a bounded walk
// that calls every node getter on every node it reaches. Input: a byte
// whose bit 0 asks the target to lay the file out itself; then either the
// whole file, or (laid out) three little-endian uint32 table offsets (the
// attribute, node and string tables), a byte whose bit 0 asks for a zlib
// body, and the body, so that the fuzzer reaches the records behind a
// compressed body. A walk ends within the node table's record count and
// the depth limit whatever the children point at; every text is readable
// to its end and every children range lies within the body.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/BinaryDataWalk.h"

namespace lark {
namespace fuzz {
namespace {

void putLittleEndian(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

Bytes laidOutFile(FuzzInput& input) {
    const uint32_t attributes = input.u32();
    const uint32_t nodes = input.u32();
    const uint32_t strings = input.u32();
    const bool compress = input.flag();
    const Bytes body = input.rest();
    Bytes stored = body;
    if (compress && !body.empty()) {
        uLongf size = compressBound(body.size());
        stored.resize(size);
        compress2(stored.data(), &size, body.data(), body.size(), 1);
        stored.resize(size);
    }
    Bytes file(larkstudio::BinaryDataDocument::kHeaderSize, 0);
    putLittleEndian(file, 64, static_cast<uint32_t>(body.size()));
    putLittleEndian(file, 68, compress ? static_cast<uint32_t>(stored.size()) : 0);
    putLittleEndian(file, 76, attributes);
    putLittleEndian(file, 80, nodes);
    putLittleEndian(file, 84, strings);
    file.insert(file.end(), stored.begin(), stored.end());
    return file;
}

void touchText(const char* text) {
    fuzzCheck(text != nullptr, "StudioDocument", "a text is never null");
    touch(text, std::strlen(text) + 1);
}

bool insideBody(const larkstudio::BinaryDataDocument& document, const void* at, size_t size) {
    const auto first = reinterpret_cast<uintptr_t>(document.getBody());
    const auto address = reinterpret_cast<uintptr_t>(at);
    return address >= first && address - first <= document.getBodySize() &&
           size <= document.getBodySize() - (address - first);
}

}  // namespace

void fuzzStudioDocument(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool layOut = input.flag();
    const Bytes file = layOut ? laidOutFile(input) : input.rest();

    larkstudio::BinaryDataDocument document;
    if (!document.load(file.data(), file.size())) {
        fuzzCheck(document.getRootNode() == nullptr && document.getNodeCount() == 0, "StudioDocument",
                  "a refused file leaves the document empty");
        return;
    }
    const larkstudio::BinaryDataNode* root = document.getRootNode();
    fuzzCheck(root != nullptr && document.holds(root), "StudioDocument", "a loaded document has a root");
    fuzzCheck(document.load(file.data(), file.size()) && document.getRootNode() == root, "StudioDocument",
              "a second load keeps the first body");

    size_t visits = 0;
    larkstudio::walkBinaryData(document, root, [&](const larkstudio::BinaryDataNode& node, int depth) {
        ++visits;
        fuzzCheck(depth <= larkstudio::kMaxBinaryDataDepth, "StudioDocument",
                  "the walk stays within the depth limit");
        const int type = node.getType(&document);
        fuzzCheck(type >= 0 && type <= 6, "StudioDocument", "a type is one of the seven");
        touchText(node.getName(&document));
        touchText(node.getValue(&document));
        const int count = node.getChildCount();
        fuzzCheck(count >= 0 && count <= 255, "StudioDocument", "a child count is a byte");
        fuzzCheck(!node.isBareValue() || count == 0, "StudioDocument", "a bare value has no children");
        if (const larkstudio::BinaryDataNode* children = node.getChildren(&document)) {
            fuzzCheck(insideBody(document, children, size_t(count) * larkstudio::BinaryDataNode::kSize),
                      "StudioDocument", "children lie within the body");
        }
    });
    fuzzCheck(visits <= document.getNodeCount(), "StudioDocument",
              "a walk visits at most the node table's records");
}

}  // namespace fuzz
}  // namespace lark
