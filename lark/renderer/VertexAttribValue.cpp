/*
 * Holds one attribute's source as either a pointer layout or a heap-allocated callback, both
 * sharing one union, with _useCallback telling which member is live. Each setter first drops an
 * old callback, then fills the union and enables the value. apply() later reads the flags to run
 * the callback or hand the layout to GL.
 */
#include "lark/renderer/VertexAttribValue.h"

#include <cstring>

#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"

namespace lark {

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib) {
    std::memset(&_value, 0, sizeof(_value));
}

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other) : _vertexAttrib(other._vertexAttrib) {
    // The assignment operator calls dropCallback() first, which is harmless here since
    // _useCallback starts out false.
    std::memset(&_value, 0, sizeof(_value));
    *this = other;
}

VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other) {
    // Without this check, self-assignment would delete the callback and then copy from it.
    if (this == &other) {
        return *this;
    }
    dropCallback();
    _vertexAttrib = other._vertexAttrib;
    _enabled = other._enabled;
    _useCallback = other._useCallback;
    if (other._useCallback) {
        // A copied pointer would be deleted by both values, so the function object itself is
        // duplicated.
        _value.callback = new Callback(*other._value.callback);
    } else {
        std::memcpy(&_value, &other._value, sizeof(_value));
    }
    return *this;
}

VertexAttribValue::~VertexAttribValue() {
    dropCallback();
}

// Must run before the union is overwritten, since the layout fields share storage with the owning
// pointer.
void VertexAttribValue::dropCallback() {
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    dropCallback();
    _value.pointer.size = size;
    _value.pointer.type = type;
    _value.pointer.normalized = normalized;
    _value.pointer.stride = stride;
    _value.pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback) {
    dropCallback();
    _value.callback = new Callback(callback);
    _useCallback = true;
    _enabled = true;
}

void VertexAttribValue::apply() {
    if (!_enabled || _vertexAttrib == nullptr) {
        return;
    }
    if (_useCallback) {
        (*_value.callback)(_vertexAttrib);
        return;
    }
    // With a buffer bound to GL_ARRAY_BUFFER, GL reads the pointer as a byte offset into it.
    gl::calls.vertexAttribPointer(_vertexAttrib->index, _value.pointer.size, _value.pointer.type,
                                  _value.pointer.normalized, _value.pointer.stride, _value.pointer.pointer);
}

}  // namespace lark
