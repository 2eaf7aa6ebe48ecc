// GLProgramState: a shader program together with the values one user of it
// wants: uniform values by name or location, texture units for sampler
// uniforms, vertex attribute pointers, and named auto-bindings that
// resolvers fill in from the bound node.
//
// Render commands call apply() (or its three steps) before drawing. A state
// is private (create) or shared: one per program, kept by
// GLProgramStateCache. Setters with a name or location the program lacks do
// nothing. Sampler uniforms get texture units in the order textures are
// first set on them, from 4 in a new state; units stop at 15. Main thread
// only.
#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"
#include "lark/renderer/UniformValue.h"
#include "lark/renderer/VertexAttribValue.h"

namespace lark {

class GLProgram;
class Node;
class Texture2D;

class GLProgramState : public Ref {
public:
    // Fills named auto-bindings from a node; returns true when it handled
    // the binding. Resolvers are offered bindings in registration order.
    class AutoBindingResolver {
    public:
        virtual ~AutoBindingResolver() = default;
        virtual bool tryResolve(GLProgramState* programState, Node* node, const std::string& uniformName,
                                const std::string& autoBindingName) = 0;
    };

    // The highest texture unit a sampler can be given.
    static constexpr GLint kMaxTextureUnit = 15;

    // A new autoreleased private state; null for a null program.
    static GLProgramState* create(GLProgram* program);
    // The program's shared state.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // Null when the program cache has no program under the key.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key);
    // With a texture that carries an alpha texture, the textured keys are
    // swapped for their separate-alpha programs.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key, Texture2D* texture);
    // A new private state of the program cached under
    // "vertexFile+fragmentFile+defines", compiled on first use.
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexFile,
                                                  const std::string& fragmentFile,
                                                  const std::string& compileTimeDefines);

    // Resolvers stay owned by the caller; registering twice does nothing.
    static void addAutoBindingResolver(AutoBindingResolver* resolver);
    static void removeAutoBindingResolver(AutoBindingResolver* resolver);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* program);

    // Same program (retained once more) and values; no node binding.
    GLProgramState* clone() const;

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    GLProgram* getGLProgram() const { return _glprogram; }
    void setGLProgram(GLProgram* program);

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, GLuint textureName);

    void setUniformInt(GLint location, int value);
    void setUniformFloat(GLint location, float value);
    void setUniformFloatv(GLint location, ssize_t size, const float* pointer);
    void setUniformVec2(GLint location, const Vec2& value);
    void setUniformVec2v(GLint location, ssize_t size, const Vec2* pointer);
    void setUniformVec3(GLint location, const Vec3& value);
    void setUniformVec3v(GLint location, ssize_t size, const Vec3* pointer);
    void setUniformVec4(GLint location, const Vec4& value);
    void setUniformMat4(GLint location, const Mat4& value);
    void setUniformCallback(GLint location, const UniformValue::Callback& callback);
    void setUniformTexture(GLint location, Texture2D* texture);
    void setUniformTexture(GLint location, GLuint textureName);

    // Null for a name or location the program lacks.
    UniformValue* getUniformValue(const std::string& uniformName);
    UniformValue* getUniformValue(GLint location);
    VertexAttribValue* getVertexAttribValue(const std::string& attributeName);

    // The unit a sampler uniform was given, or -1.
    GLint getBoundTextureUnit(const std::string& uniformName) const;

    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBindingName);
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBindingName);
    // Not retained; runs every stored auto-binding for the node.
    void setNodeBinding(Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }

    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;

private:
    void resetGLProgram();
    // Re-points every value at the program's current records.
    void updateUniformsAndAttributes();
    // The unit for a sampler: the one it was given, else the next free one;
    // -1 (with a log line) when the units are used up.
    GLint textureUnitFor(const std::string& uniformName);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, GLint> _boundTextureUnits;
    GLint _textureUnitIndex = 4;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    Node* _nodeBinding = nullptr;
    std::unordered_map<std::string, std::string> _autoBindings;

    static std::vector<AutoBindingResolver*>& resolvers();
};

}  // namespace lark
