// A render state: the base of materials, techniques and passes.
//
// It owns a state block (RenderStateBlock.h), an optional texture and a
// name, and points at a parent (the technique of a pass, the material of a
// technique) without retaining it, so that binding a pass applies the
// non-default states of its whole chain. The process-wide default state
// block mirrors the blend, cull and depth state GL currently holds; it lives
// from initialize() to finalize(). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"

namespace lark {

class Pass;
class Texture2D;

class RenderState : public Ref {
public:
    class StateBlock;

    RenderState();
    ~RenderState() override;

    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // Creates the default state block unless it exists.
    static void initialize();
    // Releases the default state block.
    static void finalize();
    // Null between finalize() and the next initialize().
    static StateBlock* getDefaultStateBlock();

    StateBlock* getStateBlock() const { return _state; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    RenderState* getParent() const { return _parent; }
    void setParent(RenderState* parent) { _parent = parent; }

    // Null when this is `below`; otherwise, walking up from this state, the
    // first whose parent is `below` or which has no parent.
    RenderState* getTopmost(RenderState* below);

    // Binds the texture and applies the blocks of the whole parent chain,
    // topmost first, after restoring every default none of them overrides.
    void bind(Pass* pass);

    void copyInto(RenderState* target) const;

protected:
    uint32_t _hash;
    bool _hashDirty;
    StateBlock* _state;
    RenderState* _parent;
    std::string _name;
    Texture2D* _texture;
};

}  // namespace lark
