// SkeletonRenderer: drawing (colours, blend modes, one triangles command per
// attachment through the batch), debug outlines and the bounding box.
#include <GLES2/gl2.h>

#include <cfloat>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/skeleton/AttachmentVertices.h"
#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonBatch.h"
#include "lark/skeleton/SkeletonRenderer.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"

namespace skel {

namespace {

// A colour channel as a byte: held within 0..255 (bad colours read as -1
// and products may leave the range), then truncated.
GLubyte skeletonColorByte(float value) {
    // Written as a negated test so that NaN, which fails every comparison, also gives 0;
    // converting NaN or an out-of-range float to a byte is undefined. For example, -255 gives 0,
    // 127.5 gives 127 and 300 gives 255.
    if (!(value > 0)) {
        return 0;
    }
    return value >= 255 ? 255 : static_cast<GLubyte>(value);
}

// With premultiplied colours the source factor is GL_ONE, because draw has already multiplied by
// alpha; otherwise GL_SRC_ALPHA leaves that to the blending. Multiply and screen use the same
// factors either way, and an unknown mode falls back to normal blending.
lark::BlendFunc slotBlendFunc(int blendMode, bool premultipliedAlpha) {
    const GLenum source = premultipliedAlpha ? GL_ONE : GL_SRC_ALPHA;
    switch (blendMode) {
        case SK_BLEND_MODE_ADDITIVE:
            return {source, GL_ONE};
        case SK_BLEND_MODE_MULTIPLY:
            return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
        case SK_BLEND_MODE_SCREEN:
            return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
        default:
            return {source, GL_ONE_MINUS_SRC_ALPHA};
    }
}

}  // namespace

// Uses the bones' world transforms as they stand and does not recompute them. For each visible
// attachment it computes positions into the scratch buffer, copies them with one colour into the
// attachment's own triangles, and hands those to the batch.
void SkeletonRenderer::draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t transformFlags) {
    if (_skeleton == nullptr) {
        return;
    }
    SkeletonBatch* batch = SkeletonBatch::getInstance();
    const lark::Color3B& color = getColor();
    // The node's colour and opacity overwrite the skeleton's own on every draw, so a tint set
    // directly on the skeleton does not last; set it on the node.
    _skeleton->r = color.r / 255.0f;
    _skeleton->g = color.g / 255.0f;
    _skeleton->b = color.b / 255.0f;
    _skeleton->a = getDisplayedOpacity() / 255.0f;

    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        // drawOrder, not slots, decides what lies on top: commands are added in this order.
        skSlot* slot = _skeleton->drawOrder[i];
        skAttachment* attachment = slot->attachment;
        if (attachment == nullptr) {
            continue;
        }
        AttachmentVertices* vertices = nullptr;
        float r = 1, g = 1, b = 1, a = 1;
        if (attachment->type == SK_ATTACHMENT_REGION) {
            auto* region = reinterpret_cast<skRegionAttachment*>(attachment);
            vertices = getAttachmentVertices(region);
            // A region yields four corners, or 8 floats. The copy loop below reads two floats per
            // vertex, so more than four vertices would read past what was computed.
            if (vertices == nullptr || vertices->_triangles->vertCount > 4) {
                continue;
            }
            skRegionAttachment_computeWorldVertices(region, slot->bone, _worldVertices);
            r = region->r;
            g = region->g;
            b = region->b;
            a = region->a;
        } else if (attachment->type == SK_ATTACHMENT_MESH) {
            auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
            vertices = getAttachmentVertices(mesh);
            // The mesh must produce at least two floats for each vertex copied: 10 vertices need a
            // length of 20 or more. The reservation comes before the computation because it may
            // replace the buffer.
            if (vertices == nullptr ||
                vertices->_triangles->vertCount * 2 > mesh->super.worldVerticesLength ||
                !reserveWorldVertices(mesh->super.worldVerticesLength)) {
                continue;
            }
            skMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
            r = mesh->r;
            g = mesh->g;
            b = mesh->b;
            a = mesh->a;
        } else {
            continue;
        }
        if (vertices->_texture == nullptr) {
            continue;  // its page image did not load
        }

        // Channels run from 0 to 1 and 255 brings them to byte range. With a skeleton alpha of 0.5
        // and everything else 1, alpha is 127.5 and its byte 127; red is then also 127 when
        // premultiplied, but 255 when not.
        const float alpha = a * (_skeleton->a * slot->a * 255);
        const float multiplier = _premultipliedAlpha ? alpha : 255;
        const GLubyte red = skeletonColorByte(_skeleton->r * slot->r * multiplier * r);
        const GLubyte green = skeletonColorByte(_skeleton->g * slot->g * multiplier * g);
        const GLubyte blue = skeletonColorByte(_skeleton->b * slot->b * multiplier * b);
        const GLubyte alphaByte = skeletonColorByte(alpha);
        lark::TrianglesCommand::Triangles& triangles = *vertices->_triangles;
        // Only x, y and colour are rewritten; depth and texture coordinates stay as they were
        // prepared.
        for (int v = 0; v < triangles.vertCount; ++v) {
            lark::V3F_C4B_T2F& vertex = triangles.verts[v];
            vertex.vertices.x = _worldVertices[2 * v];
            vertex.vertices.y = _worldVertices[2 * v + 1];
            vertex.colors.r = red;
            vertex.colors.g = green;
            vertex.colors.b = blue;
            vertex.colors.a = alphaByte;
        }
        batch->addCommand(renderer, _globalZOrder, vertices->_texture->getName(), _glProgramState,
                          slotBlendFunc(slot->data->blendMode, _premultipliedAlpha), triangles, transform);
    }

    if (_debugSlots || _debugBones) {
        drawDebug(renderer, transform, transformFlags);
    }
}

// Draws in the node's space by loading its transform on the model-view stack. The push and the pop
// at the end must stay paired, so do not return between them.
void SkeletonRenderer::drawDebug(lark::Renderer* renderer, const lark::Mat4& transform,
                                 uint32_t transformFlags) {
    if (_skeleton == nullptr) {
        return;
    }
    lark::Director* director = lark::Director::getInstance();
    director->pushMatrix(lark::Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(lark::Director::MatrixStackType::MATRIX_STACK_MODELVIEW, transform);

    // Lines of two widths: slot outlines thin, bones thick.
    if (_debugSlots) {
        lark::DrawNode* outlines = lark::DrawNode::create(2);
        outlines->setLineWidth(1);
        // A local array is enough, since only regions are outlined and each has four corners;
        // meshes get no outline.
        float corners[8];
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            const skSlot* slot = _skeleton->drawOrder[i];
            if (slot->attachment == nullptr || slot->attachment->type != SK_ATTACHMENT_REGION) {
                continue;
            }
            skRegionAttachment_computeWorldVertices(reinterpret_cast<skRegionAttachment*>(slot->attachment),
                                                    slot->bone, corners);
            const lark::Vec2 points[4] = {{corners[0], corners[1]},
                                          {corners[2], corners[3]},
                                          {corners[4], corners[5]},
                                          {corners[6], corners[7]}};
            outlines->drawPoly(points, 4, true, lark::Color4F(0, 0, 1, 1));
        }
        outlines->draw(renderer, transform, transformFlags);
    }
    if (_debugBones) {
        lark::DrawNode* bones = lark::DrawNode::create(2);
        bones->setLineWidth(2);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            // The bone's tip is its length along its local x axis, carried into skeleton space.
            // With length 10, m00 = 0, m10 = 1 and origin (5, 5), the line ends at (5, 15).
            const float length = bone->data->length;
            bones->drawLine(lark::Vec2(bone->worldX, bone->worldY),
                            lark::Vec2(length * bone->m00 + bone->worldX, length * bone->m10 + bone->worldY),
                            lark::Color4F(1, 0, 0, 1));
        }
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            // The first bone's origin is marked blue and the others green.
            bones->drawPoint(lark::Vec2(bone->worldX, bone->worldY), 4,
                             i == 0 ? lark::Color4F(0, 0, 1, 1) : lark::Color4F(0, 1, 0, 1));
        }
        bones->draw(renderer, transform, transformFlags);
    }
    director->popMatrix(lark::Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// The box covers region and mesh vertices, with the node's scale and position applied but not its
// rotation. It shares the scratch buffer with draw, which works because both refill it before
// reading.
lark::Rect SkeletonRenderer::getBoundingBox() const {
    const lark::Vec2& position = getPosition();
    if (_skeleton == nullptr) {
        return lark::Rect(position.x, position.y, 0, 0);
    }
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();
    // The limits start inverted so that the first vertex replaces all four. The lower start is
    // -FLT_MAX because FLT_MIN is the smallest positive normal float, not the most negative one.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool seen = false;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        // Plain slot order will do here, since the order does not affect the bounds.
        const skSlot* slot = _skeleton->slots[i];
        const skAttachment* attachment = slot->attachment;
        if (attachment == nullptr) {
            continue;
        }
        int floats = 0;
        if (attachment->type == SK_ATTACHMENT_REGION) {
            floats = 8;
            skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(attachment),
                                                    slot->bone, _worldVertices);
        } else if (attachment->type == SK_ATTACHMENT_MESH) {
            const auto* mesh = reinterpret_cast<const skMeshAttachment*>(attachment);
            floats = mesh->super.worldVerticesLength;
            if (floats <= 0 || !reserveWorldVertices(floats)) {
                continue;
            }
            skMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
        } else {
            continue;
        }
        for (int v = 0; v + 1 < floats; v += 2) {
            // Scaling comes before the comparison so that a mirrored node keeps its minimum below
            // its maximum: x values 10 and 30 at scale -1 become -10 and -30, giving a minimum of
            // -30 and a width of 20.
            const float x = _worldVertices[v] * scaleX;
            const float y = _worldVertices[v + 1] * scaleY;
            minX = x < minX ? x : minX;
            minY = y < minY ? y : minY;
            maxX = x > maxX ? x : maxX;
            maxY = y > maxY ? y : maxY;
            seen = true;
        }
    }
    // Without any vertex the inverted limits would give a huge negative size; zeros give an empty
    // box at the node's position.
    if (!seen) {
        minX = minY = maxX = maxY = 0;
    }
    // With position (100, 50), x from -20 to 30 and y from 0 to 80, the result is origin (80, 50)
    // and size 50 by 80.
    return lark::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

}  // namespace skel
