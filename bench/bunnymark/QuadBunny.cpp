// QuadBunny: the quad and its command.
#include "QuadBunny.h"

#include <new>

#include "lark/base/math/BlendFunc.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace bench {

namespace {

// Builds a bunny as a node carrying one local-space quad and one QuadCommand. Creation looks up
// the program state and fills the four corners once; each draw only re-initialises the command
// with the current transform and queues it, so moving a bunny leaves its vertices alone.
V3F_C4B_T2F corner(float x, float y, float u, float v) {
    V3F_C4B_T2F out;
    out.vertices = Vec3(x, y, 0.0f);
    out.colors = Color4B::WHITE;
    out.texCoords.u = u;
    out.texCoords.v = v;
    return out;
}

}  // namespace

QuadBunny* QuadBunny::create(Texture2D* texture, float size) {
    auto* bunny = new (std::nothrow) QuadBunny();
    if (bunny != nullptr && bunny->initWithTexture(texture, size)) {
        bunny->autorelease();
        return bunny;
    }
    // Reached when allocation or init fails; deleting null is harmless, and a half-built node has
    // not entered the autorelease pool.
    delete bunny;
    return nullptr;
}

bool QuadBunny::initWithTexture(Texture2D* texture, float size) {
    if (!Node::init()) {
        return false;
    }
    _state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (_state == nullptr) {
        return false;
    }
    // Stored without a retain, so the texture's owner must outlive the node.
    _texture = texture;
    setContentSize(Size(size, size));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Image rows run top-down: v = 0 is the top edge.
    _quad.tl = corner(0.0f, size, 0.0f, 0.0f);
    _quad.bl = corner(0.0f, 0.0f, 0.0f, 1.0f);
    _quad.tr = corner(size, size, 1.0f, 0.0f);
    _quad.br = corner(size, 0.0f, 1.0f, 1.0f);
    return true;
}

void QuadBunny::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The command gets the quad's address, which is why both are members that last beyond this
    // call.
    _command.init(getGlobalZOrder(), _texture, _state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &_quad, 1,
                  transform, flags);
    renderer->addCommand(&_command);
}

}  // namespace bench
}  // namespace lark
