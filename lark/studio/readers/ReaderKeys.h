// The keys of binary options nodes, looked up once per node child: the
// readers pass a node's children several times (the common keys, the record
// keys, the kind's own), and a chain of text comparisons per child and pass
// costs more than the rest of the read.
#pragma once

namespace larkstudio {

enum class ReaderKey {
    Unknown,
    // common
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
};

// Unknown for any other text (and for null).
ReaderKey readerKeyOf(const char* key);

}  // namespace larkstudio
