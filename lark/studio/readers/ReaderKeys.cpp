#include "lark/studio/readers/ReaderKeys.h"

#include "lark/studio/readers/ReaderKeyMemo.h"
#include "lark/studio/readers/ReaderKeyTable.h"

namespace larkstudio {

ReaderKey readerKeyOf(const char* key) {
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
    };
    if (key == nullptr) {
        return ReaderKey::Unknown;
    }
    return ReaderKeyMemo::find(key, keys);
}

}  // namespace larkstudio
