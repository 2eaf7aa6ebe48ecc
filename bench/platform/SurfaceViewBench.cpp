// One frame through the platform shell, headless: the director's frame loop
// with the renderer drawing into the surface view's default frame buffer,
// then the present (the colour buffer's image shown, the other image given
// to the render buffer; a copy onto the EGL pbuffer without them). An empty
// scene, and a scene like pelu's demo (five solid squares on a 960 x 640
// view). glFinish ends every frame so each starts idle. Measured without
// mallopt tuning; fix LP_NUM_THREADS when comparing.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <new>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace lark {
namespace {

// A solid square drawn as two triangles, as pelu's demo draws them.
class SolidSquare : public Node {
public:
    static SolidSquare* create(float side, const Color4B& color) {
        auto* square = new (std::nothrow) SolidSquare();
        if (square != nullptr && square->Node::init()) {
            square->setUp(side, color);
            square->autorelease();
            return square;
        }
        delete square;
        return nullptr;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
        if (state == nullptr) {
            return;
        }
        TrianglesCommand::Triangles triangles;
        triangles.verts = _verts;
        triangles.indices = _indices;
        triangles.vertCount = 4;
        triangles.indexCount = 6;
        _command.init(getGlobalZOrder(), static_cast<GLuint>(0), state, BlendFunc::DISABLE, triangles,
                      transform, flags);
        renderer->addCommand(&_command);
    }

private:
    void setUp(float side, const Color4B& color) {
        setContentSize(Size(side, side));
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _verts[0].vertices = Vec3(0.0f, 0.0f, 0.0f);
        _verts[1].vertices = Vec3(0.0f, side, 0.0f);
        _verts[2].vertices = Vec3(side, 0.0f, 0.0f);
        _verts[3].vertices = Vec3(side, side, 0.0f);
        for (auto& vert : _verts) {
            vert.colors = color;
        }
    }

    V3F_C4B_T2F _verts[4];
    unsigned short _indices[6] = {0, 1, 2, 2, 1, 3};
    TrianglesCommand _command;
};

void runFrames(benchmark::State& state, bool withSquares) {
    std::unique_ptr<LKEAGLView> surface =
        LKEAGLView::viewWithFrame(Rect(0, 0, 960, 640), standin::kEAGLColorFormatRGBA8,
                                  GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    if (surface == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    surface->setContentScaleFactor(1.0f);
    surface->layoutSubviews();
    Director* director = Director::getInstance();
    director->setOpenGLView(GLViewImpl::createWithEAGLView(surface.get()));
    Scene* scene = Scene::create();
    if (withSquares) {
        const float centres[5][2] = {{200, 480}, {760, 480}, {200, 160}, {760, 160}, {480, 320}};
        for (const auto& centre : centres) {
            SolidSquare* square = SolidSquare::create(120.0f, Color4B(230, 40, 40, 255));
            square->setPosition(Vec2(centre[0], centre[1]));
            scene->addChild(square);
        }
    }
    director->runWithScene(scene);
    standin::EAGLContext::setCurrentContext(surface->getContext());
    director->mainLoop();  // the scene enters

    for (auto _ : state) {
        director->mainLoop();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    director->end();
    director->mainLoop();
}

void BM_SurfaceViewEmptyFrame(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_SurfaceViewEmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_SurfaceViewDemoFrame(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_SurfaceViewDemoFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lark
