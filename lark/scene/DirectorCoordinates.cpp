// Director: conversion between touch coordinates and scene coordinates
// through the current projection and model-view.
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/math/Vec4.h"
#include "lark/scene/Director.h"

namespace lark {

// Runs the point backwards through projection and model-view, using whatever matrices are on top
// of the stacks at the time of the call.
Vec2 Director::convertToGL(const Vec2& point) const {
    if (_openGLView == nullptr) {
        log("Director::convertToGL: no GL view; the point is returned unchanged");
        return point;
    }
    const Mat4 transform = getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) *
                           getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    const Mat4 inverse = transform.getInversed();

    // Clip depth of the scene plane z = 0.
    const float zClip = transform.m[14] / transform.m[15];

    const Size& glSize = _openGLView->getDesignResolutionSize();
    // Clip space spans -1 to 1 with y up, hence the flip: in a 960 by 640 design, (0, 0) becomes
    // (-1, 1) and (480, 320) becomes (0, 0).
    const Vec4 clip(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1.0f);
    Vec4 scene;
    inverse.transformVector(clip, &scene);
    // Under a perspective projection w is generally not 1, so the divide is needed to get scene
    // units.
    return Vec2(scene.x / scene.w, scene.y / scene.w);
}

Vec2 Director::convertToUI(const Vec2& point) const {
    if (_openGLView == nullptr) {
        log("Director::convertToUI: no GL view; the point is returned unchanged");
        return point;
    }
    const Mat4 transform = getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) *
                           getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    Vec4 clip(point.x, point.y, 0.0f, 1.0f);
    transform.transformVector(&clip);
    clip.x /= clip.w;
    clip.y /= clip.w;

    const Size& glSize = _openGLView->getDesignResolutionSize();
    // The inverse mapping: at height 640, clip y 1 gives 0 and clip y -1 gives 640.
    return Vec2(glSize.width * (clip.x * 0.5f + 0.5f), glSize.height * (0.5f - clip.y * 0.5f));
}

}  // namespace lark
