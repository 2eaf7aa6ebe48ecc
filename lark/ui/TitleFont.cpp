/*
 * Puts a font on a label from a bare name and tells the caller which kind of font it turned out to
 * be. The caller needs to keep that kind, because it goes back in as `previous` for the next name
 * and selects which of the label's font settings applySize and nameOf work on. Nothing is stored
 * here; the settings live in the label.
 */
#include "lark/ui/TitleFont.h"

#include "lark/base/StringUtils.h"
#include "lark/platform/FileUtils.h"
#include "lark/text/Label.h"

namespace lark {
namespace ui {
namespace title_font {

bool isFontFile(const std::string& name) {
    return !name.empty() && FileUtils::getInstance()->isFileExist(name);
}

void applyTrueType(Label* label, const std::string& file, float size) {
    TTFConfig config = label->getTTFConfig();
    // Asking the atlas cache again for the font in use would only cost.
    if (label->getLabelType() == Label::LabelType::TTF && config.fontFilePath == file &&
        config.fontSize == size) {
        return;
    }
    config.fontFilePath = file;
    config.fontSize = size;
    label->setTTFConfig(config);
}

TitleFontKind applyName(Label* label, const std::string& name, float size, TitleFontKind previous) {
    if (isFontFile(name)) {
        // The match is anywhere in the path, so "Title.FNT" counts as a bitmap font through the
        // lower-cased copy. The size plays no part on this branch.
        if (StringUtils::asciiLowerCase(name).find(".fnt") != std::string::npos) {
            label->setBMFontFilePath(name, Vec2::ZERO, 0.0f);
            return TitleFontKind::BMFONT;
        }
        applyTrueType(label, name, size);
        return TitleFontKind::TTF;
    }
    label->setSystemFontName(name);
    if (previous == TitleFontKind::TTF) {
        label->requestSystemFontRefresh();
    }
    label->setSystemFontSize(size);
    return TitleFontKind::SYSTEM;
}

bool applySize(Label* label, TitleFontKind kind, float size) {
    switch (kind) {
        case TitleFontKind::SYSTEM:
            label->setSystemFontSize(size);
            return true;
        case TitleFontKind::TTF:
            // Passing back the file already in use changes only the size.
            applyTrueType(label, label->getTTFConfig().fontFilePath, size);
            return true;
        case TitleFontKind::BMFONT:
            break;
    }
    return false;
}

std::string nameOf(const Label* label, TitleFontKind kind) {
    switch (kind) {
        case TitleFontKind::SYSTEM:
            return label->getSystemFontName();
        case TitleFontKind::TTF:
            return label->getTTFConfig().fontFilePath;
        case TitleFontKind::BMFONT:
            return label->getBMFontFilePath();
    }
    // Reached only by a value outside the enumerators.
    return "";
}

}  // namespace title_font
}  // namespace ui
}  // namespace lark
