// The reader types and their creators, in the order the registry and the
// UI-file reader register them. A creator gives the reader's process-wide
// instance.
#pragma once

#include <vector>

#include "lark/base/ObjectFactory.h"

namespace larkstudio {

struct ReaderCreator {
    const char* name;
    lark::ObjectFactory::Instance create;
};

// The registry's list: node readers, then widget readers.
const std::vector<ReaderCreator>& registryReaderCreators();
// The UI-file reader's list of widget readers.
const std::vector<ReaderCreator>& uiFileReaderCreators();

}  // namespace larkstudio
