// Bitmap-font and system-font labels.
#include "lark/base/FontDefinition.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/builder/ConcreteLoaders.h"
#include "lark/text/Label.h"

namespace larkbuilder {

LKB_DEFINE_LOADER_CREATE(LabelBMFontLoader)
LKB_DEFINE_LOADER_CREATE(LabelTTFLoader)

namespace {

// The colour, opacity and blending every label loader knows; false for
// other names.
bool applyLabelLook(lark::Node* node, const std::string& name, const lark::Color3B* color,
                    const uint8_t* opacity, const lark::BlendFunc* blend) {
    // The one pointer that is not null tells which kind of property is being applied, so a match
    // needs both the kind and the name. A byte named "color" matches nothing here, because its
    // colour pointer is null, and comes back as false.
    if (color != nullptr && isNamed(name, "color")) {
        node->setColor(*color);
        return true;
    }
    if (opacity != nullptr && isNamed(name, "opacity")) {
        node->setOpacity(*opacity);
        return true;
    }
    if (blend != nullptr && isNamed(name, "blendFunc")) {
        // The cast rests on the node coming from a makeNode() below, both of which create a Label.
        // Colour and opacity need no cast, being set through Node.
        static_cast<lark::Label*>(node)->setBlendFunc(*blend);
        return true;
    }
    // False sends the caller on to NodeLoader, which logs the name as unexpected.
    return false;
}

}  // namespace

lark::Node* LabelBMFontLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    // Font and text are not given here: they arrive afterwards as properties, through
    // applyFontFile() and applyText().
    return lark::Label::create();
}

void LabelBMFontLoader::applyFontFile(lark::Node* node, lark::Node* parent, const std::string& name,
                                      const std::string& value, LKBReader* reader) {
    if (isNamed(name, "fntFile")) {
        // The path already has the reader's root path in front, put there by
        // NodeLoader::parseAndApply(), so nothing may be added here.
        static_cast<lark::Label*>(node)->setBMFontFilePath(value, lark::Vec2::ZERO, 0.0f);
    } else {
        NodeLoader::applyFontFile(node, parent, name, value, reader);
    }
}

void LabelBMFontLoader::applyText(lark::Node* node, lark::Node* parent, const std::string& name,
                                  const std::string& value, LKBReader* reader) {
    if (isNamed(name, "string")) {
        static_cast<lark::Label*>(node)->setString(value);
    } else {
        NodeLoader::applyText(node, parent, name, value, reader);
    }
}

void LabelBMFontLoader::applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                                   const lark::Color3B& value, LKBReader* reader) {
    if (!applyLabelLook(node, name, &value, nullptr, nullptr)) {
        NodeLoader::applyColor(node, parent, name, value, reader);
    }
}

void LabelBMFontLoader::applyByte(lark::Node* node, lark::Node* parent, const std::string& name,
                                  uint8_t value, LKBReader* reader) {
    if (!applyLabelLook(node, name, nullptr, &value, nullptr)) {
        NodeLoader::applyByte(node, parent, name, value, reader);
    }
}

void LabelBMFontLoader::applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                       const lark::BlendFunc& value, LKBReader* reader) {
    if (!applyLabelLook(node, name, nullptr, nullptr, &value)) {
        NodeLoader::applyBlendFunc(node, parent, name, value, reader);
    }
}

lark::Node* LabelTTFLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    // Font name, size, alignment and dimensions arrive as separate properties in the document's
    // order, so no setter below may count on another having run.
    return lark::Label::create();
}

void LabelTTFLoader::applyFontName(lark::Node* node, lark::Node* parent, const std::string& name,
                                   const std::string& value, LKBReader* reader) {
    if (isNamed(name, "fontName")) {
        // Taken as read: unlike a bitmap font's path, a font name gets no root path in front.
        static_cast<lark::Label*>(node)->setSystemFontName(value);
    } else {
        NodeLoader::applyFontName(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::applyText(lark::Node* node, lark::Node* parent, const std::string& name,
                               const std::string& value, LKBReader* reader) {
    if (isNamed(name, "string")) {
        static_cast<lark::Label*>(node)->setString(value);
    } else {
        NodeLoader::applyText(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::applyScaledFloat(lark::Node* node, lark::Node* parent, const std::string& name,
                                      float value, LKBReader* reader) {
    if (isNamed(name, "fontSize")) {
        // The size is final here: parseScaledFloat() has already multiplied it by the resolution
        // scale when the document gave it type 1.
        static_cast<lark::Label*>(node)->setSystemFontSize(value);
    } else {
        NodeLoader::applyScaledFloat(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::applyLabeledInteger(lark::Node* node, lark::Node* parent, const std::string& name,
                                         int32_t value, LKBReader* reader) {
    auto* label = static_cast<lark::Label*>(node);
    // Checked before the casts below, so that no other number is turned into an alignment. A value
    // of 3 is logged and the label keeps the alignment it had; reading of the document goes on.
    const bool known = value >= 0 && value <= 2;
    // The names are tested together with the range, so a property with another name still reaches
    // NodeLoader whatever its number is.
    if ((isNamed(name, "horizontalAlignment") || isNamed(name, "verticalAlignment")) && !known) {
        lark::log("LabelTTFLoader: alignment %d of '%s' is none of 0, 1, 2", value,
                  lark::printableName(name).c_str());
    } else if (isNamed(name, "horizontalAlignment")) {
        // setAlignment() takes both directions at once, so the other one is read back from the
        // label. This lets the two alignment properties come in either order without one undoing
        // the other.
        label->setAlignment(static_cast<lark::TextHAlignment>(value), label->getVerticalAlignment());
    } else if (isNamed(name, "verticalAlignment")) {
        label->setAlignment(label->getHorizontalAlignment(), static_cast<lark::TextVAlignment>(value));
    } else {
        NodeLoader::applyLabeledInteger(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::applySize(lark::Node* node, lark::Node* parent, const std::string& name,
                               const lark::Size& value, LKBReader* reader) {
    if (isNamed(name, "dimensions")) {
        // Width and height have already been resolved against the parent's container size by
        // parseSize().
        static_cast<lark::Label*>(node)->setDimensions(value.width, value.height);
    } else {
        NodeLoader::applySize(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                                const lark::Color3B& value, LKBReader* reader) {
    // Goes through the same helper as the bitmap-font label, so a look added there serves both
    // loaders.
    if (!applyLabelLook(node, name, &value, nullptr, nullptr)) {
        NodeLoader::applyColor(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                               LKBReader* reader) {
    if (!applyLabelLook(node, name, nullptr, &value, nullptr)) {
        NodeLoader::applyByte(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                    const lark::BlendFunc& value, LKBReader* reader) {
    if (!applyLabelLook(node, name, nullptr, nullptr, &value)) {
        NodeLoader::applyBlendFunc(node, parent, name, value, reader);
    }
}

}  // namespace larkbuilder
