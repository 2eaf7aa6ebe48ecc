/*
 * Hands a UI file's older-format actions, from JSON or binary, straight to the ActionManagerEx
 * singleton and keeps no state of its own.
 */
#include "lark/studio/readers/ActionStoreLoader.h"

#include "lark/studio/ActionManagerEx.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

ActionStoreLoader* ActionStoreLoader::shared() {
    // Built on the first call; later calls return the same address, so the pointer can be kept.
    static ActionStoreLoader loader;
    return &loader;
}

void ActionStoreLoader::loadJsonActions(const std::string& fileName, const rapidjson::Value& animation,
                                        lark::ui::Widget* root, int editorVersion) {
    ActionManagerEx::getInstance()->initWithDictionaryEx(fileName, animation, root, editorVersion);
}

void ActionStoreLoader::loadBinaryActions(const std::string& fileName, lark::ui::Widget* root,
                                          const BinaryDataDocument* document, const BinaryDataNode* animation,
                                          UiReadBudget& budget) {
    // Passed by reference, so the action store draws on the caller's own budget.
    ActionManagerEx::getInstance()->initWithBinary(fileName, root, document, animation, budget);
}

}  // namespace larkstudio
