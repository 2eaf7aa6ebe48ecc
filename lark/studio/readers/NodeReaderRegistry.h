// The reader registry: one process-wide object whose construction
// registers every reader type with the object factory (the readers also
// register themselves at start-up; the first registration of a name stays),
// and which keeps the list of sprite-sheet names the XML readers encode.
// It owns no readers.
//
// Obtaining a reader: lark::ObjectFactory::createObject with the reader's
// type name ("LayoutReader", ...) gives its process-wide instance, neither
// retained nor autoreleased; the caller never releases it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace larkstudio {

class FlatOptionsBuilder;

class NodeReaderRegistry {
public:
    // Null when the allocation fails (tried again on the next call).
    static NodeReaderRegistry* getInstance();

    // The builder offsets of the sprite-sheet names of type-1 resources
    // encoded so far. Nothing reads them back but tests.
    const std::vector<uint32_t>& getSpriteSheetOffsets() const { return _spriteSheetOffsets; }
    // Writes the plist name into the builder and appends its offset.
    static void noteSpriteSheet(FlatOptionsBuilder* builder, const std::string& plist);

    // The reader type names construction registers, in order.
    static const std::vector<std::string>& readerTypeNames();

    NodeReaderRegistry(const NodeReaderRegistry&) = delete;
    NodeReaderRegistry& operator=(const NodeReaderRegistry&) = delete;

private:
    NodeReaderRegistry();

    std::vector<uint32_t> _spriteSheetOffsets;
};

}  // namespace larkstudio
