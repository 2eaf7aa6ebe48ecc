// UniformValue: the value one program-state user wants for one uniform of
// the program, and how to upload it.
//
// A value is a plain value (int, float, vectors, a 4x4 matrix or a texture
// name with its unit), a pointer to the caller's float array (which must
// stay alive until it is applied), or a callback that uploads by itself.
// A callback value owns its function object; copies own their own copy.
// Uploads go through the program's cached setters, so the program must be
// current when apply() runs. Main thread only.
#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <functional>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"

namespace lark {

class GLProgram;
struct Uniform;

class UniformValue {
public:
    enum class Type : int32_t {
        VALUE = 0,
        POINTER = 1,
        CALLBACK_FN = 2,
    };

    using Callback = std::function<void(GLProgram*, Uniform*)>;

    // A value of kind VALUE with every value byte zero.
    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* program);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    // Uploads by the uniform's GL type; types without a rule upload nothing.
    void apply();

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // `size` elements of the uniform's type read from the caller's array.
    void setFloatv(ssize_t size, const float* pointer);
    void setVec2v(ssize_t size, const Vec2* pointer);
    void setVec3v(ssize_t size, const Vec3* pointer);
    void setCallback(const Callback& callback);
    void setTexture(GLuint textureName, GLint textureUnit);

    Type getType() const { return _type; }
    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    GLProgram* getProgram() const { return _glprogram; }
    GLuint getTextureName() const { return _value.tex.textureId; }
    GLint getTextureUnit() const { return _value.tex.textureUnit; }

private:
    // Leaves the callback kind, releasing the function object.
    void dropCallback();
    void setPointerValue(const float* pointer, ssize_t size);

    Uniform* _uniform = nullptr;      // the program's record, not owned
    GLProgram* _glprogram = nullptr;  // not owned
    Type _type = Type::VALUE;

    union Value {
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLint textureUnit;
        } tex;
        struct {
            const float* pointer;
            GLsizei size;
        } floatv;
        Callback* callback;  // owned while the kind is CALLBACK_FN
    } _value;
};

}  // namespace lark
