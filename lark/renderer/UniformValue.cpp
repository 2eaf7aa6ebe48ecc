/*
 * Holds one value for a shader uniform and sends it to the program on apply(). The setters only
 * store: _type records whether _value holds a plain value, a pointer to the caller's floats or a
 * heap-allocated callback. apply() chooses first by _type and then by the type the shader
 * declares. The callback is the one thing owned here, so every setter, the assignment and the
 * destructor go through dropCallback() before the old content is lost.
 */
#include "lark/renderer/UniformValue.h"

#include <cstring>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"

namespace lark {

UniformValue::UniformValue() {
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _glprogram(program) {
    std::memset(&_value, 0, sizeof(_value));
}

// Clears the storage and leaves the copying to operator=, so that a callback is cloned in one
// place only.
UniformValue::UniformValue(const UniformValue& other)
    : _uniform(other._uniform), _glprogram(other._glprogram) {
    std::memset(&_value, 0, sizeof(_value));
    *this = other;
}

UniformValue& UniformValue::operator=(const UniformValue& other) {
    // Without this test, self-assignment would delete the callback and then copy from the deleted
    // one.
    if (this == &other) {
        return *this;
    }
    dropCallback();
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    _type = other._type;
    if (other._type == Type::CALLBACK_FN) {
        // Each object gets its own callback, since each deletes the one it holds; a shared pointer
        // would be deleted twice.
        _value.callback = new Callback(*other._value.callback);
    } else {
        // For a POINTER value this copies the address, not the floats: both objects then read the
        // same caller's array.
        std::memcpy(&_value, &other._value, sizeof(_value));
    }
    return *this;
}

UniformValue::~UniformValue() {
    dropCallback();
}

// Setting _type back to VALUE makes a second call do nothing, so the callback is deleted once.
void UniformValue::dropCallback() {
    if (_type == Type::CALLBACK_FN) {
        delete _value.callback;
        _value.callback = nullptr;
        _type = Type::VALUE;
    }
}

// Does nothing without a uniform or a program. Otherwise the program should be the one in use,
// since GL sets uniforms on the current program.
void UniformValue::apply() {
    if (_uniform == nullptr || _glprogram == nullptr) {
        return;
    }
    const GLint location = _uniform->location;
    switch (_type) {
        // The callback replaces the upload altogether: it gets the program and the uniform, and
        // nothing more is sent here.
        case Type::CALLBACK_FN:
            (*_value.callback)(_glprogram, _uniform);
            return;
        case Type::POINTER: {
            // Counts elements of the uniform's type, not floats: 3 for a GL_FLOAT_VEC2 array makes
            // GL read 6 floats.
            const unsigned int count = static_cast<unsigned int>(_value.floatv.size);
            switch (_uniform->type) {
                case GL_FLOAT:
                    _glprogram->setUniformLocationWith1fv(location, _value.floatv.pointer, count);
                    break;
                case GL_FLOAT_VEC2:
                    _glprogram->setUniformLocationWith2fv(location, _value.floatv.pointer, count);
                    break;
                case GL_FLOAT_VEC3:
                    _glprogram->setUniformLocationWith3fv(location, _value.floatv.pointer, count);
                    break;
                case GL_FLOAT_VEC4:
                    _glprogram->setUniformLocationWith4fv(location, _value.floatv.pointer, count);
                    break;
                default:
                    break;
            }
            return;
        }
        case Type::VALUE:
            break;
    }
    // The shader's type, not the setter that was called, picks the field to read, and nothing is
    // converted. A GL_FLOAT uniform therefore needs setFloat(): after setInt(1) it would not
    // receive 1.0.
    switch (_uniform->type) {
        case GL_INT:
            _glprogram->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1],
                                                 _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1],
                                                 _value.v4Value[2], _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        // A sampler uniform takes the unit's index, not the texture's name. With texture 7 on unit
        // 2, the uniform is set to 2 and texture 7 is bound to unit 2.
        case GL_SAMPLER_2D:
            _glprogram->setUniformLocationWith1i(location, _value.tex.textureUnit);
            GLStateCache::bindTexture2DOnUnit(static_cast<GLuint>(_value.tex.textureUnit),
                                              _value.tex.textureId);
            break;
        case GL_SAMPLER_CUBE:
            _glprogram->setUniformLocationWith1i(location, _value.tex.textureUnit);
            GLStateCache::bindTextureOnUnit(static_cast<GLuint>(_value.tex.textureUnit), _value.tex.textureId,
                                            GL_TEXTURE_CUBE_MAP);
            break;
        // Uniforms of other types, such as GL_FLOAT_MAT3, are left as they are.
        default:
            break;
    }
}

void UniformValue::setInt(int value) {
    dropCallback();
    _value.intValue = value;
    _type = Type::VALUE;
}

void UniformValue::setFloat(float value) {
    dropCallback();
    _value.floatValue = value;
    _type = Type::VALUE;
}

void UniformValue::setVec2(const Vec2& value) {
    dropCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
    _type = Type::VALUE;
}

void UniformValue::setVec3(const Vec3& value) {
    dropCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
    _type = Type::VALUE;
}

void UniformValue::setVec4(const Vec4& value) {
    dropCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
    _type = Type::VALUE;
}

void UniformValue::setMat4(const Mat4& value) {
    dropCallback();
    // The matrix is copied, so the caller's may change or go away before apply().
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
    _type = Type::VALUE;
}

// Keeps only the address. The array must stay alive until the last apply() that uses it, and
// changes made to it in the meantime are what gets uploaded.
void UniformValue::setPointerValue(const float* pointer, ssize_t size) {
    dropCallback();
    _value.floatv.pointer = pointer;
    _value.floatv.size = static_cast<GLsizei>(size);
    _type = Type::POINTER;
}

// The size is in elements of the uniform's type: floats for GL_FLOAT, but for GL_FLOAT_VEC4 a size
// of 2 reads 8 floats.
void UniformValue::setFloatv(ssize_t size, const float* pointer) {
    setPointerValue(pointer, size);
}

// Relies on Vec2 being exactly two packed floats; the size stays a number of vectors.
void UniformValue::setVec2v(ssize_t size, const Vec2* pointer) {
    setPointerValue(reinterpret_cast<const float*>(pointer), size);
}

void UniformValue::setVec3v(ssize_t size, const Vec3* pointer) {
    setPointerValue(reinterpret_cast<const float*>(pointer), size);
}

// Stores a heap copy that belongs to this object. The callback must not be empty, since apply()
// calls it untested and an empty std::function throws.
void UniformValue::setCallback(const Callback& callback) {
    dropCallback();
    _value.callback = new Callback(callback);
    _type = Type::CALLBACK_FN;
}

// Nothing is bound until apply(), where the sampler's type decides between the 2D and the cube
// target. Only the GL name is kept, so the caller must keep the texture alive.
void UniformValue::setTexture(GLuint textureName, GLint textureUnit) {
    dropCallback();
    _value.tex.textureId = textureName;
    _value.tex.textureUnit = textureUnit;
    _type = Type::VALUE;
}

}  // namespace lark
