#include "lark/base/math/MathUtil.h"

#include <cmath>

// Products accumulate with std::fma, which rounds once per step exactly as
// an FMA unit does, so every build gives identical bits. On x86-64 built for
// the baseline processor the products are also compiled for processors
// with FMA and picked at load time; there the compiler turns each loop into
// whole-column vector fused multiply-adds. The load-time resolvers run before
// ThreadSanitizer's runtime is up, so that build keeps the plain versions.
//
// The cloned bodies are file-local functions behind the public members:
// clang 14 names the load-time selector of a cloned function differently
// from the symbol other files call, so a cloned member with external
// linkage is left undefined at link time. A call within the file resolves
// under both compilers, and the bodies stay the same for either.
// gcc says it builds for ThreadSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_THREAD__)
#define LARK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LARK_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__FMA__) && !defined(LARK_THREAD_SANITIZER)
#define LARK_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define LARK_FMA_CLONES
#endif

namespace lark {
namespace {

LARK_FMA_CLONES
void multiplyMatrices(const float* m1, const float* m2, float* dst) {
    float product[16];
    for (int c = 0; c < 4; ++c) {
        const float* column = m2 + 4 * c;
        for (int r = 0; r < 4; ++r) {
            float acc = m1[r] * column[0];
            acc = std::fma(m1[4 + r], column[1], acc);
            acc = std::fma(m1[8 + r], column[2], acc);
            acc = std::fma(m1[12 + r], column[3], acc);
            product[4 * c + r] = acc;
        }
    }
    // Written only after every input was read, so dst may alias m1 or m2.
    for (int i = 0; i < 16; ++i) dst[i] = product[i];
}

LARK_FMA_CLONES
void transformComponents(const float* m, float x, float y, float z, float w, float* dst) {
    float out[4];
    for (int r = 0; r < 4; ++r) {
        float acc = m[r] * x;
        acc = std::fma(m[4 + r], y, acc);
        acc = std::fma(m[8 + r], z, acc);
        acc = std::fma(m[12 + r], w, acc);
        out[r] = acc;
    }
    dst[0] = out[0];
    dst[1] = out[1];
    dst[2] = out[2];
}

LARK_FMA_CLONES
void transformPoint(const float* m, const float* p, float* dst) {
    const float x = p[0];
    const float y = p[1];
    const float z = p[2];
    float out[4];
    for (int r = 0; r < 4; ++r) {
        float acc = m[r] * x;
        acc = std::fma(m[4 + r], y, acc);
        acc = std::fma(m[8 + r], z, acc);
        acc = m[12 + r] + acc;  // fma(m, 1, acc) rounds the same way
        out[r] = acc;
    }
    dst[0] = out[0];
    dst[1] = out[1];
    dst[2] = out[2];
}

LARK_FMA_CLONES
void transformVector(const float* m, const float* v, float* dst) {
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    const float w = v[3];
    float out[4];
    for (int r = 0; r < 4; ++r) {
        float acc = m[r] * x;
        acc = std::fma(m[4 + r], y, acc);
        acc = std::fma(m[8 + r], z, acc);
        acc = std::fma(m[12 + r], w, acc);
        out[r] = acc;
    }
    for (int i = 0; i < 4; ++i) dst[i] = out[i];
}

// The terms of multiplyMatrices that are not multiples of zero, in the same
// order: each step adds exactly what the full product adds.
LARK_FMA_CLONES
void multiplyAffine(const float* m1, const float* m2, float* dst) {
    float product[16];
    for (int c = 0; c < 2; ++c) {
        const float* column = m2 + 4 * c;
        for (int r = 0; r < 2; ++r) {
            product[4 * c + r] = std::fma(m1[4 + r], column[1], m1[r] * column[0]);
        }
        product[4 * c + 2] = 0.0f;
        product[4 * c + 3] = 0.0f;
    }
    for (int r = 0; r < 4; ++r) {
        product[8 + r] = m1[8 + r];
    }
    const float* t = m2 + 12;
    product[12] = std::fma(m1[12], 1.0f, std::fma(m1[4], t[1], m1[0] * t[0]));
    product[13] = std::fma(m1[13], 1.0f, std::fma(m1[5], t[1], m1[1] * t[0]));
    product[14] = m1[14] + t[2];
    product[15] = 1.0f;
    for (int i = 0; i < 16; ++i) dst[i] = product[i];
}

}  // namespace

void MathUtil::multiplyAffine2D(const float* m1, const float* m2, float* dst) {
    multiplyAffine(m1, m2, dst);
}

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i) dst[i] = m[i] * scalar;
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst) {
    multiplyMatrices(m1, m2, dst);
}

void MathUtil::transposeMatrix(const float* m, float* dst) {
    const float t[16] = {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                         m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    for (int i = 0; i < 16; ++i) dst[i] = t[i];
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    transformComponents(m, x, y, z, w, dst);
}

void MathUtil::transformPoint3(const float* m, const float* p, float* dst) {
    transformPoint(m, p, dst);
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst) {
    transformVector(m, v, dst);
}

void MathUtil::crossVec3(const float* v1, const float* v2, float* dst) {
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

}  // namespace lark
