/*
 * Registers the reader creators with the object factory when the single registry is first
 * requested, and collects the sprite-sheet offsets that XML encoding reports through a static
 * call.
 */
#include "lark/studio/readers/NodeReaderRegistry.h"

#include <new>

#include "lark/base/ObjectFactory.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/ReaderCreators.h"

namespace larkstudio {

namespace {

NodeReaderRegistry* registryInstance = nullptr;

}  // namespace

NodeReaderRegistry* NodeReaderRegistry::getInstance() {
    if (registryInstance == nullptr) {
        registryInstance = new (std::nothrow) NodeReaderRegistry();
    }
    return registryInstance;
}

NodeReaderRegistry::NodeReaderRegistry() {
    for (const ReaderCreator& reader : registryReaderCreators()) {
        // A temporary record: the factory keeps its own copy, and keeps the
        // first registration of a name.
        lark::ObjectFactory::getInstance()->registerType(
            lark::ObjectFactory::TInfo(reader.name, reader.create));
    }
}

const std::vector<std::string>& NodeReaderRegistry::readerTypeNames() {
    // Built on the first call from the same creator list the constructor walks, so names and
    // registrations share one order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const ReaderCreator& reader : registryReaderCreators()) list.emplace_back(reader.name);
        return list;
    }();
    return names;
}

void NodeReaderRegistry::noteSpriteSheet(FlatOptionsBuilder* builder, const std::string& plist) {
    NodeReaderRegistry* registry = getInstance();
    if (registry == nullptr || builder == nullptr) {
        return;
    }
    // An offset has meaning only inside the builder that made it. Nothing is merged: a plist noted
    // twice is written and listed twice.
    registry->_spriteSheetOffsets.push_back(builder->CreateString(plist).o);
}

}  // namespace larkstudio
