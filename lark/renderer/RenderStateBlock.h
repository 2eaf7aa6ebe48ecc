// RenderState::StateBlock: fixed-function GL state (blending, culling,
// depth testing) and the bits of the states that differ from the defaults.
//
// Binding a block first restores, on the default block, every non-default
// state the block does not override, then applies only the states whose
// bit is set and whose value differs from what the default block says GL
// holds. The stencil fields are carried and copied, never applied. Main
// thread only; every static operation needs the default block to exist
// and logs and does nothing otherwise.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"
#include "lark/renderer/RenderState.h"

namespace lark {

class RenderState::StateBlock : public Ref {
public:
    enum : int64_t {
        RS_BLEND = 1,
        RS_BLEND_FUNC = 2,
        RS_CULL_FACE = 4,
        RS_DEPTH_TEST = 8,
        RS_DEPTH_WRITE = 16,
        RS_DEPTH_FUNC = 32,
        RS_CULL_FACE_SIDE = 64,
        RS_STENCIL_TEST = 128,
        RS_STENCIL_WRITE = 256,
        RS_STENCIL_FUNC = 512,
        RS_STENCIL_OP = 1024,
        RS_FRONT_FACE = 2048,
    };

    static StateBlock* create();

    StateBlock();
    ~StateBlock() override;

    // restoreDefaults(own bits), then applyNoRestore().
    void bind();
    // Applies the states whose bit is set and that GL does not hold yet,
    // recording each in the default block.
    void applyNoRestore();
    // Puts back, on the default block, every non-default state outside
    // overrideBits.
    static void restoreDefaults(int64_t overrideBits);

    void setBlend(bool enabled);
    void setBlendSrc(GLenum factor);
    void setBlendDst(GLenum factor);
    void setCullFace(bool enabled);
    void setCullFaceSide(GLenum side);
    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setDepthFunction(GLenum func);
    // Text keys as material files write them; unknown keys are ignored.
    void setStateProperty(const std::string& key, const std::string& value);
    // Whether setStateProperty knows the key.
    static bool isStateProperty(const std::string& key);

    // A constant: the hash of a pass depends only on its program and texture.
    uint32_t getHash() const { return 0x12345678u; }
    bool isDirty() const { return true; }

    void copyInto(StateBlock* target) const;

    bool isCullFaceEnabled() const { return _cullFaceEnabled; }
    bool isDepthTestEnabled() const { return _depthTestEnabled; }
    bool isDepthWriteEnabled() const { return _depthWriteEnabled; }
    GLenum getDepthFunction() const { return _depthFunction; }
    bool isBlendEnabled() const { return _blendEnabled; }
    GLenum getBlendSrc() const { return _blendSrc; }
    GLenum getBlendDst() const { return _blendDst; }
    GLenum getCullFaceSide() const { return _cullFaceSide; }
    GLenum getFrontFace() const { return _frontFace; }
    int64_t getBits() const { return _bits; }

private:
    void setBit(int64_t bit, bool on);

    bool _cullFaceEnabled;
    bool _depthTestEnabled;
    bool _depthWriteEnabled;
    GLenum _depthFunction;
    bool _blendEnabled;
    GLenum _blendSrc;
    GLenum _blendDst;
    GLenum _cullFaceSide;
    GLenum _frontFace;
    bool _stencilTestEnabled;
    uint32_t _stencilWrite;
    GLenum _stencilFunction;
    int32_t _stencilFunctionRef;
    uint32_t _stencilFunctionMask;
    GLenum _stencilOpSfail;
    GLenum _stencilOpDpfail;
    GLenum _stencilOpDppass;
    int64_t _bits;
};

}  // namespace lark
