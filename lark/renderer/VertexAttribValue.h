// VertexAttribValue: the vertex array one program-state user gives one
// attribute of the program: a client-side pointer with its layout, or a
// callback that sets the attribute up by itself.
//
// A new value is disabled; setting a pointer or a callback enables it. A
// callback value owns its function object; copies own their own copy. Main
// thread only.
#pragma once

#include <GLES2/gl2.h>

#include <functional>

namespace lark {

struct VertexAttrib;

class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    explicit VertexAttribValue(VertexAttrib* vertexAttrib = nullptr);
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    // Switches to pointer mode (dropping a callback) and enables the value.
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    // Replaces a previous callback and enables the value.
    void setCallback(const Callback& callback);
    // Nothing when disabled; otherwise the callback or glVertexAttribPointer.
    void apply();

    bool isEnabled() const { return _enabled; }
    bool usesCallback() const { return _useCallback; }
    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }

private:
    void dropCallback();

    VertexAttrib* _vertexAttrib;  // the program's record, not owned
    bool _useCallback = false;
    bool _enabled = false;

    union Value {
        struct {
            GLint size;
            GLenum type;
            GLboolean normalized;
            GLsizei stride;
            const GLvoid* pointer;
        } pointer;
        Callback* callback;  // owned while _useCallback
    } _value;
};

}  // namespace lark
