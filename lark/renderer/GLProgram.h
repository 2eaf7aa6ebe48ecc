// GLProgram: one linked OpenGL ES 2.0 program of a vertex and a fragment
// shader.
//
// Every shader source is compiled behind a precision header, the block of
// the engine's built-in uniforms ("LK_PMatrix", "LK_Time", ...) and the
// #define lines made from a ';'-separated defines list. Linking binds the
// fixed attribute locations ("a_position" 0, "a_color" 1, "a_texCoord" 2,
// ...) and records the active attributes and user uniforms. Before a draw,
// setUniformsForBuiltins uploads the matrices of the installed renderer
// (see FrameDriver), the animation time and the random values that the
// program uses. Every uniform upload goes through a
// per-location cache of the last bytes sent, so unchanged values never
// reach GL. A failed compile or link logs the driver's message.
//
// Programs are shared through GLProgramCache. Main thread only, with the GL
// context current; uploads expect the program to be current (use()).
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/math/Mat4.h"

namespace lark {

struct VertexAttrib {
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

class GLProgram : public Ref {
public:
    // Rows of the built-in uniform location table.
    enum {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MULTIVIEW_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_MULTIVIEW_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Attribute locations bound before every link.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_TEX_COORD1 = 3,
        VERTEX_ATTRIB_TEX_COORD2 = 4,
        VERTEX_ATTRIB_TEX_COORD3 = 5,
        VERTEX_ATTRIB_NORMAL = 6,
    };

    struct UniformFlags {
        bool usesTime = false;
        bool usesNormal = false;
        bool usesMVP = false;
        bool usesMultiViewMVP = false;
        bool usesMV = false;
        bool usesP = false;
        bool usesMultiViewP = false;
        bool usesRandom = false;
    };

    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_UI_GRAY_SCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_3D_POSITION_NORMAL;
    static const char* const SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_COLOR;
    static const char* const SHADER_3D_SKYBOX;
    static const char* const SHADER_3D_TERRAIN;
    static const char* const SHADER_CAMERA_CLEAR;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP;

    // Built-in uniform names, by row.
    static const char* const UNIFORM_NAME_AMBIENT_COLOR;
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_MULTIVIEW_P_MATRIX;
    static const char* const UNIFORM_NAME_MV_MATRIX;
    static const char* const UNIFORM_NAME_MVP_MATRIX;
    static const char* const UNIFORM_NAME_MULTIVIEW_MVP_MATRIX;
    static const char* const UNIFORM_NAME_NORMAL_MATRIX;
    static const char* const UNIFORM_NAME_TIME;
    static const char* const UNIFORM_NAME_SIN_TIME;
    static const char* const UNIFORM_NAME_COS_TIME;
    static const char* const UNIFORM_NAME_RANDOM01;
    static const char* const UNIFORM_NAME_SAMPLER0;
    static const char* const UNIFORM_NAME_SAMPLER1;
    static const char* const UNIFORM_NAME_SAMPLER2;
    static const char* const UNIFORM_NAME_SAMPLER3;
    // Declared by the alpha-test fragment shader.
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_TEX_COORD1;
    static const char* const ATTRIBUTE_NAME_TEX_COORD2;
    static const char* const ATTRIBUTE_NAME_TEX_COORD3;
    static const char* const ATTRIBUTE_NAME_NORMAL;
    // Mesh attributes without a fixed location: the driver assigns one.
    static const char* const ATTRIBUTE_NAME_BLEND_WEIGHT;
    static const char* const ATTRIBUTE_NAME_BLEND_INDEX;
    static const char* const ATTRIBUTE_NAME_TANGENT;
    static const char* const ATTRIBUTE_NAME_BINORMAL;

    // The texts put ahead of every source.
    static const char* const VERTEX_SHADER_HEADER;
    static const char* const FRAGMENT_SHADER_HEADER;
    static const char* const SHADER_UNIFORMS;

    // Autoreleased, initialised, linked and located; null when a shader
    // fails to compile. A failed link still returns the program (with GL
    // name 0).
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename,
                                          const std::string& fShaderFilename);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename,
                                          const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines);

    GLProgram();
    ~GLProgram() override;

    // "<GLProgram = ADDRESS | Program = p, VertexShader = v, FragmentShader = f>"
    virtual std::string getDescription() const;

    // A null source is not compiled. Non-empty compileTimeHeaders replace the
    // precision header. False when a shader fails to compile.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                            const std::string& compileTimeHeaders);
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                            const std::string& compileTimeHeaders, const std::string& compileTimeDefines);
    // The files are found through the file utilities; a missing file gives
    // an empty source.
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeHeaders);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeHeaders, const std::string& compileTimeDefines);

    // Binds the fixed attribute locations and links; on failure the GL
    // program is deleted and the name becomes 0.
    bool link();
    // Locates the built-in uniforms, sets the flags, makes the program
    // current and points the four samplers at units 0 to 3.
    void updateUniforms();
    // Forgets the GL objects without deleting them (they are gone with a
    // lost context) and empties the value cache; the attribute and uniform
    // records stay.
    void reset();

    void use();

    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    GLint getAttribLocation(const std::string& attributeName) const;
    GLint getUniformLocation(const std::string& name) const;
    GLint getUniformLocationForName(const char* name) const;
    // The records made at link time; null for names the program lacks.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }
    // The location of a built-in row (0 before updateUniforms, -1 unused).
    GLint getBuiltInUniformLocation(int row) const;
    UniformFlags getUniformFlags() const { return _flags; }

    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;
    // The link log of the GL program; empty without one.
    std::string getProgramLog() const;

    GLuint getProgram() const { return _program; }

    // Cached uploads: a negative location or an unchanged value sends
    // nothing.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    // With the installed renderer's current model-view matrix.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

private:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source,
                       const std::string& compileTimeHeaders, const std::string& definesText);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    // True when the bytes differ from the last ones sent to the location
    // (and records them).
    bool refreshCachedUniform(GLint location, const void* data, size_t bytes);
    void clearShaders();

    GLuint _program;
    GLuint _vertShader;
    GLuint _fragShader;
    GLint _builtInUniforms[UNIFORM_MAX];
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<GLint, std::vector<unsigned char>> _hashForUniforms;
    UniformFlags _flags;
};

}  // namespace lark
