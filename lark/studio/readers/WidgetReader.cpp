/*
 * Applies the properties that widgets have in common, from a JSON options object or from a binary
 * list of key and value records. The JSON path looks keys up by name and writes to the widget at
 * once. The binary path takes keys in file order, so values that must be written together are
 * gathered in the shared _record: beginBasicProperties seeds part of it from the widget, the key
 * handlers fill it, and endRecord writes it back. That order has to hold for one widget before the
 * next is begun, because beginning overwrites the record. Resource paths are resolved here for
 * both forms.
 */
#include "lark/studio/readers/WidgetReader.h"

#include <cstring>

#include "lark/scene/Director.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/JsonOptions.h"
#include "lark/studio/readers/ReaderKeys.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

using lark::ui::LinearLayoutParameter;
using lark::ui::RelativeLayoutParameter;
using lark::ui::Widget;
using namespace reader_text;

namespace {

// Both strings must be non-null, as strcmp reads them without a check.
bool keyIs(const char* key, const char* name) {
    return std::strcmp(key, name) == 0;
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(WidgetReader)

WidgetReader::WidgetReader() = default;
WidgetReader::~WidgetReader() = default;

// --- JSON

void WidgetReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    // The null check sits here because applyJsonCommon uses the widget without one; a null widget
    // makes the call do nothing.
    if (widget == nullptr) {
        return;
    }
    JsonOptions::read(options, [&](const JsonOptions& keyed) { applyJsonCommon(widget, keyed); });
}

// Writes straight to the widget, with no record to begin or end. Most setters run whether or not
// the key is present, so an absent key overwrites the widget's value with the default of the
// getter; only the keys tested with has() leave the widget as it was.
void WidgetReader::applyJsonCommon(Widget* widget, const JsonOptions& options) {
    if (options.has(ReaderKey::IgnoreSize)) {
        widget->ignoreContentAdaptWithSize(options.getBool(ReaderKey::IgnoreSize));
    }
    widget->setSizeType(static_cast<Widget::SizeType>(options.getInt(ReaderKey::SizeType)));
    widget->setPositionType(static_cast<Widget::PositionType>(options.getInt(ReaderKey::PositionType)));
    widget->setSizePercent(
        lark::Vec2(options.getFloat(ReaderKey::SizePercentX), options.getFloat(ReaderKey::SizePercentY)));
    widget->setPositionPercent(lark::Vec2(options.getFloat(ReaderKey::PositionPercentX),
                                          options.getFloat(ReaderKey::PositionPercentY)));
    // Screen adaption wins over the file's size: when it is set, width and height are not read at
    // all.
    if (options.getBool(ReaderKey::AdaptScreen)) {
        widget->setContentSize(lark::Director::getInstance()->getWinSize());
    } else {
        widget->setContentSize(
            lark::Size(options.getFloat(ReaderKey::Width), options.getFloat(ReaderKey::Height)));
    }
    widget->setTag(options.getInt(ReaderKey::Tag));
    widget->setActionTag(options.getInt(ReaderKey::ActionTag));
    widget->setTouchEnabled(options.getBool(ReaderKey::TouchAble));
    widget->setName(options.getString(ReaderKey::Name, "default"));
    widget->setPosition(lark::Vec2(options.getFloat(ReaderKey::X), options.getFloat(ReaderKey::Y)));
    // An absent scale reads as 1, so such a widget keeps its natural size instead of the scale it
    // had before.
    widget->setScaleX(options.getFloat(ReaderKey::ScaleX, 1.0f));
    widget->setScaleY(options.getFloat(ReaderKey::ScaleY, 1.0f));
    widget->setRotation(options.getFloat(ReaderKey::Rotation));
    if (options.has(ReaderKey::Visible)) {
        widget->setVisible(options.getBool(ReaderKey::Visible));
    }
    widget->setLocalZOrder(options.getInt(ReaderKey::ZOrder));

    // The layout parameter has to stay the last step: this return and the one below leave the
    // whole function, so anything added after them would be skipped for widgets without a usable
    // parameter.
    if (!options.has(ReaderKey::LayoutParameter)) {
        return;
    }
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const rapidjson::Value& parameterJson = options.getObject(ReaderKey::LayoutParameter);
    const int type = json->getInt(parameterJson, "type");
    // Stays null for a type other than 1 or 2 and when create() fails; the widget then keeps the
    // layout parameter it already has.
    lark::ui::LayoutParameter* parameter = nullptr;
    if (type == 1) {
        LinearLayoutParameter* linear = LinearLayoutParameter::create();
        if (linear != nullptr) {
            linear->setGravity(
                static_cast<LinearLayoutParameter::LinearGravity>(json->getInt(parameterJson, "gravity")));
        }
        parameter = linear;
    } else if (type == 2) {
        RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
        if (relative != nullptr) {
            // An absent name reads as the empty one.
            relative->setRelativeName(json->getString(parameterJson, "relativeName", ""));
            relative->setRelativeToWidgetName(json->getString(parameterJson, "relativeToName", ""));
            relative->setAlign(
                static_cast<RelativeLayoutParameter::RelativeAlign>(json->getInt(parameterJson, "align")));
        }
        parameter = relative;
    }
    if (parameter == nullptr) {
        return;
    }
    // The margins are common to both kinds, so they are set once through the base pointer. The
    // file's "marginDown" is the bottom margin.
    parameter->setMargin(lark::ui::Margin(
        json->getFloat(parameterJson, "marginLeft"), json->getFloat(parameterJson, "marginTop"),
        json->getFloat(parameterJson, "marginRight"), json->getFloat(parameterJson, "marginDown")));
    widget->setLayoutParameter(parameter);
}

void WidgetReader::applyJsonColorProperties(Widget* widget, const rapidjson::Value& options) {
    if (widget == nullptr) {
        return;
    }
    JsonOptions::read(options, [&](const JsonOptions& keyed) { applyJsonColors(widget, keyed); });
}

// Opacity and anchor point keep the widget's present value when absent, but colour and the two
// flips are written every time.
void WidgetReader::applyJsonColors(Widget* widget, const JsonOptions& options) {
    if (options.has(ReaderKey::Opacity)) {
        widget->setOpacity(lowByte(options.getInt(ReaderKey::Opacity)));
    }
    // An absent component counts as 255, not as the widget's present one: options holding only a
    // red of 100 give (100, 255, 255).
    const auto component = [&](ReaderKey key) {
        return options.has(key) ? lowByte(options.getInt(key)) : uint8_t(255);
    };
    widget->setColor(lark::Color3B(component(ReaderKey::ColorR), component(ReaderKey::ColorG),
                                   component(ReaderKey::ColorB)));

    const bool hasAnchorX = options.has(ReaderKey::AnchorPointX);
    const bool hasAnchorY = options.has(ReaderKey::AnchorPointY);
    // Either half of the anchor may be given alone, the other being kept: with a present anchor of
    // (0, 1) and only an x of 0.5, the result is (0.5, 1). With neither key the setter is not
    // called.
    if (hasAnchorX || hasAnchorY) {
        const lark::Vec2& current = widget->getAnchorPoint();
        widget->setAnchorPoint(
            lark::Vec2(hasAnchorX ? options.getFloat(ReaderKey::AnchorPointX) : current.x,
                       hasAnchorY ? options.getFloat(ReaderKey::AnchorPointY) : current.y));
    }
    widget->setFlippedX(options.getBool(ReaderKey::FlipX));
    widget->setFlippedY(options.getBool(ReaderKey::FlipY));
}

// Type 0 is a path relative to the reader's resource directory and type 1 is used as written; any
// other type gives an empty string. The directory is joined with no separator added, so "ui/" and
// "a.png" give "ui/a.png", while "ui" would give "uia.png".
std::string WidgetReader::resolveResourcePath(const rapidjson::Value& resource, const char* key,
                                              int resourceType) {
    const char* path = JsonValueHelper::getInstance()->getString(resource, key);
    if (path == nullptr) {
        return std::string();
    }
    if (resourceType == 0) {
        return GUIReader::getInstance()->getResourceDirectory() + path;
    }
    return resourceType == 1 ? std::string(path) : std::string();
}

// --- binary studio data

std::string WidgetReader::resolveResourcePathFromBinary(const BinaryDataDocument* document,
                                                        const BinaryDataNode* resource, int resourceType) {
    // A resource object holds path, plist file and type; one with fewer
    // children is no resource.
    const BinaryDataNode* children =
        resource != nullptr && resource->getChildCount() >= 3 ? resource->getChildren(document) : nullptr;
    if (children == nullptr) {
        return std::string();
    }
    // The path is the first child. It is taken through chargeText so that the text counts against
    // the load's budget.
    const char* path = GUIReader::chargeText(children[0].getValue(document));
    // Texts of one or two characters count as no path, just like the empty one: "ab" gives an
    // empty result, "a.b" goes on. The JSON form has no such minimum length.
    if (std::strlen(path) <= 2) {
        return std::string();
    }
    if (resourceType == 0) {
        return GUIReader::getInstance()->getResourceDirectory() + path;
    }
    return resourceType == 1 ? std::string(path) : std::string();
}

// Reads the type from the third child, which is why fewer than three are refused before indexing.
// The fallback of 0 is also the directory-relative type, but resolveResourcePathFromBinary applies
// the same child count test and gives an empty path for such a resource.
int WidgetReader::resourceTypeFromBinary(const BinaryDataDocument* document, const BinaryDataNode* resource) {
    // A resource object holds path, plist file and type; one with fewer
    // children has no type to read.
    if (resource == nullptr || resource->getChildCount() < 3) {
        return 0;
    }
    const BinaryDataNode* children = resource->getChildren(document);
    return children != nullptr ? toInt(GUIReader::chargeText(children[2].getValue(document))) : 0;
}

void WidgetReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                         const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    applyBinaryCommon(widget, BinaryOptions(document, options));
}

// Runs the whole begin, keys, end sequence for one widget. The handler's result is ignored, so
// keys that are not common ones are passed over here. The end argument decides whether endRecord
// also writes colour and opacity.
void WidgetReader::applyBinaryCommon(Widget* widget, const BinaryOptions& options, RecordEnd end) {
    beginBasicProperties(widget);
    for (const BinaryOptions::Entry& entry : options) {
        applyCommonBinaryKey(widget, options.document(), *entry.node, entry.key, entry.value);
    }
    endRecord(widget, end);
}

// Returns true when the key was consumed, so a caller can offer a refused key to another handler.
// Keys that stand alone go to the widget at once; halves of a pair (size, position, percentages)
// wait in the record, since x and y arrive as separate entries in whatever order the file has. A
// key that is absent never gets here, so name, scale or visibility then stay as the widget had
// them.
bool WidgetReader::applyCommonBinaryKey(Widget* widget, const BinaryDataDocument* document,
                                        const BinaryDataNode& child, ReaderKey key, const char* value) {
    switch (key) {
        case ReaderKey::IgnoreSize:
            widget->ignoreContentAdaptWithSize(toBool(value));
            return true;
        case ReaderKey::SizeType:
            widget->setSizeType(static_cast<Widget::SizeType>(toInt(value)));
            return true;
        case ReaderKey::PositionType:
            widget->setPositionType(static_cast<Widget::PositionType>(toInt(value)));
            return true;
        case ReaderKey::SizePercentX:
            _record.sizePercent.x = toFloat(value);
            return true;
        case ReaderKey::SizePercentY:
            _record.sizePercent.y = toFloat(value);
            return true;
        case ReaderKey::PositionPercentX:
            _record.positionPercent.x = toFloat(value);
            return true;
        case ReaderKey::PositionPercentY:
            _record.positionPercent.y = toFloat(value);
            return true;
        case ReaderKey::Width:
            _record.size.width = toFloat(value);
            return true;
        case ReaderKey::Height:
            _record.size.height = toFloat(value);
            return true;
        case ReaderKey::Tag:
            widget->setTag(toInt(value));
            return true;
        case ReaderKey::ActionTag:
            widget->setActionTag(toInt(value));
            return true;
        case ReaderKey::TouchAble:
            widget->setTouchEnabled(toBool(value));
            return true;
        case ReaderKey::Name:
            // An empty text is replaced by the same fallback name that the JSON path uses for an
            // absent one.
            widget->setName(value[0] != '\0' ? value : "default");
            return true;
        case ReaderKey::X:
            _record.position.x = toFloat(value);
            return true;
        case ReaderKey::Y:
            _record.position.y = toFloat(value);
            return true;
        case ReaderKey::ScaleX:
            widget->setScaleX(toFloat(value));
            return true;
        case ReaderKey::ScaleY:
            widget->setScaleY(toFloat(value));
            return true;
        case ReaderKey::Rotation:
            widget->setRotation(toFloat(value));
            return true;
        case ReaderKey::Visible:
            widget->setVisible(toBool(value));
            return true;
        case ReaderKey::ZOrder:
            widget->setLocalZOrder(toInt(value));
            return true;
        case ReaderKey::LayoutParameter:
            applyBinaryLayoutParameter(widget, document, child);
            return true;
        default:
            return false;
    }
}

// Both kinds of parameter are created up front and filled side by side, because "type" may come
// after the keys that depend on it. With "gravity" first and "type" 1 last, the linear one already
// holds the gravity when it is chosen. If either creation fails the widget's parameter is left
// alone.
void WidgetReader::applyBinaryLayoutParameter(Widget* widget, const BinaryDataDocument* document,
                                              const BinaryDataNode& parameter) {
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    if (linear == nullptr || relative == nullptr) {
        return;
    }
    lark::ui::Margin margin;
    // No kind matches -1, so a record without "type" sets no parameter.
    int type = -1;
    const BinaryDataNode* children = parameter.getChildren(document);
    // A missing child list becomes a count of zero, which keeps the loop from indexing a null
    // pointer.
    const int count = children != nullptr ? parameter.getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const char* key = children[i].getName(document);
        const char* value = GUIReader::chargeText(children[i].getValue(document));
        if (keyIs(key, "type")) {
            type = toInt(value);
        } else if (keyIs(key, "gravity")) {
            linear->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(toInt(value)));
        } else if (keyIs(key, "relativeName")) {
            relative->setRelativeName(value);
        } else if (keyIs(key, "relativeToName")) {
            relative->setRelativeToWidgetName(value);
        } else if (keyIs(key, "align")) {
            relative->setAlign(static_cast<RelativeLayoutParameter::RelativeAlign>(toInt(value)));
        } else if (keyIs(key, "marginLeft")) {
            margin.left = toFloat(value);
        } else if (keyIs(key, "marginTop")) {
            margin.top = toFloat(value);
        } else if (keyIs(key, "marginRight")) {
            margin.right = toFloat(value);
        } else if (keyIs(key, "marginDown")) {
            margin.bottom = toFloat(value);
        }
    }
    // The margin goes to both, as only the test below decides which one the widget gets.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (type == 1) {
        widget->setLayoutParameter(linear);
    } else if (type == 2) {
        widget->setLayoutParameter(relative);
    }
}

// Takes the keys that applyCommonBinaryKey refuses; the two sets do not overlap, so the order in
// which a caller tries them does not matter. Apart from the flips, values only reach the widget
// when endRecord runs.
bool WidgetReader::applyRecordBinaryKey(Widget* widget, ReaderKey key, const char* value) {
    switch (key) {
        case ReaderKey::Opacity:
            // Kept as a full int and cut to a byte only in endRecord, unlike the colour
            // components, which are cut as they are stored.
            _record.opacity = toInt(value);
            return true;
        case ReaderKey::ColorR:
            _record.color.r = lowByte(toInt(value));
            return true;
        case ReaderKey::ColorG:
            _record.color.g = lowByte(toInt(value));
            return true;
        case ReaderKey::ColorB:
            _record.color.b = lowByte(toInt(value));
            return true;
        case ReaderKey::FlipX:
            widget->setFlippedX(toBool(value));
            return true;
        case ReaderKey::FlipY:
            widget->setFlippedY(toBool(value));
            return true;
        case ReaderKey::AnchorPointX:
            _record.anchorPoint.x = toFloat(value);
            return true;
        case ReaderKey::AnchorPointY:
            _record.anchorPoint.y = toFloat(value);
            return true;
        case ReaderKey::AdaptScreen:
            _record.adaptScreen = toBool(value);
            return true;
        default:
            return false;
    }
}

// Repeats the handling of three size keys from applyCommonBinaryKey and ignores every other key.
// Width and height again only change the record, so a call must come before endRecord to have an
// effect.
void WidgetReader::reapplyCommonBinaryKey(Widget* widget, ReaderKey key, const char* value) {
    if (key == ReaderKey::IgnoreSize) {
        widget->ignoreContentAdaptWithSize(toBool(value));
    } else if (key == ReaderKey::Width) {
        _record.size.width = toFloat(value);
    } else if (key == ReaderKey::Height) {
        _record.size.height = toFloat(value);
    }
}

// Must run before the first key of a widget. Position, opacity and anchor point are seeded from
// the widget so that a half the file leaves out is written back unchanged: with a position of (10,
// 20) and only an x of 5 in the file, the end writes (5, 20).
void WidgetReader::beginBasicProperties(Widget* widget) {
    _record.position = widget->getPosition();
    // Colour starts from white rather than from the widget, and white is set on the widget here as
    // well, so it holds even when the record's end leaves colour out.
    _record.color = lark::Color3B(255, 255, 255);
    widget->setColor(_record.color);
    _record.opacity = widget->getOpacity();
    _record.anchorPoint = widget->getAnchorPoint();
}

void WidgetReader::endBasicProperties(Widget* widget) {
    endRecord(widget, RecordEnd::Whole);
}

// Writes the gathered values once all keys are in, which makes their order in the file irrelevant.
void WidgetReader::endRecord(Widget* widget, RecordEnd end) {
    widget->setPositionPercent(_record.positionPercent);
    widget->setSizePercent(_record.sizePercent);
    // Replaces a width and height from the file, so it has to come before the size is written
    // below.
    if (_record.adaptScreen) {
        _record.size = lark::Director::getInstance()->getWinSize();
    }
    // For any other end, the record's colour and opacity are not written and the widget keeps what
    // it has.
    if (end == RecordEnd::Whole) {
        widget->setColor(_record.color);
        widget->setOpacity(lowByte(_record.opacity));
    }
    // A widget that sizes itself by its content keeps that size. The flag was set while the keys
    // were read, so it counts even if it came after width and height in the file.
    if (!widget->isIgnoreContentAdaptWithSize()) {
        widget->setContentSize(_record.size);
    }
    widget->setPosition(_record.position);
    widget->setAnchorPoint(_record.anchorPoint);
}

}  // namespace larkstudio
