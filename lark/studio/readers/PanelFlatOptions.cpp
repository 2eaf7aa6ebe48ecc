/*
 * Turns a panel's XML element into the values and the resource table that a reader needs to build
 * its own option table, and casts widgets to Layout for the readers. The XML is read in two
 * passes, attributes before children, because the meaning of the size child depends on an
 * attribute. Only after both passes are the strings and the resource table written to the builder,
 * and their offset travels back in the result.
 */
#include "lark/studio/readers/PanelFlatOptions.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace larkstudio {
namespace panel_options {

using namespace reader_text;

namespace {

// The alpha comes first in the record and is fixed at 255; only R, G and B are read from the
// element. Each is cut to its low 8 bits, so 300 gives 44.
flat::ColorRecord opaqueColorOf(const tinyxml2::XMLElement* element) {
    return flat::ColorRecord(255, lowByte(toInt(element->Attribute("R"))),
                             lowByte(toInt(element->Attribute("G"))),
                             lowByte(toInt(element->Attribute("B"))));
}

bool panelNameIs(const char* name, const char* expected) {
    return std::strcmp(name, expected) == 0;
}

}  // namespace

// With a memo the cast is asked of it, otherwise dynamic_cast does the work. A null widget brings
// no log line.
lark::ui::Layout* layoutOf(lark::ui::Widget* widget, const char* reader, CastMemo<lark::ui::Layout>* memo) {
    auto* layout = memo != nullptr ? memo->cast(widget) : dynamic_cast<lark::ui::Layout*>(widget);
    if (layout == nullptr && widget != nullptr) {
        lark::log("%s: widget \"%s\" (%s) is no Layout; only its common properties are read", reader,
                  lark::printableName(widget->getName()).c_str(), widget->getDescription().c_str());
    }
    return layout;
}

// The element and the builder must not be null: the caller checks them. Values the element does
// not carry keep the defaults of PanelXml, such as an opacity of 255.
PanelXml readPanelXml(const tinyxml2::XMLElement* element, FlatOptionsBuilder* builder,
                      uint32_t baseOptions) {
    PanelXml panel;
    panel.baseOptions = baseOptions;
    // The insets arrive as four separate attributes in no fixed order, so they are gathered here
    // and made into one record after the loop.
    float insetX = 0, insetY = 0, insetWidth = 0, insetHeight = 0;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* name = a->Name();
        const char* text = a->Value();
        if (panelNameIs(name, "ClipAble"))
            panel.clipping = xmlTrue(text);
        else if (panelNameIs(name, "ComboBoxIndex"))
            panel.colorType = toInt(text);
        else if (panelNameIs(name, "BackColorAlpha"))
            panel.backgroundOpacity = lowByte(toInt(text));
        else if (panelNameIs(name, "Scale9Enable"))
            panel.nineSlice = xmlTrue(text);
        else if (panelNameIs(name, "Scale9OriginX"))
            insetX = xmlToFloat(text);
        else if (panelNameIs(name, "Scale9OriginY"))
            insetY = xmlToFloat(text);
        else if (panelNameIs(name, "Scale9Width"))
            insetWidth = xmlToFloat(text);
        else if (panelNameIs(name, "Scale9Height"))
            insetHeight = xmlToFloat(text);
    }
    panel.insets = flat::RectRecord(insetX, insetY, insetWidth, insetHeight);

    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (panelNameIs(name, "Size")) {
            // The flag is final by now. Without it the size stays 0 x 0, and applyPanelSize turns
            // to the common options' size instead.
            if (panel.nineSlice) {
                panel.nineSliceSize =
                    flat::SizeRecord(xmlToFloat(child->Attribute("X")), xmlToFloat(child->Attribute("Y")));
            }
        } else if (panelNameIs(name, "SingleColor")) {
            panel.solid = opaqueColorOf(child);
        } else if (panelNameIs(name, "FirstColor")) {
            panel.start = opaqueColorOf(child);
        } else if (panelNameIs(name, "EndColor")) {
            panel.end = opaqueColorOf(child);
        } else if (panelNameIs(name, "ColorVector")) {
            panel.vector = flat::VectorRecord(xmlToFloat(child->Attribute("ScaleX")),
                                              xmlToFloat(child->Attribute("ScaleY")));
        } else if (panelNameIs(name, "FileData")) {
            for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a != nullptr; a = a->Next()) {
                if (panelNameIs(a->Name(), "Path")) {
                    panel.path = a->Value();
                } else if (panelNameIs(a->Name(), "Type")) {
                    panel.resourceType = resourceTypeFromText(a->Value());
                } else if (panelNameIs(a->Name(), "Plist")) {
                    panel.plist = a->Value();
                }
            }
            // Tested after the attribute loop, so that Type and Plist may stand in either order.
            if (panel.resourceType == 1) {
                NodeReaderRegistry::noteSpriteSheet(builder, panel.plist);
            }
        }
    }
    // Both strings must be finished before the table that refers to them is started. The table is
    // built even with an empty path, which applyPanelBackground takes as no image.
    const auto path = builder->CreateString(panel.path);
    const auto plist = builder->CreateString(panel.plist);
    panel.resource = flat::CreateResourceRef(*builder, path, plist, panel.resourceType).o;
    return panel;
}

}  // namespace panel_options
}  // namespace larkstudio
