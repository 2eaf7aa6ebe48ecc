// Editor XML to flat option tables (the property readers'
// createFlatOptionsFromXml) and back onto nodes: a byte choosing the
// reader, then the XML. Every element of the document, up to a bound, is
// built into a table of the chosen reader's kind; the finished buffer must
// verify as that table, and the table is applied to a node of the reader's
// own kind and to a plain node (a node of another class gets what fits).
#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Node.h"
#include "lark/studio/readers/ButtonReader.h"
#include "lark/studio/readers/CheckBoxReader.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/ImageViewReader.h"
#include "lark/studio/readers/LayoutReader.h"
#include "lark/studio/readers/ListViewReader.h"
#include "lark/studio/readers/LoadingBarReader.h"
#include "lark/studio/readers/NodeReaders.h"
#include "lark/studio/readers/PageViewReader.h"
#include "lark/studio/readers/ReaderOptions_generated.h"
#include "lark/studio/readers/ScrollViewReader.h"
#include "lark/studio/readers/SliderReader.h"
#include "lark/studio/readers/TextAtlasReader.h"
#include "lark/studio/readers/TextBMFontReader.h"
#include "lark/studio/readers/TextFieldReader.h"
#include "lark/studio/readers/TextReader.h"
#include "lark/studio/readers/WidgetReader.h"

namespace lark {
namespace fuzz {
namespace {

constexpr int kMaxFuzzElements = 64;

template <typename Table>
bool verifiesAs(larkstudio::FlatOptionsBuilder& builder) {
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    return verifier.VerifyBuffer<Table>(nullptr);
}

struct XmlReaderCase {
    larkstudio::NodeReaderProtocol* reader;
    bool (*verify)(larkstudio::FlatOptionsBuilder&);
    // Whether the reader may create its node from the table (the particle
    // and tile-map readers would load the files the XML names).
    bool creates;
};

void exerciseElement(const XmlReaderCase& c, const tinyxml2::XMLElement* element) {
    larkstudio::FlatOptionsBuilder builder;
    const uint32_t offset = c.reader->createFlatOptionsFromXml(element, &builder);
    fuzzCheck(offset != 0, "EditorXmlOptions", "a table is built for every element");
    builder.Finish(flatbuffers::Offset<flatbuffers::Table>(offset));
    fuzzCheck(c.verify(builder), "EditorXmlOptions", "the buffer verifies as the reader's table");
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    if (c.creates) {
        c.reader->createNodeFromFlatOptions(table);
    }
    c.reader->applyFlatOptions(Node::create(), table);
}

}  // namespace

void fuzzEditorXmlOptions(const uint8_t* data, size_t size) {
    using namespace larkstudio;
    const XmlReaderCase cases[] = {
        {WidgetReader::getInstance(), &verifiesAs<flat::WidgetOptionTable>, true},
        {LayoutReader::getInstance(), &verifiesAs<flat::LayoutOptionTable>, true},
        {ScrollViewReader::getInstance(), &verifiesAs<flat::ScrollViewOptionTable>, true},
        {ListViewReader::getInstance(), &verifiesAs<flat::ListViewOptionTable>, true},
        {PageViewReader::getInstance(), &verifiesAs<flat::PageViewOptionTable>, true},
        {NodeReader::getInstance(), &verifiesAs<flat::WidgetOptionTable>, true},
        {SingleNodeReader::getInstance(), &verifiesAs<flat::SingleNodeOptionTable>, true},
        {SpriteReader::getInstance(), &verifiesAs<flat::SpriteOptionTable>, true},
        {ParticleReader::getInstance(), &verifiesAs<flat::ParticleOptionTable>, false},
        {GameMapReader::getInstance(), &verifiesAs<flat::GameMapOptionTable>, false},
        {ButtonReader::getInstance(), &verifiesAs<flat::ButtonOptionTable>, true},
        {CheckBoxReader::getInstance(), &verifiesAs<flat::CheckBoxOptionTable>, true},
        {ImageViewReader::getInstance(), &verifiesAs<flat::ImageViewOptionTable>, true},
        {TextBMFontReader::getInstance(), &verifiesAs<flat::TextBMFontOptionTable>, true},
        {TextReader::getInstance(), &verifiesAs<flat::TextOptionTable>, true},
        {TextFieldReader::getInstance(), &verifiesAs<flat::TextFieldOptionTable>, true},
        {TextAtlasReader::getInstance(), &verifiesAs<flat::TextAtlasOptionTable>, true},
        {LoadingBarReader::getInstance(), &verifiesAs<flat::LoadingBarOptionTable>, true},
        {SliderReader::getInstance(), &verifiesAs<flat::SliderOptionTable>, true},
    };
    FuzzInput input(data, size);
    const XmlReaderCase& chosen = cases[input.byte() % (sizeof(cases) / sizeof(cases[0]))];
    const Bytes bytes = input.rest();
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS) {
        return;
    }
    // Document order, depth first, without recursion.
    int budget = kMaxFuzzElements;
    for (const tinyxml2::XMLElement* element = document.FirstChildElement(); element != nullptr && budget > 0;
         --budget) {
        exerciseElement(chosen, element);
        if (const tinyxml2::XMLElement* child = element->FirstChildElement()) {
            element = child;
            continue;
        }
        while (element != nullptr && element->NextSiblingElement() == nullptr) {
            element = element->Parent() != nullptr ? element->Parent()->ToElement() : nullptr;
        }
        element = element != nullptr ? element->NextSiblingElement() : nullptr;
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace fuzz
}  // namespace lark
