// Default-tracking fixed-function state: restoring and applying blocks.
#include "lark/renderer/RenderStateBlock.h"

#include <algorithm>
#include <cctype>

#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLStateCache.h"

namespace lark {

namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string toUpper(const std::string& text) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// Booleans are case-sensitive: only the exact word "true" is true.
bool parseBoolean(const std::string& value) {
    return value == "true";
}

// Case does not matter: "src_alpha" gives GL_SRC_ALPHA. An unknown word gives GL_ONE, which is the
// default for the source factor but counts as an override for the destination.
GLenum parseBlendFactor(const std::string& value) {
    struct Entry {
        const char* name;
        GLenum factor;
    };
    static const Entry kFactors[] = {
        {"ZERO", GL_ZERO},
        {"ONE", GL_ONE},
        {"SRC_COLOR", GL_SRC_COLOR},
        {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
        {"SRC_ALPHA", GL_SRC_ALPHA},
        {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
        {"DST_ALPHA", GL_DST_ALPHA},
        {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
        {"DST_COLOR", GL_DST_COLOR},
        {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
        {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
        {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
        {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
    };
    const std::string upper = toUpper(value);
    for (const Entry& entry : kFactors) {
        if (upper == entry.name) {
            return entry.factor;
        }
    }
    return GL_ONE;
}

// Unknown or empty text gives GL_BACK, the default side, so setCullFaceSide then clears the
// override bit.
GLenum parseCullFaceSide(const std::string& value) {
    const std::string upper = toUpper(value);
    if (upper == "FRONT") {
        return GL_FRONT;
    }
    if (upper == "FRONT_AND_BACK") {
        return GL_FRONT_AND_BACK;
    }
    return GL_BACK;
}

// Only "CW" in either case selects clockwise; other text gives the default.
GLenum parseFrontFace(const std::string& value) {
    return toUpper(value) == "CW" ? GL_CW : GL_CCW;
}

// Unknown text falls back to GL_LESS, the default, so it ends up as no override.
GLenum parseDepthFunction(const std::string& value) {
    struct Entry {
        const char* name;
        GLenum func;
    };
    static const Entry kFunctions[] = {
        {"NEVER", GL_NEVER},     {"LESS", GL_LESS},         {"EQUAL", GL_EQUAL},   {"LEQUAL", GL_LEQUAL},
        {"GREATER", GL_GREATER}, {"NOTEQUAL", GL_NOTEQUAL}, {"GEQUAL", GL_GEQUAL}, {"ALWAYS", GL_ALWAYS},
    };
    const std::string upper = toUpper(value);
    for (const Entry& entry : kFunctions) {
        if (upper == entry.name) {
            return entry.func;
        }
    }
    return GL_LESS;
}

}  // namespace

// The block is autoreleased, so a caller that wants to keep it must retain it. RenderState's
// constructor uses new directly because it owns its block.
RenderState::StateBlock* RenderState::StateBlock::create() {
    auto* block = new StateBlock();
    block->autorelease();
    return block;
}

// These values are the defaults that a clear bit in _bits stands for. The setters compare against
// them and restoreDefaults writes them to GL, so changing one here means changing it in both of
// those places too.
RenderState::StateBlock::StateBlock()
    : _cullFaceEnabled(false),
      _depthTestEnabled(true),
      _depthWriteEnabled(false),
      _depthFunction(GL_LESS),
      _blendEnabled(true),
      _blendSrc(GL_ONE),
      _blendDst(GL_ZERO),
      _cullFaceSide(GL_BACK),
      _frontFace(GL_CCW),
      _stencilTestEnabled(false),
      _stencilWrite(0xFFFFFFFFu),
      _stencilFunction(GL_ALWAYS),
      _stencilFunctionRef(0),
      _stencilFunctionMask(0xFFFFFFFFu),
      _stencilOpSfail(GL_KEEP),
      _stencilOpDpfail(GL_KEEP),
      _stencilOpDppass(GL_KEEP),
      _bits(0) {}

RenderState::StateBlock::~StateBlock() = default;

// For the setters, a set bit means that the field differs from its default.
void RenderState::StateBlock::setBit(int64_t bit, bool on) {
    if (on) {
        _bits |= bit;
    } else {
        _bits &= ~bit;
    }
}

// The single-block form of RenderState::bind, which takes the same two steps with the joined bits
// of a parent chain.
void RenderState::StateBlock::bind() {
    restoreDefaults(_bits);
    applyNoRestore();
}

// Returns to the default those states that the default block marks as changed and overrideBits
// does not cover. If cull face and blend are marked and overrideBits holds blend, only cull face
// is reset; blend is left for the applyNoRestore that follows.
void RenderState::StateBlock::restoreDefaults(int64_t overrideBits) {
    StateBlock* d = RenderState::getDefaultStateBlock();
    if (d == nullptr) {
        log("RenderState::StateBlock::restoreDefaults: the default state block does not exist");
        return;
    }
    // Holds when the marked bits are a subset of overrideBits, which leaves nothing to reset.
    if ((overrideBits | d->_bits) == overrideBits) {
        return;
    }
    auto needsRestore = [&](int64_t bit) { return (d->_bits & bit) != 0 && (overrideBits & bit) == 0; };
    if (needsRestore(RS_BLEND)) {
        gl::calls.enable(GL_BLEND);
        d->_blendEnabled = true;
        // GL, the mirrored field and the bit change together in each of these branches. A bit left
        // set would repeat the reset on the next bind, and a stale field would make applyNoRestore
        // skip or repeat a call.
        d->_bits &= ~RS_BLEND;
    }
    if (needsRestore(RS_BLEND_FUNC)) {
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
        d->_blendSrc = GL_ONE;
        d->_blendDst = GL_ZERO;
        d->_bits &= ~RS_BLEND_FUNC;
    }
    if (needsRestore(RS_CULL_FACE)) {
        gl::calls.disable(GL_CULL_FACE);
        d->_cullFaceEnabled = false;
        d->_bits &= ~RS_CULL_FACE;
    }
    if (needsRestore(RS_CULL_FACE_SIDE)) {
        glCullFace(GL_BACK);
        d->_cullFaceSide = GL_BACK;
        d->_bits &= ~RS_CULL_FACE_SIDE;
    }
    if (needsRestore(RS_FRONT_FACE)) {
        glFrontFace(GL_CCW);
        d->_frontFace = GL_CCW;
        d->_bits &= ~RS_FRONT_FACE;
    }
    if (needsRestore(RS_DEPTH_TEST)) {
        // Depth testing is on by default, so restoring it enables it, unlike cull face and depth
        // write, which are switched off.
        gl::calls.enable(GL_DEPTH_TEST);
        d->_depthTestEnabled = true;
        d->_bits &= ~RS_DEPTH_TEST;
    }
    if (needsRestore(RS_DEPTH_WRITE)) {
        glDepthMask(GL_FALSE);
        d->_depthWriteEnabled = false;
        d->_bits &= ~RS_DEPTH_WRITE;
    }
    if (needsRestore(RS_DEPTH_FUNC)) {
        glDepthFunc(GL_LESS);
        d->_depthFunction = GL_LESS;
        d->_bits &= ~RS_DEPTH_FUNC;
    }
}

// Sets only the states whose bit is set in this block, and calls GL only where the value differs
// from the default block's. Code that changes one of these GL states elsewhere must update the
// default block too, or a needed call is skipped here. A state whose bit is clear keeps what GL
// holds, which is why restoreDefaults runs first.
void RenderState::StateBlock::applyNoRestore() {
    StateBlock* d = RenderState::getDefaultStateBlock();
    if (d == nullptr) {
        log("RenderState::StateBlock::applyNoRestore: the default state block does not exist");
        return;
    }
    if ((_bits & RS_BLEND) && _blendEnabled != d->_blendEnabled) {
        gl::setEnabled(GL_BLEND, _blendEnabled);
        d->_blendEnabled = _blendEnabled;
    }
    // The two factors share one bit and one GL call, so a change in either sends both.
    if ((_bits & RS_BLEND_FUNC) && (_blendSrc != d->_blendSrc || _blendDst != d->_blendDst)) {
        GLStateCache::blendFunc(_blendSrc, _blendDst);
        d->_blendSrc = _blendSrc;
        d->_blendDst = _blendDst;
    }
    if ((_bits & RS_CULL_FACE) && _cullFaceEnabled != d->_cullFaceEnabled) {
        gl::setEnabled(GL_CULL_FACE, _cullFaceEnabled);
        d->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & RS_CULL_FACE_SIDE) && _cullFaceSide != d->_cullFaceSide) {
        glCullFace(_cullFaceSide);
        d->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & RS_FRONT_FACE) && _frontFace != d->_frontFace) {
        glFrontFace(_frontFace);
        d->_frontFace = _frontFace;
    }
    if ((_bits & RS_DEPTH_TEST) && _depthTestEnabled != d->_depthTestEnabled) {
        gl::setEnabled(GL_DEPTH_TEST, _depthTestEnabled);
        d->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & RS_DEPTH_WRITE) && _depthWriteEnabled != d->_depthWriteEnabled) {
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        d->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & RS_DEPTH_FUNC) && _depthFunction != d->_depthFunction) {
        glDepthFunc(_depthFunction);
        d->_depthFunction = _depthFunction;
    }
    // Done even where no GL call was needed, and by OR, so the marks of blocks applied earlier in
    // the chain survive. The next restoreDefaults relies on them to find what to undo.
    d->_bits |= _bits;
}

// Blending is on by default, so it is switching it off that counts as the override. Like the other
// setters this only records the value; GL changes when the block is applied.
void RenderState::StateBlock::setBlend(bool enabled) {
    _blendEnabled = enabled;
    setBit(RS_BLEND, !enabled);
}

// The bit depends on the pair: with source GL_SRC_ALPHA and destination GL_ZERO it is set, and
// putting the source back to GL_ONE clears it.
void RenderState::StateBlock::setBlendSrc(GLenum factor) {
    _blendSrc = factor;
    setBit(RS_BLEND_FUNC, !(_blendSrc == GL_ONE && _blendDst == GL_ZERO));
}

// Tests the pair as well, so the two setters can be called in either order with the same result.
void RenderState::StateBlock::setBlendDst(GLenum factor) {
    _blendDst = factor;
    setBit(RS_BLEND_FUNC, !(_blendSrc == GL_ONE && _blendDst == GL_ZERO));
}

// Culling is off by default, so here true is the override.
void RenderState::StateBlock::setCullFace(bool enabled) {
    _cullFaceEnabled = enabled;
    setBit(RS_CULL_FACE, enabled);
}

void RenderState::StateBlock::setCullFaceSide(GLenum side) {
    _cullFaceSide = side;
    setBit(RS_CULL_FACE_SIDE, side != GL_BACK);
}

// Inverted like setBlend, because the default is on: false sets the bit.
void RenderState::StateBlock::setDepthTest(bool enabled) {
    _depthTestEnabled = enabled;
    setBit(RS_DEPTH_TEST, !enabled);
}

// Depth writes are off by default, so a block that wants them has to say so, and the next bind
// without this override turns them off again.
void RenderState::StateBlock::setDepthWrite(bool enabled) {
    _depthWriteEnabled = enabled;
    setBit(RS_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(GLenum func) {
    _depthFunction = func;
    setBit(RS_DEPTH_FUNC, func != GL_LESS);
}

namespace {

using Block = RenderState::StateBlock;

// A null set function means that setStateProperty handles the key itself. The lambdas in the table
// capture nothing, which is what lets them convert to plain function pointers.
struct StateKey {
    const char* key;
    void (*set)(Block* block, const std::string& value);
};

// The keys material files may write, compared exactly.
const StateKey kStateKeys[] = {
    {"blend", [](Block* b, const std::string& v) { b->setBlend(parseBoolean(v)); }},
    {"blendSrc", [](Block* b, const std::string& v) { b->setBlendSrc(parseBlendFactor(v)); }},
    {"blendDst", [](Block* b, const std::string& v) { b->setBlendDst(parseBlendFactor(v)); }},
    {"cullFace", [](Block* b, const std::string& v) { b->setCullFace(parseBoolean(v)); }},
    {"cullFaceSide", [](Block* b, const std::string& v) { b->setCullFaceSide(parseCullFaceSide(v)); }},
    // The front face has no setter of its own: setStateProperty sets it.
    {"frontFace", nullptr},
    {"depthTest", [](Block* b, const std::string& v) { b->setDepthTest(parseBoolean(v)); }},
    {"depthWrite", [](Block* b, const std::string& v) { b->setDepthWrite(parseBoolean(v)); }},
    {"depthFunc", [](Block* b, const std::string& v) { b->setDepthFunction(parseDepthFunction(v)); }},
};

// Keys are case-sensitive, unlike the factor, side and function words: "blendsrc" is not found.
const StateKey* findStateKey(const std::string& key) {
    for (const StateKey& entry : kStateKeys) {
        if (key == entry.key) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool RenderState::StateBlock::isStateProperty(const std::string& key) {
    return findStateKey(key) != nullptr;
}

// An unknown key is ignored without a message; isStateProperty tells a caller beforehand whether a
// key is known.
void RenderState::StateBlock::setStateProperty(const std::string& key, const std::string& value) {
    const StateKey* entry = findStateKey(key);
    if (entry == nullptr) {
        return;
    }
    if (entry->set != nullptr) {
        entry->set(this, value);
    } else {
        // Follows the setters' pattern: store the value, then mark it only if it differs from the
        // default GL_CCW.
        _frontFace = parseFrontFace(value);
        setBit(RS_FRONT_FACE, _frontFace != GL_CCW);
    }
}

// Replaces the target's state instead of merging into it, and makes no GL call.
void RenderState::StateBlock::copyInto(StateBlock* target) const {
    if (target == nullptr) {
        return;
    }
    target->_cullFaceEnabled = _cullFaceEnabled;
    target->_depthTestEnabled = _depthTestEnabled;
    target->_depthWriteEnabled = _depthWriteEnabled;
    target->_depthFunction = _depthFunction;
    target->_blendEnabled = _blendEnabled;
    target->_blendSrc = _blendSrc;
    target->_blendDst = _blendDst;
    target->_cullFaceSide = _cullFaceSide;
    target->_frontFace = _frontFace;
    target->_stencilTestEnabled = _stencilTestEnabled;
    target->_stencilWrite = _stencilWrite;
    target->_stencilFunction = _stencilFunction;
    target->_stencilFunctionRef = _stencilFunctionRef;
    target->_stencilFunctionMask = _stencilFunctionMask;
    target->_stencilOpSfail = _stencilOpSfail;
    target->_stencilOpDpfail = _stencilOpDpfail;
    target->_stencilOpDppass = _stencilOpDppass;
    // The bits must travel with the values: without them applyNoRestore would pass over the copied
    // states.
    target->_bits = _bits;
}

}  // namespace lark
