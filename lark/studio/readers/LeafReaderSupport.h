// What the readers of the leaf widgets (image view, text field, button,
// check box, slider, loading bar and the three labels) share: the widget of
// the reader's own class, resources in the three forms, the guarded image
// load of the flat form, file-data elements, label effects and localized
// texts.
#pragma once

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cstring>
#include <functional>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/scene/Node.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/readers/BinaryOptions.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/NodeReaderRegistry.h"
#include "lark/studio/readers/ReaderKeys.h"
#include "lark/studio/readers/ReaderOptions_generated.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

namespace leaf_options {

// Logs that the node is not of the reader's class; the reader then applies
// only the common properties.
void logOtherClass(const lark::Node* node, const char* reader);

// The node as the reader's widget class, or null (with a log line when
// there is a node at all).
template <typename Kind>
Kind* widgetAs(lark::Node* node, const char* reader) {
    auto* kind = dynamic_cast<Kind*>(node);
    if (kind == nullptr && node != nullptr) {
        logOtherClass(node, reader);
    }
    return kind;
}

// Resource type 0 or 1 as the widgets take it; other types pass through
// (the widgets store the name and load nothing).
inline lark::ui::Widget::TextureSource textureSource(int type) {
    return static_cast<lark::ui::Widget::TextureSource>(type);
}

// A resource a JSON or binary option names, ready for a widget's loader.
struct LoadableResource {
    std::string name;
    int type = 0;
};
// The object member `key` of a JSON options object: its "resourceType"
// (0 when absent) and its "path" resolved for that type.
LoadableResource jsonResource(const rapidjson::Value& options, const char* key);
// A binary resource object: type at its third child, path resolved.
LoadableResource binaryResource(const BinaryDataDocument* document, const BinaryDataNode& resource);

// Calls visit(child, key, value) for each child of a binary options node
// (read once, BinaryOptions), in document order.
template <typename Visit>
void forEachOption(const BinaryOptions& options, Visit&& visit) {
    for (const BinaryOptions::Entry& entry : options) {
        visit(*entry.node, entry.key, entry.value);
    }
}

// The editor's file-data element: "Path", "Plist", and "Type" through
// typeOf (null: the type is not read and stays 0).
struct FileDataXml {
    std::string path;
    std::string plist;
    int type = 0;
};
using ResourceTypeOf = std::function<int(const char* text)>;
FileDataXml readFileData(const tinyxml2::XMLElement* element, const ResourceTypeOf& typeOf);
// The resource table of a file-data element; a sprite-frame resource
// (type 1) also notes its sheet in the reader registry when noteSheet.
uint32_t buildResource(FlatOptionsBuilder* builder, const FileDataXml& file, bool noteSheet);
// "Normal" and "Default" name a local file, every other text a frame.
int resourceTypeFromText(const char* text);

// An editor colour element: "A", "R", "G", "B", low 8 bits each.
flat::ColorRecord colorOf(const tinyxml2::XMLElement* element);

// The guarded load of a flat table's image: a local file only when it
// exists (else, with the frame fallback, a cached frame of that name), a
// frame only when the cache holds it; nothing otherwise, so the widget
// keeps the image it had.
void guardedLoad(const flat::ResourceRef* image, bool frameFallback,
                 const std::function<void(const std::string&, lark::ui::Widget::TextureSource)>& load);

// The widget reader's part of a table, on any node; nothing without one.
void applyBaseOptions(lark::Node* node, const flat::WidgetOptionTable* base);
// The content size of a table's widget part, when it has one.
void applyBaseSize(lark::ui::Widget* widget, const flat::WidgetOptionTable* base);
inline lark::Size sizeOf(const flat::SizeRecord& size) {
    return lark::Size(size.width(), size.height());
}
inline lark::Rect rectOf(const flat::RectRecord& rect) {
    return lark::Rect(rect.x(), rect.y(), rect.width(), rect.height());
}

// The text, or its translation by the current localization manager.
std::string displayedText(const flatbuffers::String* text, bool localized);
// A flat table's string, "" when absent.
inline std::string textOf(const flatbuffers::String* text) {
    return text != nullptr ? text->str() : std::string();
}
// The path of a flat table's font file when it names an existing file; ""
// otherwise.
std::string existingFontFile(const flat::ResourceRef* font);
// A font name from a UI file: the file of that name beside the UI file
// when there is one, else the name itself (a system font).
std::string fontFileOrName(const std::string& name);

// One image of a widget with several: its JSON key (also the binary
// attribute), its editor XML child and the widget's loading operation.
template <typename Kind>
struct ImageSlot {
    const char* key;
    ReaderKey binaryKey;
    const char* xmlChild;
    void (Kind::*load)(const std::string&, lark::ui::Widget::TextureSource);
};

template <typename Kind, size_t Count>
void loadJsonImages(Kind* widget, const rapidjson::Value& options, const ImageSlot<Kind> (&slots)[Count]) {
    for (const ImageSlot<Kind>& slot : slots) {
        const LoadableResource resource = jsonResource(options, slot.key);
        (widget->*slot.load)(resource.name, textureSource(resource.type));
    }
}

// True when the binary child was one of the images (loaded at once).
template <typename Kind, size_t Count>
bool loadBinaryImage(Kind* widget, const BinaryDataDocument* document, const BinaryDataNode& child,
                     ReaderKey key, const ImageSlot<Kind> (&slots)[Count]) {
    for (const ImageSlot<Kind>& slot : slots) {
        if (slot.binaryKey == key) {
            const LoadableResource resource = binaryResource(document, child);
            (widget->*slot.load)(resource.name, textureSource(resource.type));
            return true;
        }
    }
    return false;
}

// The images' file-data children of an editor element, built into
// resource tables in slot order (empty ones for missing children); a
// sprite-frame image notes its sheet in the reader registry.
template <typename Kind, size_t Count>
void buildXmlImages(const tinyxml2::XMLElement* element, FlatOptionsBuilder* builder,
                    const ImageSlot<Kind> (&slots)[Count], const ResourceTypeOf& typeOf,
                    uint32_t (&resources)[Count]) {
    FileDataXml files[Count];
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        for (size_t i = 0; i < Count; ++i) {
            if (std::strcmp(child->Name(), slots[i].xmlChild) == 0) {
                files[i] = readFileData(child, typeOf);
                if (files[i].type == 1) {
                    NodeReaderRegistry::noteSpriteSheet(builder, files[i].plist);
                }
            }
        }
    }
    for (size_t i = 0; i < Count; ++i) {
        resources[i] = buildResource(builder, files[i], false);
    }
}

// The guarded loads of a flat table's images, in slot order.
template <typename Kind, size_t Count>
void applyFlatImages(Kind* widget, const flat::ResourceRef* const (&images)[Count],
                     const ImageSlot<Kind> (&slots)[Count], bool frameFallback) {
    for (size_t i = 0; i < Count; ++i) {
        const auto load = slots[i].load;
        guardedLoad(images[i], frameFallback,
                    [widget, load](const std::string& path, lark::ui::Widget::TextureSource source) {
                        (widget->*load)(path, source);
                    });
    }
}

// The outline and shadow of a label as the editor XML gives them.
struct LabelEffectsXml {
    bool outlineOn = false;
    int outlineWidth = 1;
    flat::ColorRecord outlineTint{255, 0, 0, 0};
    bool shadowOn = false;
    float shadowDx = 2.0f;
    float shadowDy = -2.0f;
    int shadowSoftness = 0;
    flat::ColorRecord shadowTint{255, 0, 0, 0};

    // True when the attribute or child element is one of the effects'.
    bool readAttribute(const char* name, const char* text);
    bool readChild(const tinyxml2::XMLElement* child);
};

inline lark::Color4B color4Of(const flat::ColorRecord& color) {
    return lark::Color4B(color.r(), color.g(), color.b(), color.a());
}

// Outline and shadow of a flat table on a label (or a text widget), each
// only when on and its colour is present.
template <typename Table, typename Target>
void applyLabelEffects(const Table* options, Target* target) {
    if (options->outlineOn() && options->outlineTint() != nullptr) {
        target->enableOutline(color4Of(*options->outlineTint()), options->outlineWidth());
    }
    if (options->shadowOn() && options->shadowTint() != nullptr) {
        target->enableShadow(color4Of(*options->shadowTint()),
                             lark::Size(options->shadowDx(), options->shadowDy()), options->shadowSoftness());
    }
}

}  // namespace leaf_options
}  // namespace larkstudio
