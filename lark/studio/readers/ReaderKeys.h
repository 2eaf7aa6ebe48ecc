// The keys of binary options nodes, looked up once per node child: the
// readers pass a node's children several times (the common keys, the record
// keys, the kind's own), and a chain of text comparisons per child and pass
// costs more than the rest of the read.
#pragma once

#include <cstddef>

namespace larkstudio {

enum class ReaderKey {
    Unknown,
    // common (IgnoreSize to LayoutParameter, kept together: isCommonKey)
    IgnoreSize,
    SizeType,
    PositionType,
    SizePercentX,
    SizePercentY,
    PositionPercentX,
    PositionPercentY,
    Width,
    Height,
    Tag,
    ActionTag,
    TouchAble,
    Name,
    X,
    Y,
    ScaleX,
    ScaleY,
    Rotation,
    Visible,
    ZOrder,
    LayoutParameter,
    // the record
    Opacity,
    ColorR,
    ColorG,
    ColorB,
    FlipX,
    FlipY,
    AnchorPointX,
    AnchorPointY,
    AdaptScreen,
    // panels
    ClipAble,
    BackGroundScale9Enable,
    BgColorR,
    BgColorG,
    BgColorB,
    BgStartColorR,
    BgStartColorG,
    BgStartColorB,
    BgEndColorR,
    BgEndColorG,
    BgEndColorB,
    VectorX,
    VectorY,
    BgColorOpacity,
    ColorType,
    BackGroundImageData,
    CapInsetsX,
    CapInsetsY,
    CapInsetsWidth,
    CapInsetsHeight,
    LayoutType,
    // scroll and list views
    InnerWidth,
    InnerHeight,
    Direction,
    BounceEnable,
    Gravity,
    ItemMargin,
    // leaf widgets
    Scale9Enable,
    Scale9Width,
    Scale9Height,
    FileNameData,
    PlaceHolder,
    Text,
    FontSize,
    FontName,
    TouchSizeWidth,
    TouchSizeHeight,
    MaxLengthEnable,
    MaxLength,
    PasswordEnable,
    PasswordStyleText,
    NormalData,
    PressedData,
    DisabledData,
    TextColorR,
    TextColorG,
    TextColorB,
    BackGroundBoxData,
    BackGroundBoxSelectedData,
    FrontCrossData,
    BackGroundBoxDisabledData,
    FrontCrossDisabledData,
    Percent,
    Length,
    BarFileNameData,
    BallNormalData,
    BallPressedData,
    BallDisabledData,
    ProgressBarData,
    TextureData,
    TouchScaleEnable,
    AreaWidth,
    AreaHeight,
    HAlignment,
    VAlignment,
    StringValue,
    CharMapFileData,
    ItemWidth,
    ItemHeight,
    StartCharMap,
    // Not a key: the number of the enumerators above, Unknown included.
    Count,
};

constexpr int kReaderKeyCount = static_cast<int>(ReaderKey::Count);

// One of the keys every widget reader handles (WidgetReader's common keys).
constexpr bool isCommonKey(ReaderKey key) {
    return key >= ReaderKey::IgnoreSize && key <= ReaderKey::LayoutParameter;
}

// Unknown for any other text (and for null).
ReaderKey readerKeyOf(const char* key);
// The same for `length` bytes at `key`, which may hold NUL bytes (a JSON
// name may): a key matches only a text of its own length.
ReaderKey readerKeyOf(const char* key, size_t length);

}  // namespace larkstudio
