// Primitive command: a primitive drawn in queue order.
#include "lark/renderer/PrimitiveCommand.h"

#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Primitive.h"
#include "lark/renderer/Renderer.h"

namespace lark {

PrimitiveCommand::PrimitiveCommand()
    : _materialID(0),
      _textureID(0),
      _glProgramState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _primitive(nullptr) {
    _type = Type::PRIMITIVE;
}

PrimitiveCommand::~PrimitiveCommand() = default;

// The program state and primitive are stored as plain pointers and not retained, so both must stay
// alive until execute has run. The matrix is copied into the command.
void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                            BlendFunc blend, Primitive* primitive, const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _textureID = textureID;
    _glProgramState = programState;
    _blendType = blend;
    _primitive = primitive;
    _mv = modelView;
}

void PrimitiveCommand::execute() const {
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) {
        _glProgramState->apply(_mv);
    }
    // Checked only after texture, blend and program are set, so a command without a primitive
    // still changes GL state but draws and counts nothing.
    if (_primitive == nullptr) {
        return;
    }
    _primitive->draw();
    if (Renderer* renderer = FrameDriver::installedRenderer()) {
        renderer->addDrawnBatches(1);
        // A negative count is counted as 0, since casting -1 to uint64_t would add a huge number.
        renderer->addDrawnVertices(static_cast<uint64_t>(_primitive->count > 0 ? _primitive->count : 0));
    }
}

}  // namespace lark
