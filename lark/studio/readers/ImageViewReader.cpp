/*
 * Sets an image view's texture, nine-slice switch, size and cap insets from JSON options, from
 * binary studio data, or from editor XML. The JSON and binary methods write to the widget
 * directly. XML takes two steps: createFlatOptionsFromXml packs the element into a table, and
 * applyFlatOptions later sets a node from such a table. The common properties go through the base
 * reader or shared helpers in each form, and a widget of another class still gets them, since only
 * the image steps depend on the widgetAs cast.
 */
#include "lark/studio/readers/ImageViewReader.h"

#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/ImageView.h"

namespace larkstudio {

using lark::ui::ImageView;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kImageViewReaderName = "ImageViewReader";

}  // namespace

LARK_STUDIO_READER_INSTANCE(ImageViewReader)

int ImageViewReader::resourceTypeFromText(const char* text) {
    // The qualifier is needed: inside the class the bare name finds this method first, which would
    // then call itself without end.
    return leaf_options::resourceTypeFromText(text);
}

void ImageViewReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (ImageView* image = widgetAs<ImageView>(widget, kImageViewReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        // An absent or empty path skips the load, so the image keeps the texture it had.
        const char* path = json->getString(json->getObject(options, "fileNameData"), "path");
        if (path != nullptr && path[0] != '\0') {
            const LoadableResource resource = jsonResource(options, "fileNameData");
            image->loadTexture(resource.name, textureSource(resource.type));
        }
        const bool nineSlice = json->getBool(options, "scale9Enable");
        image->setScale9Enabled(nineSlice);
        // Size and insets are read only with nine-slice on. Options that give just the switch get
        // a size of 80 by 80 and a 1 by 1 cap inset.
        if (nineSlice) {
            image->setContentSize(lark::Size(json->getFloat(options, "scale9Width", 80.0f),
                                             json->getFloat(options, "scale9Height", 80.0f)));
            image->setCapInsets(lark::Rect(json->getFloat(options, "capInsetsX"),
                                           json->getFloat(options, "capInsetsY"),
                                           json->getFloat(options, "capInsetsWidth", 1.0f),
                                           json->getFloat(options, "capInsetsHeight", 1.0f)));
        }
    }
    WidgetReader::applyJsonColorProperties(widget, options);
}

void ImageViewReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                            const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    const BinaryOptions decoded(document, options);
    applyBinaryCommon(widget, decoded);
    ImageView* image = widgetAs<ImageView>(widget, kImageViewReaderName);
    // The null return comes before this call, so each begin is matched by the endBasicProperties
    // after the loop.
    beginBasicProperties(widget);
    lark::Rect insets;
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        // The image test stands last so that common keys are applied to a widget of another class
        // too; only the image keys below are dropped for it.
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            applyRecordBinaryKey(widget, key, value) || image == nullptr) {
            return;
        }
        if (key == ReaderKey::Scale9Enable) {
            image->setScale9Enabled(toBool(value));
        } else if (key == ReaderKey::FileNameData) {
            const LoadableResource resource = binaryResource(document, child);
            image->loadTexture(resource.name, textureSource(resource.type));
        } else if (key == ReaderKey::Scale9Width) {
            // Width and height come as separate keys, so each keeps the other side as it is now:
            // from 40 by 30, a width of 100 asks for 100 by 30, and a height of 50 then asks for
            // 100 by 50.
            image->setContentSize(lark::Size(toFloat(value), image->getContentSize().height));
        } else if (key == ReaderKey::Scale9Height) {
            image->setContentSize(lark::Size(image->getContentSize().width, toFloat(value)));
        } else if (key == ReaderKey::CapInsetsX) {
            insets.origin.x = toFloat(value);
        } else if (key == ReaderKey::CapInsetsY) {
            insets.origin.y = toFloat(value);
        } else if (key == ReaderKey::CapInsetsWidth) {
            insets.size.width = toFloat(value);
        } else if (key == ReaderKey::CapInsetsHeight) {
            insets.size.height = toFloat(value);
        }
    });
    // The insets wait until all keys are seen, because their four parts and the nine-slice switch
    // are separate keys that may come in any order.
    if (image != nullptr && image->isScale9Enabled()) {
        image->setCapInsets(insets);
    }
    endBasicProperties(widget);
}

uint32_t ImageViewReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                   FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // FlatBuffers does not allow a table to be started inside another, so the base and resource
    // tables are finished before the option table that holds their offsets.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    bool nineSlice = false;
    float x = 0, y = 0, width = 0, height = 0;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "Scale9Enable") {
            nineSlice = nineSlice || xmlTrue(a->Value());
        } else if (name == "Scale9OriginX") {
            x = xmlToFloat(a->Value());
        } else if (name == "Scale9OriginY") {
            y = xmlToFloat(a->Value());
        } else if (name == "Scale9Width") {
            // Scale9Width and Scale9Height are the size of the cap insets here, whereas the binary
            // keys of those names set the content size. In XML that comes from the Size child.
            width = xmlToFloat(a->Value());
        } else if (name == "Scale9Height") {
            height = xmlToFloat(a->Value());
        }
    }
    flat::SizeRecord size(0, 0);
    uint32_t resource = 0;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // This relies on the attributes having been read first: without nine-slice the Size child
        // is passed over and the stored size stays 0 by 0.
        if (name == "Size" && nineSlice) {
            size = flat::SizeRecord(xmlToFloat(child->Attribute("X")), xmlToFloat(child->Attribute("Y")));
        } else if (name == "FileData") {
            resource = buildResource(builder, readFileData(child, &resourceTypeFromText), true);
        }
    }
    // Offset 0 means that no FileData child gave a resource, so one is built from an empty
    // FileDataXml.
    if (resource == 0) {
        resource = buildResource(builder, FileDataXml(), false);
    }
    const flat::RectRecord insets(x, y, width, height);
    return flat::CreateImageViewOptionTable(*builder, base, resource, &insets, &size, nineSlice).o;
}

void ImageViewReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    // The cast checks nothing: the table must be laid out as an ImageViewOptionTable, as
    // createFlatOptionsFromXml builds it.
    const auto* options = reinterpret_cast<const flat::ImageViewOptionTable*>(table);
    ImageView* image = widgetAs<ImageView>(node, kImageViewReaderName);
    if (image != nullptr) {
        guardedLoad(options->image(), true, [image](const std::string& path, Widget::TextureSource source) {
            image->loadTexture(path, source);
        });
        image->setScale9Enabled(options->nineSliceOn());
    }
    applyBaseOptions(node, options->baseOptions());
    if (image == nullptr) {
        return;
    }
    // The size is set after the base options, with nine-slice taking its own stored size and a
    // plain image the one in the base options.
    if (options->nineSliceOn()) {
        image->setUnifySizeEnabled(false);
        image->ignoreContentAdaptWithSize(false);
        if (const flat::SizeRecord* size = options->nineSliceSize()) {
            image->setContentSize(sizeOf(*size));
        }
        if (const flat::RectRecord* insets = options->nineSliceInsets()) {
            image->setCapInsets(rectOf(*insets));
        }
    } else {
        applyBaseSize(image, options->baseOptions());
    }
}

lark::Node* ImageViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    ImageView* image = ImageView::create();
    if (image != nullptr) {
        // Null options return early there, leaving the new view as created.
        applyFlatOptions(image, options);
    }
    return image;
}

}  // namespace larkstudio
