// Batch command: one texture atlas drawn in queue order.
#include "lark/renderer/BatchCommand.h"

#include <algorithm>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"

namespace lark {

namespace {

// `count` quads from `start`, cut to the atlas' used quads.
void drawQuadRun(TextureAtlas* atlas, int64_t start, int64_t count) {
    // With 10 quads in the atlas, start 8 and count 5 draw the 2 quads from 8; start 12 is cut to
    // 10 and leaves a count of 0.
    const int64_t total = atlas->getTotalQuads();
    const int64_t first = std::max<int64_t>(0, std::min(start, total));
    atlas->drawNumberOfQuads(std::max<int64_t>(0, std::min(count, total - first)), first);
}

}  // namespace

BatchCommand::BatchCommand()
    : _textureID(0),
      _shader(nullptr),
      _blendType(BlendFunc::DISABLE),
      _textureAtlas(nullptr),
      _rangeStart(0),
      _rangeCount(-1) {
    _type = Type::BATCH;
}

BatchCommand::~BatchCommand() = default;

// Resets the range and the further runs, so setQuadRange() and addQuadRun() must come after it.
// Without an atlas or texture the texture name is 0.
void BatchCommand::init(float globalOrder, GLProgram* program, BlendFunc blend, TextureAtlas* textureAtlas,
                        const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    _textureID = texture != nullptr ? texture->getName() : 0;
    _blendType = blend;
    _shader = program;
    _textureAtlas = textureAtlas;
    _mv = modelView;
    _rangeStart = 0;
    _rangeCount = -1;
    _moreRuns.clear();
}

void BatchCommand::setQuadRange(int64_t start, int64_t count) {
    _rangeStart = start;
    _rangeCount = count;
}

void BatchCommand::addQuadRun(TextureAtlas* atlas, int64_t start, int64_t count) {
    // A negative count does not mean every quad here, unlike in setQuadRange(): such a run is left
    // out.
    if (atlas != nullptr && count > 0) {
        _moreRuns.push_back(QuadRun{atlas, start, count});
    }
}

// Program, texture and blend are set once and serve all runs, so further atlases must share the
// first one's texture. Without a first atlas the further runs are not drawn either.
void BatchCommand::execute() {
    if (_shader != nullptr) {
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas == nullptr) {
        return;
    }
    // A count of 0 is a real range and draws nothing; only a negative one selects the whole atlas.
    if (_rangeCount < 0) {
        _textureAtlas->drawQuads();
    } else {
        drawQuadRun(_textureAtlas, _rangeStart, _rangeCount);
    }
    for (const QuadRun& run : _moreRuns) {
        drawQuadRun(run.atlas, run.start, run.count);
    }
}

}  // namespace lark
