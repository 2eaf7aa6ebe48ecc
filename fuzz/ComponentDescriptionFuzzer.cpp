// Editor component descriptions (larkstudio::readComponentDescription, the
// positional children and decimal texts the components read): a byte whose
// bit 0 chooses binary studio data over JSON, then the description's file.
// The description is read with its file data at each child position the
// components use; whatever the bytes, a description read has a class name
// and only children that exist are read.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/SceneComponentData.h"

namespace lark {
namespace fuzz {
namespace {

void readDescription(const larkstudio::SceneComponentData& data) {
    for (int fileDataChild : {3, 4}) {
        larkstudio::ComponentDescription description;
        if (!larkstudio::readComponentDescription(&data, fileDataChild, "Fuzz", &description)) continue;
        fuzzCheck(description.binary == (data.json == nullptr), "ComponentDescription",
                  "the form is the one given");
        touch(description.className.data(), description.className.size());
        if (description.path) touch(description.path->data(), description.path->size());
        if (description.plistFile) touch(description.plistFile->data(), description.plistFile->size());
    }
    for (int index = -1; index <= 6; ++index) {
        const larkstudio::BinaryDataNode* child = larkstudio::componentChild(data, index);
        fuzzCheck(child == nullptr || (index >= 0 && index < data.node->getChildCount()),
                  "ComponentDescription", "only a child that exists is read");
        if (child != nullptr) larkstudio::decimalValue(child->getValue(data.document));
    }
    if (data.json != nullptr) larkstudio::JsonValueHelper::getInstance()->getInt(*data.json, "loop", 0);
}

}  // namespace

void fuzzComponentDescription(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool binary = input.flag();
    const Bytes file = input.rest();
    larkstudio::SceneComponentData description;
    if (binary) {
        larkstudio::BinaryDataDocument document;
        if (!document.load(file.data(), file.size())) return;
        description.node = document.getRootNode();
        description.document = &document;
        readDescription(description);
    } else {
        rapidjson::Document json;
        if (!larkstudio::parseJsonDocument(json, reinterpret_cast<const char*>(file.data()), file.size(),
                                           "fuzz")) {
            return;
        }
        description.json = &json;
        readDescription(description);
    }
}

}  // namespace fuzz
}  // namespace lark
