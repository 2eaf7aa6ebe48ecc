/*
 * Gives the leaf widget readers their common steps for images, fonts, texts and label effects. On
 * the way in, JSON and binary resources become a name and type for a widget's loader, and editor
 * XML becomes plain structs that are then written as FlatBuffers tables. On the way out, tables
 * are applied with checks that a file or cached frame exists, so that a missing image leaves the
 * widget alone. The functions keep no state of their own, but they consult shared managers for
 * files, frames, localization and the resource directory.
 */
#include "lark/studio/readers/LeafReaderSupport.h"

#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/LocalizationManager.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/NodeReaderRegistry.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/studio/readers/WidgetReader.h"

namespace larkstudio {
namespace leaf_options {

using lark::ui::Widget;
using namespace reader_text;

namespace {

// Neither argument may be null, since strcmp does not accept it; text that may be null goes
// through orEmpty first.
bool nameIs(const char* name, const char* expected) {
    return std::strcmp(name, expected) == 0;
}

}  // namespace

void logOtherClass(const lark::Node* node, const char* reader) {
    lark::log("%s: \"%s\" is a %s; only its common properties are read", reader,
              lark::printableName(node->getName()).c_str(), node->getDescription().c_str());
}

LoadableResource jsonResource(const rapidjson::Value& options, const char* key) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const rapidjson::Value& resource = json->getObject(options, key);
    LoadableResource loadable;
    // Must be set before the name, because the path is resolved according to the type.
    loadable.type = json->getInt(resource, "resourceType");
    loadable.name = WidgetReader::resolveResourcePath(resource, "path", loadable.type);
    return loadable;
}

LoadableResource binaryResource(const BinaryDataDocument* document, const BinaryDataNode& resource) {
    LoadableResource loadable;
    loadable.type = WidgetReader::resourceTypeFromBinary(document, &resource);
    loadable.name = WidgetReader::resolveResourcePathFromBinary(document, &resource, loadable.type);
    return loadable;
}

int resourceTypeFromText(const char* text) {
    // Null counts as empty text and therefore gives 1, a frame, like any other unknown word.
    return nameIs(orEmpty(text), "Normal") || nameIs(orEmpty(text), "Default") ? 0 : 1;
}

// The element must not be null. Attributes may come in any order, and one that is missing leaves
// its field at the default: an empty string or type 0.
FileDataXml readFileData(const tinyxml2::XMLElement* element, const ResourceTypeOf& typeOf) {
    FileDataXml file;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        if (nameIs(a->Name(), "Path")) {
            file.path = a->Value();
        } else if (nameIs(a->Name(), "Plist")) {
            file.plist = a->Value();
        } else if (nameIs(a->Name(), "Type") && typeOf) {
            // An empty typeOf is tested before the call because calling an empty std::function
            // throws.
            file.type = typeOf(a->Value());
        }
    }
    return file;
}

uint32_t buildResource(FlatOptionsBuilder* builder, const FileDataXml& file, bool noteSheet) {
    // buildXmlImages passes false here, since it has already noted the sheets while reading the
    // children.
    if (noteSheet && file.type == 1) {
        NodeReaderRegistry::noteSpriteSheet(builder, file.plist);
    }
    // Both strings have to be finished before the table is begun, as FlatBuffers cannot nest them.
    const auto path = builder->CreateString(file.path);
    const auto plist = builder->CreateString(file.plist);
    return flat::CreateResourceRef(*builder, path, plist, file.type).o;
}

flat::ColorRecord colorOf(const tinyxml2::XMLElement* element) {
    // The record takes alpha first, while Color4B takes it last; color4Of makes the switch. A 255,
    // R 10, G 20, B 30 is stored in that order and comes out as (10, 20, 30, 255).
    return flat::ColorRecord(lowByte(toInt(element->Attribute("A"))), lowByte(toInt(element->Attribute("R"))),
                             lowByte(toInt(element->Attribute("G"))),
                             lowByte(toInt(element->Attribute("B"))));
}

void guardedLoad(const flat::ResourceRef* image, bool frameFallback,
                 const std::function<void(const std::string&, Widget::TextureSource)>& load) {
    if (image == nullptr || image->path() == nullptr) {
        return;
    }
    const std::string path = image->path()->str();
    // A lambda, so the cache is searched only on the branches that need the answer.
    const auto frameCached = [&] {
        return lark::SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr;
    };
    // For type 0 the file wins over the cache. If "a.png" is no file but a cached frame has that
    // name, it loads as SPRITE_FRAME with the fallback on, and nothing loads with it off. Types
    // other than 0 and 1 load nothing.
    if (image->resourceType() == 0) {
        if (!path.empty() && lark::FileUtils::getInstance()->isFileExist(path)) {
            load(path, Widget::TextureSource::FILE);
        } else if (frameFallback && frameCached()) {
            load(path, Widget::TextureSource::SPRITE_FRAME);
        }
    } else if (image->resourceType() == 1 && frameCached()) {
        load(path, Widget::TextureSource::SPRITE_FRAME);
    }
}

void applyBaseOptions(lark::Node* node, const flat::WidgetOptionTable* base) {
    // Generated FlatBuffers tables inherit from Table privately, so a plain conversion does not
    // compile and the cast is needed.
    WidgetReader::getInstance()->applyFlatOptions(node, reinterpret_cast<const flatbuffers::Table*>(base));
}

void applyBaseSize(Widget* widget, const flat::WidgetOptionTable* base) {
    if (widget != nullptr && base != nullptr && base->size() != nullptr) {
        widget->setContentSize(sizeOf(*base->size()));
    }
}

std::string displayedText(const flatbuffers::String* text, bool localized) {
    const std::string source = textOf(text);
    // The manager is asked for only when the text is marked localized; without a current manager
    // the source text is shown unchanged.
    ILocalizationManager* manager = localized ? ILocalizationManager::getCurrent() : nullptr;
    return manager != nullptr ? manager->lookupText(source) : source;
}

std::string existingFontFile(const flat::ResourceRef* font) {
    if (font == nullptr || font->path() == nullptr || font->path()->size() == 0) {
        return std::string();
    }
    const std::string path = font->path()->str();
    return lark::FileUtils::getInstance()->isFileExist(path) ? path : std::string();
}

std::string fontFileOrName(const std::string& name) {
    const std::string path = GUIReader::getInstance()->getResourceDirectory() + name;
    // The directory is only prepended, so a name that matches a file comes back with the directory
    // in front, while any other comes back exactly as given.
    return !name.empty() && lark::FileUtils::getInstance()->isFileExist(path) ? path : name;
}

// False tells the caller that the attribute is not an effect and is still its own to handle.
// Fields without an attribute keep the defaults of the struct.
bool LabelEffectsXml::readAttribute(const char* name, const char* text) {
    if (nameIs(name, "OutlineEnabled"))
        outlineOn = xmlTrue(text);
    else if (nameIs(name, "OutlineSize"))
        outlineWidth = toInt(text);
    else if (nameIs(name, "ShadowEnabled"))
        shadowOn = xmlTrue(text);
    else if (nameIs(name, "ShadowOffsetX"))
        shadowDx = xmlToFloat(text);
    else if (nameIs(name, "ShadowOffsetY"))
        shadowDy = xmlToFloat(text);
    else if (nameIs(name, "ShadowBlurRadius"))
        shadowSoftness = toInt(text);
    else
        return false;
    return true;
}

bool LabelEffectsXml::readChild(const tinyxml2::XMLElement* child) {
    if (nameIs(child->Name(), "OutlineColor")) {
        outlineTint = colorOf(child);
    } else if (nameIs(child->Name(), "ShadowColor")) {
        shadowTint = colorOf(child);
    } else {
        return false;
    }
    return true;
}

}  // namespace leaf_options
}  // namespace larkstudio
