// The editor property readers an editor file may name, entered in the
// object factory before main; each creator gives the reader's process-wide
// instance. Built into every program that uses the editor readers
// (lark_studio_linked), not into the layer's archive, where a linker would
// drop records nothing refers to.
#include "lark/base/ObjectFactory.h"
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
#include "lark/studio/readers/WidgetReader.h"

namespace larkstudio {
namespace {

using TInfo = lark::ObjectFactory::TInfo;

const TInfo kButtonReaderType("ButtonReader", &ButtonReader::createInstance);
const TInfo kCheckBoxReaderType("CheckBoxReader", &CheckBoxReader::createInstance);
const TInfo kGameMapReaderType("GameMapReader", &GameMapReader::createInstance);
const TInfo kImageViewReaderType("ImageViewReader", &ImageViewReader::createInstance);
const TInfo kLayoutReaderType("LayoutReader", &LayoutReader::createInstance);
const TInfo kListViewReaderType("ListViewReader", &ListViewReader::createInstance);
const TInfo kLoadingBarReaderType("LoadingBarReader", &LoadingBarReader::createInstance);
const TInfo kNodeReaderType("NodeReader", &NodeReader::createInstance);
const TInfo kPageViewReaderType("PageViewReader", &PageViewReader::createInstance);
const TInfo kParticleReaderType("ParticleReader", &ParticleReader::createInstance);
const TInfo kScrollViewReaderType("ScrollViewReader", &ScrollViewReader::createInstance);
const TInfo kSingleNodeReaderType("SingleNodeReader", &SingleNodeReader::createInstance);
const TInfo kSliderReaderType("SliderReader", &SliderReader::createInstance);
const TInfo kSpriteReaderType("SpriteReader", &SpriteReader::createInstance);
const TInfo kTextAtlasReaderType("TextAtlasReader", &TextAtlasReader::createInstance);
const TInfo kTextBMFontReaderType("TextBMFontReader", &TextBMFontReader::createInstance);
const TInfo kTextFieldReaderType("TextFieldReader", &TextFieldReader::createInstance);
const TInfo kTextReaderType("TextReader", &TextReader::createInstance);
const TInfo kWidgetReaderType("WidgetReader", &WidgetReader::createInstance);

}  // namespace
}  // namespace larkstudio
