/*
 * Filters GL state changes through one process-wide record, s_state: a setter compares its
 * argument with the record and, on a difference, updates the record and calls GL. The texture
 * functions all end in bindTextureOnUnit, which also selects the unit, and enableVertexAttribs
 * goes through bindVAO first. Deleting a program or texture erases it from the record. Blend
 * changes are also passed on to the default render-state block.
 */
#include "lark/renderer/GLStateCache.h"

#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace GLStateCache {

namespace {

// Zero cannot serve as the empty mark, because binding name 0 is a real request to unbind; this
// value differs from it, so the first such call reaches GL.
constexpr GLuint kNothingRecorded = 0xFFFFFFFFu;

struct CachedState {
    GLuint currentProgram = kNothingRecorded;
    GLuint boundTextures[kMaxTextureUnits] = {
        kNothingRecorded, kNothingRecorded, kNothingRecorded, kNothingRecorded,
        kNothingRecorded, kNothingRecorded, kNothingRecorded, kNothingRecorded,
        kNothingRecorded, kNothingRecorded, kNothingRecorded, kNothingRecorded,
        kNothingRecorded, kNothingRecorded, kNothingRecorded, kNothingRecorded,
    };
    GLenum blendSrc = kNothingRecorded;
    GLenum blendDst = kNothingRecorded;
    // Survives invalidateStateCache: only a bind changes it.
    GLenum activeTexture = kNothingRecorded;
    GLuint vao = 0;
    uint32_t attributeFlags = 0;
    // Set when GL may hold any attribute arrays enabled: the next
    // enableVertexAttribs sets all of them.
    bool attributesUnknown = false;
};

CachedState s_state;

// GL binds textures to the active unit, so this must run before bindTexture.
void activateUnit(GLuint unit) {
    const GLenum texture = GL_TEXTURE0 + unit;
    if (s_state.activeTexture != texture) {
        s_state.activeTexture = texture;
        gl::calls.activeTexture(texture);
    }
}

// GL_ONE, GL_ZERO yields source * 1 + destination * 0, which is the source itself, so switching
// blending off draws the same result.
void applyBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        gl::calls.disable(GL_BLEND);
        if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
            defaults->setBlend(false);
        }
    } else {
        gl::calls.enable(GL_BLEND);
        gl::calls.blendFunc(sfactor, dfactor);
        // Render-state blocks compare against the default block, so it must
        // know what GL holds now.
        if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
            defaults->setBlend(true);
            defaults->setBlendSrc(sfactor);
            defaults->setBlendDst(dfactor);
        }
    }
}

}  // namespace

void invalidateStateCache() {
    // The matrices belong with the state that was lost; without a renderer
    // there are none to reset.
    if (Renderer* renderer = FrameDriver::installedRenderer()) {
        renderer->getMatrixStacks().reset();
    }
    s_state.attributeFlags = 0;
    s_state.currentProgram = kNothingRecorded;
    for (GLuint& texture : s_state.boundTextures) {
        texture = kNothingRecorded;
    }
    s_state.blendSrc = kNothingRecorded;
    s_state.blendDst = kNothingRecorded;
    s_state.vao = 0;
}

// Unlike invalidateStateCache, the vertex-array object becomes unknown rather than 0, so that even
// bindVAO(0) reaches GL where such objects are supported.
void forgetBoundState() {
    s_state.currentProgram = kNothingRecorded;
    for (GLuint& texture : s_state.boundTextures) {
        texture = kNothingRecorded;
    }
    s_state.blendSrc = kNothingRecorded;
    s_state.blendDst = kNothingRecorded;
    s_state.activeTexture = kNothingRecorded;
    s_state.vao = kNothingRecorded;
    s_state.attributesUnknown = true;
}

void useProgram(GLuint program) {
    if (program != s_state.currentProgram) {
        s_state.currentProgram = program;
        gl::calls.useProgram(program);
    }
}

// GL may hand out a deleted name again. If 7 stayed recorded, useProgram(7) for a new program
// numbered 7 would be skipped.
void deleteProgram(GLuint program) {
    if (program == s_state.currentProgram) {
        s_state.currentProgram = kNothingRecorded;
    }
    gl::calls.deleteProgram(program);
}

// The pair is compared as a whole: going from (GL_ONE, GL_ZERO) to (GL_ONE, GL_ONE) changes one
// factor but still has to enable blending.
void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor != s_state.blendSrc || dfactor != s_state.blendDst) {
        s_state.blendSrc = sfactor;
        s_state.blendDst = dfactor;
        applyBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint texture) {
    bindTextureOnUnit(0, texture, GL_TEXTURE_2D);
}

void bindTexture2DOnUnit(GLuint unit, GLuint texture) {
    bindTextureOnUnit(unit, texture, GL_TEXTURE_2D);
}

void bindTextureOnUnit(GLuint unit, GLuint texture, GLenum target) {
    if (unit >= kMaxTextureUnits) {
        log("GLStateCache::bindTextureOnUnit: texture unit %u is outside 0-%u; nothing bound", unit,
            kMaxTextureUnits - 1);
        return;
    }
    // When the texture is already recorded, the active unit is not switched either, so callers
    // cannot assume that this unit is active afterwards.
    if (s_state.boundTextures[unit] != texture) {
        s_state.boundTextures[unit] = texture;
        activateUnit(unit);
        gl::calls.bindTexture(target, texture);
    }
}

void bindTexture2DWithAlpha(Texture2D* texture) {
    if (texture == nullptr) {
        log("GLStateCache::bindTexture2DWithAlpha: no texture given; nothing bound");
        return;
    }
    bindTexture2DOnUnit(0, texture->getName());
    const GLuint alphaName = texture->getAlphaTextureName();
    if (alphaName != 0) {
        // Without an alpha texture, unit 1 keeps whatever was bound there.
        bindTexture2DOnUnit(1, alphaName);
    }
}

// One texture may sit on several units, so the loop checks all of them; a stale entry would
// suppress the bind of a new texture that received the same name.
void deleteTexture(GLuint texture) {
    for (GLuint& bound : s_state.boundTextures) {
        if (bound == texture) {
            bound = kNothingRecorded;
        }
    }
    gl::calls.deleteTextures(1, &texture);
}

void bindVAO(GLuint vao) {
    if (!Configuration::getInstance()->supportsShareableVAO()) {
        return;
    }
    if (s_state.vao != vao) {
        s_state.vao = vao;
        gl::calls.bindVertexArray(vao);
    }
}

void enableVertexAttribs(uint32_t flags) {
    // Array enables are stored in the bound vertex-array object, so object 0 must be bound before
    // they change.
    bindVAO(0);
    // XOR leaves the bits that differ: with 0b0011 recorded and 0b0101 wanted, changed is 0b0110,
    // so location 1 is disabled and location 2 enabled. In the unknown case all 16 locations are
    // set explicitly.
    const uint32_t changed = s_state.attributesUnknown ? 0xFFFFu : (flags ^ s_state.attributeFlags) & 0xFFFFu;
    s_state.attributesUnknown = false;
    if (changed != 0) {
        for (GLuint location = 0; location < 16; ++location) {
            const uint32_t bit = 1u << location;
            if ((changed & bit) == 0) {
                continue;
            }
            if ((flags & bit) != 0) {
                gl::calls.enableVertexAttribArray(location);
            } else {
                gl::calls.disableVertexAttribArray(location);
            }
        }
    }
    s_state.attributeFlags = flags;
}

void markProjectionMatrixDirty() {}

}  // namespace GLStateCache
}  // namespace lark
