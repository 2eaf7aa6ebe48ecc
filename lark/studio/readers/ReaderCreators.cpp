#include "lark/studio/readers/ReaderCreators.h"

#include "lark/studio/readers/LayoutReader.h"
#include "lark/studio/readers/ListViewReader.h"
#include "lark/studio/readers/NodeReaders.h"
#include "lark/studio/readers/PageViewReader.h"
#include "lark/studio/readers/ScrollViewReader.h"

namespace larkstudio {

// The readers of the leaf widgets (button, check box, image view, texts,
// text field, loading bar, slider) join these lists where they land, in the
// places their names hold in the editor's order.
const std::vector<ReaderCreator>& registryReaderCreators() {
    static const std::vector<ReaderCreator> creators = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"SpriteReader", &SpriteReader::createInstance},
        {"ParticleReader", &ParticleReader::createInstance},
        {"GameMapReader", &GameMapReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
    };
    return creators;
}

const std::vector<ReaderCreator>& uiFileReaderCreators() {
    static const std::vector<ReaderCreator> creators = {
        {"LayoutReader", &LayoutReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
    };
    return creators;
}

}  // namespace larkstudio
