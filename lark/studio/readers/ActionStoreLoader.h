// The UI-file reader's action loader by default: a file's older-format
// actions go into the editor action store under the file's name.
#pragma once

#include "lark/studio/readers/GUIReader.h"

namespace larkstudio {

class ActionStoreLoader : public UiFileActionLoader {
public:
    // The one loader the reader installs; never destroyed.
    static ActionStoreLoader* shared();

    void loadJsonActions(const std::string& fileName, const rapidjson::Value& animation,
                         lark::ui::Widget* root, int editorVersion) override;
    void loadBinaryActions(const std::string& fileName, lark::ui::Widget* root,
                           const BinaryDataDocument* document, const BinaryDataNode* animation,
                           UiReadBudget& budget) override;
};

}  // namespace larkstudio
