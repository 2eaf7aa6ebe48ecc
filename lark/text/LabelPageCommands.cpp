// TrueType labels drawn through the renderer's batching: one quad command
// per atlas page, with a program state that every label of the same atlas,
// program and text colour shares. Consecutive such labels then have one
// material and the renderer draws them with one call per page.
#include <memory>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLProgramStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/Label.h"
#include "lark/text/LabelBatchPrograms.h"
#include "lark/text/TextColorStateCache.h"

namespace lark {

bool Label::drawPagesThroughRenderer(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_currentLabelType != LabelType::TTF || _currLabelEffect != LabelEffect::NORMAL || _shadowEnabled ||
        _fontAtlas == nullptr) {
        return false;
    }
    GLProgram* program = getGLProgram();
    // A state of the label's own (not the program's shared one) may carry
    // uniforms of its own: such a label keeps drawing itself.
    GLProgramStateCache* stateCache = GLProgramStateCache::getInstance();
    if (program == nullptr || stateCache == nullptr ||
        getGLProgramState() != stateCache->getGLProgramState(program)) {
        return false;
    }
    GLProgramState* shared =
        _fontAtlas->getTextColorStates().stateFor(label_batch_programs::twinOf(program), _textColor);
    if (shared == nullptr) {
        return false;
    }
    updateLetterTransforms();
    while (_pageCommands.size() < _batchNodes.size()) {
        _pageCommands.push_back(std::make_unique<QuadCommand>());
    }
    for (size_t page = 0; page < _batchNodes.size(); ++page) {
        TextureAtlas* atlas = _batchNodes[page]->getTextureAtlas();
        if (atlas->getTotalQuads() <= 0) {
            continue;
        }
        QuadCommand& command = *_pageCommands[page];
        command.init(_globalZOrder, atlas->getTexture(), shared, _blendFunc, atlas->getQuads(),
                     atlas->getTotalQuads(), transform, flags);
        renderer->addCommand(&command);
    }
    _lastDrawPasses.clear();
    return true;
}

}  // namespace lark
