// The editor components a scene file may name, entered in the object
// factory before main. Built into every program that uses the editor
// components (lark_studio_linked), not into the layer's archive, where a
// linker would drop records nothing refers to.
#include "lark/base/ObjectFactory.h"
#include "lark/studio/ComAttribute.h"
#include "lark/studio/ComAudio.h"
#include "lark/studio/ComController.h"
#include "lark/studio/ComExtensionData.h"
#include "lark/studio/ComRender.h"

namespace larkstudio {
namespace {

using TInfo = lark::ObjectFactory::TInfo;

const TInfo kComAttributeType("ComAttribute", &ComAttribute::createInstance);
const TInfo kComAudioType("ComAudio", &ComAudio::createInstance);
const TInfo kComControllerType("ComController", &ComController::createInstance);
const TInfo kComExtensionDataType("ComExtensionData", &ComExtensionData::createInstance);
const TInfo kComRenderType("ComRender", &ComRender::createInstance);

}  // namespace
}  // namespace larkstudio
