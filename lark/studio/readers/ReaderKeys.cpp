/*
 * Text names become ReaderKey values here through one table shared by the process. The
 * NUL-terminated form goes through ReaderKeyMemo, which may answer from this thread's current memo
 * and otherwise asks the table; the form with a length goes to the table directly. Both stop a
 * null key first and answer Unknown for a text that is not in the table.
 */
#include "lark/studio/readers/ReaderKeys.h"

#include "lark/studio/readers/ReaderKeyMemo.h"
#include "lark/studio/readers/ReaderKeyTable.h"

namespace larkstudio {

namespace {

// Built on the first lookup that needs it; C++ makes that initialisation happen once even when
// several threads arrive together. The table keeps pointers to the texts, which is sound because
// they are string literals. Each enumerator between Unknown and Count has one entry, a hundred in
// all. A new enumerator needs an entry here too, or no lookup will ever return it. The entries
// follow the enum's order for reading only, since a lookup finds them by hash.
const ReaderKeyTable& readerKeyTable() {
    static const ReaderKeyTable keys = {
        {"ignoreSize", ReaderKey::IgnoreSize},
        {"sizeType", ReaderKey::SizeType},
        {"positionType", ReaderKey::PositionType},
        {"sizePercentX", ReaderKey::SizePercentX},
        {"sizePercentY", ReaderKey::SizePercentY},
        {"positionPercentX", ReaderKey::PositionPercentX},
        {"positionPercentY", ReaderKey::PositionPercentY},
        {"width", ReaderKey::Width},
        {"height", ReaderKey::Height},
        {"tag", ReaderKey::Tag},
        {"actiontag", ReaderKey::ActionTag},
        {"touchAble", ReaderKey::TouchAble},
        {"name", ReaderKey::Name},
        {"x", ReaderKey::X},
        {"y", ReaderKey::Y},
        {"scaleX", ReaderKey::ScaleX},
        {"scaleY", ReaderKey::ScaleY},
        {"rotation", ReaderKey::Rotation},
        {"visible", ReaderKey::Visible},
        {"ZOrder", ReaderKey::ZOrder},
        {"layoutParameter", ReaderKey::LayoutParameter},
        {"opacity", ReaderKey::Opacity},
        {"colorR", ReaderKey::ColorR},
        {"colorG", ReaderKey::ColorG},
        {"colorB", ReaderKey::ColorB},
        {"flipX", ReaderKey::FlipX},
        {"flipY", ReaderKey::FlipY},
        {"anchorPointX", ReaderKey::AnchorPointX},
        {"anchorPointY", ReaderKey::AnchorPointY},
        {"adaptScreen", ReaderKey::AdaptScreen},
        {"clipAble", ReaderKey::ClipAble},
        {"backGroundScale9Enable", ReaderKey::BackGroundScale9Enable},
        {"bgColorR", ReaderKey::BgColorR},
        {"bgColorG", ReaderKey::BgColorG},
        {"bgColorB", ReaderKey::BgColorB},
        {"bgStartColorR", ReaderKey::BgStartColorR},
        {"bgStartColorG", ReaderKey::BgStartColorG},
        {"bgStartColorB", ReaderKey::BgStartColorB},
        {"bgEndColorR", ReaderKey::BgEndColorR},
        {"bgEndColorG", ReaderKey::BgEndColorG},
        {"bgEndColorB", ReaderKey::BgEndColorB},
        {"vectorX", ReaderKey::VectorX},
        {"vectorY", ReaderKey::VectorY},
        {"bgColorOpacity", ReaderKey::BgColorOpacity},
        {"colorType", ReaderKey::ColorType},
        {"backGroundImageData", ReaderKey::BackGroundImageData},
        {"capInsetsX", ReaderKey::CapInsetsX},
        {"capInsetsY", ReaderKey::CapInsetsY},
        {"capInsetsWidth", ReaderKey::CapInsetsWidth},
        {"capInsetsHeight", ReaderKey::CapInsetsHeight},
        {"layoutType", ReaderKey::LayoutType},
        {"innerWidth", ReaderKey::InnerWidth},
        {"innerHeight", ReaderKey::InnerHeight},
        {"direction", ReaderKey::Direction},
        {"bounceEnable", ReaderKey::BounceEnable},
        {"gravity", ReaderKey::Gravity},
        {"itemMargin", ReaderKey::ItemMargin},
        {"scale9Enable", ReaderKey::Scale9Enable},
        {"scale9Width", ReaderKey::Scale9Width},
        {"scale9Height", ReaderKey::Scale9Height},
        {"fileNameData", ReaderKey::FileNameData},
        {"placeHolder", ReaderKey::PlaceHolder},
        {"text", ReaderKey::Text},
        {"fontSize", ReaderKey::FontSize},
        {"fontName", ReaderKey::FontName},
        {"touchSizeWidth", ReaderKey::TouchSizeWidth},
        {"touchSizeHeight", ReaderKey::TouchSizeHeight},
        {"maxLengthEnable", ReaderKey::MaxLengthEnable},
        {"maxLength", ReaderKey::MaxLength},
        {"passwordEnable", ReaderKey::PasswordEnable},
        {"passwordStyleText", ReaderKey::PasswordStyleText},
        {"normalData", ReaderKey::NormalData},
        {"pressedData", ReaderKey::PressedData},
        {"disabledData", ReaderKey::DisabledData},
        {"textColorR", ReaderKey::TextColorR},
        {"textColorG", ReaderKey::TextColorG},
        {"textColorB", ReaderKey::TextColorB},
        {"backGroundBoxData", ReaderKey::BackGroundBoxData},
        {"backGroundBoxSelectedData", ReaderKey::BackGroundBoxSelectedData},
        {"frontCrossData", ReaderKey::FrontCrossData},
        {"backGroundBoxDisabledData", ReaderKey::BackGroundBoxDisabledData},
        {"frontCrossDisabledData", ReaderKey::FrontCrossDisabledData},
        {"percent", ReaderKey::Percent},
        {"length", ReaderKey::Length},
        {"barFileNameData", ReaderKey::BarFileNameData},
        {"ballNormalData", ReaderKey::BallNormalData},
        {"ballPressedData", ReaderKey::BallPressedData},
        {"ballDisabledData", ReaderKey::BallDisabledData},
        {"progressBarData", ReaderKey::ProgressBarData},
        {"textureData", ReaderKey::TextureData},
        {"touchScaleEnable", ReaderKey::TouchScaleEnable},
        {"areaWidth", ReaderKey::AreaWidth},
        {"areaHeight", ReaderKey::AreaHeight},
        {"hAlignment", ReaderKey::HAlignment},
        {"vAlignment", ReaderKey::VAlignment},
        {"stringValue", ReaderKey::StringValue},
        {"charMapFileData", ReaderKey::CharMapFileData},
        {"itemWidth", ReaderKey::ItemWidth},
        {"itemHeight", ReaderKey::ItemHeight},
        {"startCharMap", ReaderKey::StartCharMap},
    };
    return keys;
}

}  // namespace

ReaderKey readerKeyOf(const char* key) {
    // Null has to stop here: it lies in no memo's range, so it would reach the table, whose
    // strnlen must not be given a null pointer.
    if (key == nullptr) {
        return ReaderKey::Unknown;
    }
    // The table's function is passed, not its result, so a name the memo already knows costs
    // neither the call nor the check of the static.
    return ReaderKeyMemo::find(key, &readerKeyTable);
}

// Leaves the memo out because its entries are kept by where a text starts, without a length:
// "width" and its first byte alone start at one place but have different keys. The given length is
// taken as it is, with no search for a NUL, so "x" followed by a NUL byte, with length 2, is
// Unknown and not X.
ReaderKey readerKeyOf(const char* key, size_t length) {
    if (key == nullptr) {
        return ReaderKey::Unknown;
    }
    return readerKeyTable().find(key, length);
}

}  // namespace larkstudio
