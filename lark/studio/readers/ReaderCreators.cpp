/*
 * Two fixed lists pair each reader's name with the function that yields its instance. Each list is
 * a function-local static, built on the first call and shared by reference afterwards, so neither
 * depends on the order in which other globals are initialised. The thirteen widget readers stand
 * in both lists, in different orders; the five node readers stand only in the registry's. A new
 * widget reader therefore needs an entry in each.
 */
#include "lark/studio/readers/ReaderCreators.h"

#include "lark/studio/readers/ButtonReader.h"
#include "lark/studio/readers/CheckBoxReader.h"
#include "lark/studio/readers/ImageViewReader.h"
#include "lark/studio/readers/LayoutReader.h"
#include "lark/studio/readers/ListViewReader.h"
#include "lark/studio/readers/LoadingBarReader.h"
#include "lark/studio/readers/NodeReaders.h"
#include "lark/studio/readers/PageViewReader.h"
#include "lark/studio/readers/ScrollViewReader.h"
#include "lark/studio/readers/SliderReader.h"
#include "lark/studio/readers/TextAtlasReader.h"
#include "lark/studio/readers/TextBMFontReader.h"
#include "lark/studio/readers/TextFieldReader.h"
#include "lark/studio/readers/TextReader.h"

namespace larkstudio {

const std::vector<ReaderCreator>& registryReaderCreators() {
    // The entries hold the address of createInstance and do not call it, so building the list
    // creates no reader. The names are string literals, so the plain char pointers stay valid for
    // the whole run.
    static const std::vector<ReaderCreator> creators = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"SpriteReader", &SpriteReader::createInstance},
        {"ParticleReader", &ParticleReader::createInstance},
        {"GameMapReader", &GameMapReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
    };
    return creators;
}

// Holds no NodeReader, SingleNodeReader, SpriteReader, ParticleReader or GameMapReader. The order
// is this list's own: SliderReader comes third here but ninth among the registry's widget readers,
// so neither list can be made by slicing the other.
const std::vector<ReaderCreator>& uiFileReaderCreators() {
    static const std::vector<ReaderCreator> creators = {
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
    };
    return creators;
}

}  // namespace larkstudio
