// The widget reader's flat option tables: built from editor XML, applied to
// widgets and nodes.
#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/studio/ComExtensionData.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/ReaderOptions_generated.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/studio/readers/WidgetReader.h"
#include "lark/ui/LayoutComponent.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

using lark::ui::LayoutComponent;
using lark::ui::Widget;
using namespace reader_text;

namespace {

// Compares the whole name, case included, so "name" does not match "Name".
bool attributeIs(const tinyxml2::XMLAttribute* attribute, const char* name) {
    return std::strcmp(attribute->Name(), name) == 0;
}

// An absent attribute reaches xmlToFloat as null, since tinyxml2 gives null for a name it does not
// find.
float xmlFloat(const tinyxml2::XMLElement* element, const char* name) {
    return xmlToFloat(element->Attribute(name));
}

}  // namespace

// Gathers everything into locals first and writes to the builder only afterwards, because a
// FlatBuffers string or table cannot be started while another table is being built. Attributes and
// child elements may come in any order, and unknown ones are skipped. The result is the bare
// offset of the finished table within this builder, or 0 when the element or the builder is null,
// in which case nothing is written.
uint32_t WidgetReader::buildWidgetOptions(const tinyxml2::XMLElement* element, FlatOptionsBuilder* builder,
                                          bool withCallbacks) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    std::string name, frameEvent, userData, callbackType, callbackName, horizontalEdge, verticalEdge;
    // From here on the locals hold what the table gets when the XML says nothing: tags and z order
    // 0, opaque white, scale 1, visible, touch off, anchor and position at the origin.
    int actionTag = 0, zOrder = 0, tag = 0;
    uint8_t alpha = 255;
    flat::VectorRecord rotationSkew(0, 0), position(0, 0), scale(1, 1), anchor(0, 0);
    flat::ColorRecord color(255, 255, 255, 255);
    flat::SizeRecord size(0, 0);
    bool flipX = false, flipY = false, visible = true, touch = false;
    bool percentX = false, percentY = false, percentWidth = false, percentHeight = false;
    bool stretchWidth = false, stretchHeight = false;
    float prePositionX = 0, prePositionY = 0, preSizeX = 0, preSizeY = 0;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;

    // Each rotation attribute rebuilds the pair around the half already read, so their order does
    // not matter: RotationSkewX="10" followed by RotationSkewY="20" goes from (0, 0) to (10, 0) to
    // (10, 20).
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* text = a->Value();
        if (attributeIs(a, "Name"))
            name = text;
        else if (attributeIs(a, "FrameEvent"))
            frameEvent = text;
        else if (attributeIs(a, "UserData"))
            userData = text;
        else if (attributeIs(a, "CallBackType")) {
            // Without callbacks the attribute is still matched here but its text is dropped; the
            // table then has no such string at all.
            if (withCallbacks) callbackType = text;
        } else if (attributeIs(a, "CallBackName")) {
            if (withCallbacks) callbackName = text;
        } else if (attributeIs(a, "HorizontalEdge"))
            horizontalEdge = text;
        else if (attributeIs(a, "VerticalEdge"))
            verticalEdge = text;
        else if (attributeIs(a, "ActionTag"))
            actionTag = toInt(text);
        else if (attributeIs(a, "ZOrder"))
            zOrder = toInt(text);
        else if (attributeIs(a, "Alpha"))
            alpha = lowByte(toInt(text));
        else if (attributeIs(a, "Tag"))
            tag = toInt(text);
        else if (attributeIs(a, "RotationSkewX"))
            rotationSkew = flat::VectorRecord(xmlToFloat(text), rotationSkew.y());
        else if (attributeIs(a, "RotationSkewY"))
            rotationSkew = flat::VectorRecord(rotationSkew.x(), xmlToFloat(text));
        else if (attributeIs(a, "LeftMargin"))
            leftMargin = xmlToFloat(text);
        else if (attributeIs(a, "RightMargin"))
            rightMargin = xmlToFloat(text);
        else if (attributeIs(a, "TopMargin"))
            topMargin = xmlToFloat(text);
        else if (attributeIs(a, "BottomMargin"))
            bottomMargin = xmlToFloat(text);
        else if (attributeIs(a, "FlipX"))
            flipX = xmlTrue(text);
        else if (attributeIs(a, "FlipY"))
            flipY = xmlTrue(text);
        else if (attributeIs(a, "VisibleForFrame"))
            visible = xmlTrue(text);
        else if (attributeIs(a, "TouchEnable"))
            touch = xmlTrue(text);
        else if (attributeIs(a, "PositionPercentXEnabled"))
            percentX = xmlTrue(text);
        else if (attributeIs(a, "PositionPercentYEnabled"))
            percentY = xmlTrue(text);
        else if (attributeIs(a, "PercentWidthEnabled"))
            percentWidth = xmlTrue(text);
        else if (attributeIs(a, "PercentHeightEnabled"))
            percentHeight = xmlTrue(text);
        else if (attributeIs(a, "StretchWidthEnable"))
            stretchWidth = xmlTrue(text);
        else if (attributeIs(a, "StretchHeightEnable"))
            stretchHeight = xmlTrue(text);
    }
    // An element found here replaces its whole value, not single parts of it. If the same element
    // comes twice, the last one counts.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* childName = child->Name();
        if (std::strcmp(childName, "Position") == 0) {
            position = flat::VectorRecord(xmlFloat(child, "X"), xmlFloat(child, "Y"));
        } else if (std::strcmp(childName, "Size") == 0) {
            size = flat::SizeRecord(xmlFloat(child, "X"), xmlFloat(child, "Y"));
        } else if (std::strcmp(childName, "PrePosition") == 0) {
            prePositionX = xmlFloat(child, "X");
            prePositionY = xmlFloat(child, "Y");
        } else if (std::strcmp(childName, "PreSize") == 0) {
            preSizeX = xmlFloat(child, "X");
            preSizeY = xmlFloat(child, "Y");
        } else if (std::strcmp(childName, "Scale") == 0) {
            // The default scale of 1 holds only while there is no Scale element. Once there is
            // one, both factors come from it, and a missing ScaleX or ScaleY goes through
            // xmlToFloat as null instead of keeping the 1.
            scale = flat::VectorRecord(xmlFloat(child, "ScaleX"), xmlFloat(child, "ScaleY"));
        } else if (std::strcmp(childName, "AnchorPoint") == 0) {
            // The anchor's coordinates are stored under the same attribute names as the scale's,
            // ScaleX and ScaleY, and not under X and Y as for the position.
            anchor = flat::VectorRecord(xmlFloat(child, "ScaleX"), xmlFloat(child, "ScaleY"));
        } else if (std::strcmp(childName, "CColor") == 0) {
            // The record takes alpha first, then red, green and blue. Its alpha is not what
            // applyFlatOptions uses for opacity; that comes from the separate Alpha attribute.
            color = flat::ColorRecord(
                lowByte(toInt(child->Attribute("A"))), lowByte(toInt(child->Attribute("R"))),
                lowByte(toInt(child->Attribute("G"))), lowByte(toInt(child->Attribute("B"))));
        }
    }

    // The two edge texts must be finished before the layout table that refers to them is started,
    // and the layout table in turn before the widget table. Moving a CreateString call into the
    // wrong place trips the builder's nesting assertion.
    const auto horizontalEdgeText = builder->CreateString(horizontalEdge);
    const auto verticalEdgeText = builder->CreateString(verticalEdge);
    const auto layout = flat::CreateLayoutComponentOptionTable(
        *builder, percentX, percentY, prePositionX, prePositionY, percentWidth, percentHeight, preSizeX,
        preSizeY, stretchWidth, stretchHeight, horizontalEdgeText, verticalEdgeText, leftMargin, rightMargin,
        topMargin, bottomMargin);
    const auto nameText = builder->CreateString(name);
    const auto frameEventText = builder->CreateString(frameEvent);
    const auto userDataText = builder->CreateString(userData);
    // Left at their default these offsets are null, so the fields are not stored and the accessors
    // give null when the table is read; applyFlatOptions turns that into an empty text.
    flatbuffers::Offset<flatbuffers::String> callbackTypeText, callbackNameText;
    if (withCallbacks) {
        callbackTypeText = builder->CreateString(callbackType);
        callbackNameText = builder->CreateString(callbackName);
    }
    // The position, scale, anchor, colour and size are FlatBuffers structs, copied into the table
    // itself, which is why they are passed by address and may be locals. Strings and the layout
    // table are only referred to by offset. The offset's type is dropped at the end, so a caller
    // that stores it as a field must wrap it again as a WidgetOptionTable offset.
    return flat::CreateWidgetOptionTable(*builder, nameText, actionTag, &rotationSkew, zOrder, visible, alpha,
                                         tag, &position, &scale, &anchor, &color, &size, flipX, flipY, false,
                                         touch, frameEventText, userDataText, callbackTypeText,
                                         callbackNameText, layout)
        .o;
}

// Keeps the callback texts, which applyFlatOptions hands to the widget.
uint32_t WidgetReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                FlatOptionsBuilder* builder) {
    return buildWidgetOptions(element, builder, true);
}

// Writes the table onto the widget in a fixed order: sizing mode, size, identity, transform,
// appearance, and the layout component at the end. A field stored as a struct is applied only when
// the table has it; scalar fields are always applied, with the schema's default when they are
// absent. A null node or table leaves everything as it was, and only a node that is not a widget
// is logged.
void WidgetReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (widget == nullptr || table == nullptr) {
        if (node != nullptr && table != nullptr) {
            lark::log("WidgetReader::applyFlatOptions: the node is no widget; nothing applied");
        }
        return;
    }
    // The cast is unchecked: the caller must pass a WidgetOptionTable. A reader whose own table
    // holds this one as a field has to pass that field, not its own table.
    const auto* options = reinterpret_cast<const flat::WidgetOptionTable*>(table);
    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // A starting value for tables without an anchor; one that has an anchor replaces it further
    // down.
    widget->setAnchorPoint(lark::Vec2::ZERO);

    // The order of these calls matters. The table's ignoreSize flag is applied only while unify
    // size is on, and the last call passes false whatever the table holds, before the table's size
    // is set below.
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    widget->ignoreContentAdaptWithSize(false);

    // Null means the table has no size, and the widget then keeps the one it has.
    if (const flat::SizeRecord* size = options->size()) {
        widget->setContentSize(lark::Size(size->width(), size->height()));
    }
    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());

    // Stores the action tag a second time, in the extension component. That copy is the one
    // ActionTimeline::startWithTarget reads to match nodes with their timelines, so setting the
    // tag on the widget alone would leave it without animation.
    replaceExtensionData(widget, options);

    widget->setTouchEnabled(options->touchEnabled());
    widget->setName(options->name() != nullptr ? options->name()->str() : "");
    if (const flat::VectorRecord* position = options->position()) {
        widget->setPosition(lark::Vec2(position->x(), position->y()));
    }
    if (const flat::VectorRecord* scale = options->scale()) {
        widget->setScaleX(scale->x());
        widget->setScaleY(scale->y());
    }
    if (const flat::VectorRecord* skew = options->rotationSkew()) {
        widget->setRotationSkewX(skew->x());
        widget->setRotationSkewY(skew->y());
    }
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    // Only red, green and blue are taken; the opacity is set next from the table's own alpha
    // field.
    if (const flat::ColorRecord* color = options->color()) {
        widget->setColor(lark::Color3B(color->r(), color->g(), color->b()));
    }
    widget->setOpacity(options->alpha());
    if (const flat::VectorRecord* anchor = options->anchorPoint()) {
        widget->setAnchorPoint(lark::Vec2(anchor->x(), anchor->y()));
    }
    widget->setFlippedX(options->flippedX());
    widget->setFlippedY(options->flippedY());
    widget->setCallbackType(options->callbackType() != nullptr ? options->callbackType()->str() : "");
    widget->setCallbackName(options->callbackName() != nullptr ? options->callbackName()->str() : "");
    // Comes last, when the widget already has its size, position and anchor. A table without a
    // layout part adds nothing here.
    applyLayoutComponentOptions(widget, options->layoutComponent());
}

// A null table still gives a widget, with nothing applied to it. The call to applyFlatOptions is
// virtual, so a derived reader that does not override this function gets its own applyFlatOptions
// run on a plain Widget.
lark::Node* WidgetReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    Widget* widget = Widget::create();
    if (widget != nullptr) {
        applyFlatOptions(widget, options);
    }
    return widget;
}

// Neither argument may be null. The new component is made and filled before the old one is
// touched, so a failed creation leaves the node with the data it had.
void WidgetReader::replaceExtensionData(lark::Node* node, const flat::WidgetOptionTable* options) {
    ComExtensionData* extension = ComExtensionData::create();
    if (extension == nullptr) {
        return;
    }
    extension->setCustomProperty(options->customProperty() != nullptr ? options->customProperty()->str()
                                                                      : "");
    // This is the key under which ActionTimeline looks up the node's timelines.
    extension->setActionTag(options->actionTag());
    // One extension component a node: the new one replaces the old.
    if (node->getComponent(ComExtensionData::kComponentName) != nullptr) {
        node->removeComponent(ComExtensionData::kComponentName);
    }
    node->addComponent(extension);
}

// Copies the table's layout values onto the node's layout component. Does nothing when the node or
// the table is null or no component can be bound, so callers may pass an optional layout part
// straight on.
void WidgetReader::applyLayoutComponentOptions(lark::Node* node,
                                               const flat::LayoutComponentOptionTable* options) {
    if (node == nullptr || options == nullptr) {
        return;
    }
    LayoutComponent* layout = LayoutComponent::bindLayoutComponent(node);
    if (layout == nullptr) {
        return;
    }
    // The percentages are stored even when their flags are off; the flags alone say whether each
    // is enabled.
    layout->setPositionPercentXEnabled(options->positionXPercentEnabled());
    layout->setPositionPercentYEnabled(options->positionYPercentEnabled());
    layout->setPositionPercentX(options->positionXPercent());
    layout->setPositionPercentY(options->positionYPercent());
    layout->setPercentWidthEnabled(options->sizeXPercentEnable());
    layout->setPercentHeightEnabled(options->sizeYPercentEnable());
    layout->setPercentWidth(options->sizeXPercent());
    layout->setPercentHeight(options->sizeYPercent());
    layout->setStretchWidthEnabled(options->stretchHorizontalEnabled());
    layout->setStretchHeightEnabled(options->stretchVerticalEnabled());

    // Edge texts are compared exactly. An absent, empty or unknown text gives NONE, so "RightEdge"
    // becomes RIGHT while "rightedge" becomes NONE.
    const std::string horizontal =
        options->horizontalEdge() != nullptr ? options->horizontalEdge()->str() : "";
    LayoutComponent::HorizontalEdge horizontalEdge = LayoutComponent::HorizontalEdge::NONE;
    if (horizontal == "LeftEdge")
        horizontalEdge = LayoutComponent::HorizontalEdge::LEFT;
    else if (horizontal == "RightEdge")
        horizontalEdge = LayoutComponent::HorizontalEdge::RIGHT;
    else if (horizontal == "BothEdge")
        horizontalEdge = LayoutComponent::HorizontalEdge::CENTER;
    layout->setHorizontalEdge(horizontalEdge);
    // Works as for the horizontal edge, with "BottomEdge" and "TopEdge"; on both axes "BothEdge"
    // becomes CENTER.
    const std::string vertical = options->verticalEdge() != nullptr ? options->verticalEdge()->str() : "";
    LayoutComponent::VerticalEdge verticalEdge = LayoutComponent::VerticalEdge::NONE;
    if (vertical == "BottomEdge")
        verticalEdge = LayoutComponent::VerticalEdge::BOTTOM;
    else if (vertical == "TopEdge")
        verticalEdge = LayoutComponent::VerticalEdge::TOP;
    else if (vertical == "BothEdge")
        verticalEdge = LayoutComponent::VerticalEdge::CENTER;
    layout->setVerticalEdge(verticalEdge);

    // All four margins are stored whatever the edges are, including those on a side without an
    // edge.
    layout->setTopMargin(options->topMargin());
    layout->setBottomMargin(options->bottomMargin());
    layout->setLeftMargin(options->leftMargin());
    layout->setRightMargin(options->rightMargin());
}

}  // namespace larkstudio
