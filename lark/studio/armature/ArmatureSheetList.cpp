/*
 * Turns each sheet name an armature file lists into a plist path and an image path and passes both
 * to the armature manager, or queues the base name when the read serves a request. Repeats are
 * dropped first, through a set kept on the read context, so neither route gets the same sheet
 * twice in one read.
 */
#include "lark/studio/armature/ArmatureSheetList.h"

#include "lark/base/Value.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/NormalPath.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureReadContext.h"

namespace larkstudio {
namespace armature_sheet {

std::string baseName(const std::string& entry) {
    const size_t dot = entry.rfind('.');
    const size_t slash = entry.rfind('/');
    // A dot before the last slash belongs to a directory: "v1.2/hero" stays whole, while
    // "v1.2/hero.png" gives "v1.2/hero".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return entry;
    }
    return entry.substr(0, dot);
}

void addListedSheet(ArmatureReadContext* context, const std::string& entry, bool onlyExistingSheets) {
    const std::string base = baseName(entry);
    // Once per read, however many times (and ways) the file names it.
    if (!context->listedSheets.insert(lark::lexicallyNormalPath(context->baseFilePath + base)).second) {
        return;
    }
    if (context->request != nullptr) {
        // Queued without baseFilePath; onlyExistingSheets has no effect on this route.
        context->configFileQueue.push_back(base);
        return;
    }
    const std::string plist = context->baseFilePath + base + ".plist";
    const std::string image = context->baseFilePath + base + ".png";
    if (onlyExistingSheets) {
        lark::FileUtils* files = lark::FileUtils::getInstance();
        if (!files->isFileExist(plist) || !files->isFileExist(image)) {
            return;
        }
        const lark::ValueMap sheet = files->getValueMapFromFile(plist);
        if (sheet.find("particleLifespan") != sheet.end()) {
            return;
        }
    }
    if (ArmatureDataManager* manager = ArmatureDataManager::getInstance()) {
        manager->addSpriteFrameFromFile(plist, image, context->filename);
    }
}

}  // namespace armature_sheet
}  // namespace larkstudio
