/*
 * Builds GL programs from shader source and feeds their uniforms. Creation runs in a fixed order:
 * an initialiser compiles and attaches the shaders, link() fixes attribute locations and reads
 * back the active attributes and uniforms, and updateUniforms() looks up the built-in locations,
 * which exist only after a link. Before a draw, use() makes the program current and
 * setUniformsForBuiltins() uploads the matrices, time and random values its shaders use. The
 * setters go through a per-program byte cache, so a value already sent is not sent again.
 */
#include "lark/renderer/GLProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/gl/GLCalls.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/MatrixStacks.h"
#include "lark/renderer/Renderer.h"

namespace lark {

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_UI_GRAY_SCALE = "ShaderUIGrayScale";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* const GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE = "Shader3DPositionBumpedNormalTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE =
    "Shader3DSkinPositionBumpedNormalTexture";
const char* const GLProgram::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* const GLProgram::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgram::SHADER_3D_SKYBOX = "Shader3DSkybox";
const char* const GLProgram::SHADER_3D_TERRAIN = "Shader3DTerrain";
const char* const GLProgram::SHADER_CAMERA_CLEAR = "ShaderCameraClear";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR = "#ShaderETC1ASPositionTextureColor";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP =
    "#ShaderETC1ASPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY = "#ShaderETC1ASPositionTextureGray";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP =
    "#ShaderETC1ASPositionTextureGray_noMVP";

// The LK_ prefix matters to the code: parseUniforms() leaves out names that start with it, so a
// shader's own uniform with that prefix cannot be found through getUniform().
const char* const GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "LK_AmbientColor";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "LK_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MULTIVIEW_P_MATRIX = "LK_MultiViewPMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "LK_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "LK_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_MULTIVIEW_MVP_MATRIX = "LK_MultiViewMVPMatrix";
const char* const GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "LK_NormalMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "LK_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "LK_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "LK_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "LK_Random01";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "LK_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "LK_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "LK_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "LK_Texture3";
// This name has no row in kBuiltInUniformNames and no declaration in SHADER_UNIFORMS: a shader has
// to declare it itself, and its location comes from a lookup by name such as
// getUniformLocationForName().
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "LK_alpha_value";

// link() fixes the locations of the first seven names, up to a_normal. The last four get theirs
// from the linker unless bindAttribLocation() set one, so their locations have to be looked up.
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";
const char* const GLProgram::ATTRIBUTE_NAME_TANGENT = "a_tangent";
const char* const GLProgram::ATTRIBUTE_NAME_BINORMAL = "a_binormal";

const char* const GLProgram::VERTEX_SHADER_HEADER = "precision highp float;\n precision highp int;\n";
// GLSL ES gives fragment shaders no default float precision, so without such a header the matrix
// uniforms that follow it would not compile.
const char* const GLProgram::FRAGMENT_SHADER_HEADER = "precision mediump float;\n precision mediump int;\n";
// Put in front of each shader, whether it uses them or not. A uniform that neither stage uses is
// not active after the link, its location is -1, and updateUniforms() then turns its upload off.
// The array size 4 is also built into the loops and arrays of setUniformsForBuiltins(), so the two
// have to change together.
const char* const GLProgram::SHADER_UNIFORMS =
    "uniform mat4 LK_PMatrix;\n"
    "uniform mat4 LK_MultiViewPMatrix[4];\n"
    "uniform mat4 LK_MVMatrix;\n"
    "uniform mat4 LK_MVPMatrix;\n"
    "uniform mat4 LK_MultiViewMVPMatrix[4];\n"
    "uniform mat3 LK_NormalMatrix;\n"
    "uniform vec4 LK_Time;\n"
    "uniform vec4 LK_SinTime;\n"
    "uniform vec4 LK_CosTime;\n"
    "uniform vec4 LK_Random01;\n"
    "uniform sampler2D LK_Texture0;\n"
    "uniform sampler2D LK_Texture1;\n"
    "uniform sampler2D LK_Texture2;\n"
    "uniform sampler2D LK_Texture3;\n"
    "//LK INCLUDES END\n\n";

namespace {

// updateUniforms() uses one row number for this table and for _builtInUniforms, so the order has
// to follow the UNIFORM_ constants. A row left out would put a null name at the end, which would
// go to glGetUniformLocation.
const char* const kBuiltInUniformNames[GLProgram::UNIFORM_MAX] = {
    GLProgram::UNIFORM_NAME_AMBIENT_COLOR,      GLProgram::UNIFORM_NAME_P_MATRIX,
    GLProgram::UNIFORM_NAME_MULTIVIEW_P_MATRIX, GLProgram::UNIFORM_NAME_MV_MATRIX,
    GLProgram::UNIFORM_NAME_MVP_MATRIX,         GLProgram::UNIFORM_NAME_MULTIVIEW_MVP_MATRIX,
    GLProgram::UNIFORM_NAME_NORMAL_MATRIX,      GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME,           GLProgram::UNIFORM_NAME_COS_TIME,
    GLProgram::UNIFORM_NAME_RANDOM01,           GLProgram::UNIFORM_NAME_SAMPLER0,
    GLProgram::UNIFORM_NAME_SAMPLER1,           GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,
};

struct FixedAttribute {
    const char* name;
    GLuint location;
};

// Bound by name before each link, so these attributes have the same location in every program
// linked here. GL accepts a binding for a name that the shader lacks, which is why one table
// serves all shaders.
const FixedAttribute kFixedAttributes[] = {
    {GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION},
    {GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::VERTEX_ATTRIB_TEX_COORD1},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::VERTEX_ATTRIB_TEX_COORD2},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD3, GLProgram::VERTEX_ATTRIB_TEX_COORD3},
    {GLProgram::ATTRIBUTE_NAME_NORMAL, GLProgram::VERTEX_ATTRIB_NORMAL},
};

// "A;B 2" becomes "\n#define A\n#define B 2\n"; empty tokens add nothing.
std::string definesText(const std::string& compileTimeDefines) {
    // No defines give an empty string; otherwise the text ends in a newline, so that the shader
    // source after it starts on a line of its own.
    if (compileTimeDefines.empty()) {
        return std::string();
    }
    std::string list = compileTimeDefines;
    // The loop writes a define only when it meets a semicolon, so a closing one is needed to flush
    // the last token: without it "A;B 2" would lose "B 2".
    if (list.back() != ';') {
        list += ';';
    }
    std::string text;
    std::string token;
    for (const char c : list) {
        if (c == ';') {
            if (!token.empty()) {
                text += "\n#define " + token;
                token.clear();
            }
        } else {
            token += c;
        }
    }
    text += "\n";
    return text;
}

// Keeps a parameter out of template argument deduction.
template <typename T>
struct NonDeduced {
    using type = T;
};

// Two-phase creation through a four-argument initialiser (no headers),
// then the link and the built-in uniform locations.
template <typename Source>
GLProgram* createLinked(bool (GLProgram::*initialise)(Source, Source, const std::string&, const std::string&),
                        typename NonDeduced<Source>::type vertex, typename NonDeduced<Source>::type fragment,
                        const std::string& compileTimeDefines) {
    // The initialisers are overloaded, and the member pointer's four-argument signature picks one
    // and alone decides Source. For file names Source is const std::string&; deducing it from the
    // arguments as well would give std::string and clash.
    GLProgram* program =
        createAutoreleased<GLProgram>(initialise, vertex, fragment, std::string(), compileTimeDefines);
    if (program != nullptr) {
        program->link();
        program->updateUniforms();
    }
    return program;
}

std::string shaderInfoLog(GLuint shader) {
    if (shader == 0) {
        // The shader names go back to 0 after a successful link, so the shader logs are empty from
        // then on; they can be read after a failed compile or link.
        return std::string();
    }
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        return std::string();
    }
    // GL counts the terminator in the length; the extra zero byte keeps the text terminated even
    // if the driver fills all of it.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return std::string(text.data());
}

// The matrices programs draw with: the installed renderer's, or the
// identities a fresh renderer starts with when there is none.
const MatrixStacks& builtInMatrices() {
    // Fetched anew on each call, since the installed driver, and with it the renderer, can change
    // between draws.
    if (const Renderer* renderer = FrameDriver::installedRenderer()) {
        return renderer->getMatrixStacks();
    }
    // Reached both with no driver and with a driver that has no renderer yet. Built on first need,
    // then shared by later calls.
    static const MatrixStacks kIdentities;
    return kIdentities;
}

}  // namespace

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, std::string());
}

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                           const std::string& compileTimeDefines) {
    // createLinked() passes empty headers, so each stage gets its own default precision header in
    // compileShader().
    return createLinked(&GLProgram::initWithByteArrays, vShaderByteArray, fShaderByteArray,
                        compileTimeDefines);
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename,
                                          const std::string& fShaderFilename) {
    return createWithFilenames(vShaderFilename, fShaderFilename, std::string());
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename,
                                          const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines) {
    return createLinked(&GLProgram::initWithFilenames, vShaderFilename, fShaderFilename, compileTimeDefines);
}

GLProgram::GLProgram() : _program(0), _vertShader(0), _fragShader(0) {
    std::memset(_builtInUniforms, 0, sizeof(_builtInUniforms));
}

GLProgram::~GLProgram() {
    // After a successful link the shader names are already 0 and this does nothing; it frees the
    // shaders of a program whose compile or link failed.
    clearShaders();
    if (_program != 0) {
        // use() selects programs through GLStateCache, so deletion is routed there too rather than
        // straight to GL, which may give the freed name to a later program.
        GLStateCache::deleteProgram(_program);
    }
}

std::string GLProgram::getDescription() const {
    char text[160];
    // After a successful link both shader numbers print as 0, because link() has cleared them; the
    // address tells objects apart when the GL names do not.
    std::snprintf(text, sizeof(text),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), std::string());
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                   const std::string& compileTimeHeaders) {
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeHeaders, std::string());
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray,
                                   const std::string& compileTimeHeaders,
                                   const std::string& compileTimeDefines) {
    // Overwrites the names held without deleting what they stand for, so an initialiser is to run
    // on a fresh object, or again only after reset().
    _program = glCreateProgram();
    const std::string defines = definesText(compileTimeDefines);

    _vertShader = 0;
    _fragShader = 0;

    // A null source skips its stage. When a compile fails the shader name stays in its member,
    // where the log getters and the destructor can still reach it.
    if (vShaderByteArray != nullptr &&
        !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray, compileTimeHeaders, defines)) {
        return false;
    }
    if (fShaderByteArray != nullptr &&
        !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray, compileTimeHeaders, defines)) {
        return false;
    }

    // Attaching waits until both stages have compiled, so a failed initialiser leaves a program
    // object with nothing attached.
    if (_vertShader != 0) {
        glAttachShader(_program, _vertShader);
    }
    if (_fragShader != 0) {
        glAttachShader(_program, _fragShader);
    }

    // The cached bytes describe the uniforms of an earlier GL program. A new one starts with its
    // uniforms at zero, so a stale match would hold back an upload that it needs.
    _hashForUniforms.clear();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return initWithFilenames(vShaderFilename, fShaderFilename, std::string(), std::string());
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeHeaders) {
    return initWithFilenames(vShaderFilename, fShaderFilename, compileTimeHeaders, std::string());
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeHeaders,
                                  const std::string& compileTimeDefines) {
    std::string vertexSource;
    std::string fragmentSource;
    if (FileUtils* fileUtils = FileUtils::getInstance()) {
        vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
        fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
    } else {
        log("GLProgram::initWithFilenames: no file utilities to read '%s' and '%s'",
            printableName(vShaderFilename).c_str(), printableName(fShaderFilename).c_str());
    }
    // c_str() is never null, so no stage is skipped here as it can be with byte arrays: a source
    // left empty, as when there are no file utilities, still goes to the compiler.
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str(), compileTimeHeaders,
                              compileTimeDefines);
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source,
                              const std::string& compileTimeHeaders, const std::string& definesText) {
    if (source == nullptr) {
        return false;
    }
    // Given headers replace the default for both stages rather than adding to it, so they have to
    // bring the float precision that a fragment shader needs.
    const char* header = !compileTimeHeaders.empty() ? compileTimeHeaders.c_str()
                         : type == GL_VERTEX_SHADER  ? VERTEX_SHADER_HEADER
                                                     : FRAGMENT_SHADER_HEADER;
    // The order matters: the precision has to stand before the uniforms that depend on it, and the
    // defines before the source that tests them. As the source comes last, a #version line cannot
    // stand in it, since GLSL wants that line first; it has to come in through the headers.
    const GLchar* sources[] = {header, SHADER_UNIFORMS, definesText.c_str(), source};

    *shader = glCreateShader(type);
    // Null lengths tell GL that the four strings are null-terminated; it compiles them as one
    // text, so line numbers in the compile log count the lines put in front too.
    glShaderSource(*shader, 4, sources, nullptr);
    glCompileShader(*shader);

    // glCompileShader returns no result, so the status has to be asked for. It starts at 0 so that
    // a query that writes nothing counts as a failure.
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        log("GLProgram::compileShader: the %s shader failed to compile: %s",
            type == GL_VERTEX_SHADER ? "vertex" : "fragment", shaderInfoLog(*shader).c_str());
        return false;
    }
    return status == GL_TRUE;
}

// GL applies these bindings only at the next glLinkProgram; a program that is already linked keeps
// its locations until then.
void GLProgram::bindPredefinedVertexAttribs() {
    for (const FixedAttribute& attribute : kFixedAttributes) {
        glBindAttribLocation(_program, attribute.location, attribute.name);
    }
}

bool GLProgram::link() {
    // _program is 0 before an initialiser has run, after reset() and after a failed link, so a
    // failed program needs a new initialisation before it can be linked again.
    if (_program == 0) {
        log("GLProgram::link: there is no GL program to link");
        return false;
    }

    // Runs on each link, and so overrides an earlier bindAttribLocation() for any of the names in
    // kFixedAttributes; bindings for other names stand.
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    GLint status = GL_TRUE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);

    if (status == GL_FALSE) {
        // The log has to be read before the program is deleted: once _program is 0,
        // getProgramLog() returns an empty string. The shaders are kept on this path.
        log("GLProgram::link: the program failed to link: %s", getProgramLog().c_str());
        GLStateCache::deleteProgram(_program);
        _program = 0;
    } else {
        parseVertexAttribs();
        parseUniforms();
        // GL only marks an attached shader for deletion and frees it once it is no longer
        // attached, so the linked program goes on working without these names.
        clearShaders();
    }
    return status == GL_TRUE;
}

void GLProgram::parseVertexAttribs() {
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes < 1) {
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) {
        return;
    }
    // One buffer, sized for the longest name with its terminator, is reused for each attribute.
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, nullptr, &attribute.size,
                          &attribute.type, name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        attribute.name = name.data();
        // The loop index only numbers GL's list of active attributes. The location that vertex
        // data is bound to is a separate number and has to be asked for by name.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms() {
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms < 1) {
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) {
        return;
    }
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, nullptr, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        // Built-ins stay out of the user map: updateUniforms() keeps the locations of those in its
        // table by row, and setUniformsForBuiltins() fills them, so user code that walks the map
        // does not meet them.
        if (std::strncmp(name.data(), "LK_", 3) == 0) {
            continue;
        }
        std::string bareName = name.data();
        // A longest name of 3 or less, terminator included, has no room for "[0]", so there is
        // nothing to cut. Otherwise "u_offsets[0]" has its bracket at index 9 and is kept as
        // "u_offsets".
        if (maxLength > 3) {
            // Arrays are reported as "name[0]"; they are kept under the bare name.
            const size_t bracket = bareName.rfind('[');
            if (bracket != std::string::npos) {
                bareName.erase(bracket);
            }
        }
        uniform.name = bareName;
        // The lookup takes the name as GL reported it, which for an array gives the location of
        // element 0; an upload of several elements starts there.
        uniform.location = glGetUniformLocation(_program, name.data());
        // Clears a pending error so that later checks see only their own.
        glGetError();
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::updateUniforms() {
    // GL answers -1 for a name that is not active. For the multi-view arrays the bare name gives
    // the location of the first matrix.
    for (int row = 0; row < UNIFORM_MAX; ++row) {
        _builtInUniforms[row] = glGetUniformLocation(_program, kBuiltInUniformNames[row]);
    }

    // The flags spare setUniformsForBuiltins() the matrix products and the inverse for uniforms
    // that the program lacks.
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMultiViewP = _builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesMultiViewMVP = _builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag covers the three time vectors. If only some are active, the others have location -1
    // and refreshCachedUniform() drops their uploads.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // GL uniform calls act on the current program, so this has to come before the sampler uploads
    // below. The program stays current on return.
    use();

    for (int unit = 0; unit < 4; ++unit) {
        // Relies on the four sampler rows being consecutive: unit 2 reads row UNIFORM_SAMPLER0 +
        // 2, and LK_Texture2 then samples texture unit 2. A sampler holds a unit number, not a
        // texture, so setting it once after the link is enough.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) {
            setUniformLocationWith1i(location, unit);
        }
    }
}

void GLProgram::reset() {
    // No GL call is made: the names are dropped, and any object that GL still holds under them
    // stays alive. Before the program can draw again, an initialiser, link() and updateUniforms()
    // have to run in that order.
    _vertShader = 0;
    _fragShader = 0;
    std::memset(_builtInUniforms, 0, sizeof(_builtInUniforms));
    _program = 0;
    // New GL uniforms start at zero, so values remembered from the old program must not count as
    // sent.
    _hashForUniforms.clear();
}

void GLProgram::clearShaders() {
    if (_vertShader != 0) {
        glDeleteShader(_vertShader);
    }
    // Zeroing the names makes a repeated call do nothing, which matters because link() clears the
    // shaders and the destructor calls this again.
    _vertShader = 0;
    if (_fragShader != 0) {
        glDeleteShader(_fragShader);
    }
    _fragShader = 0;
}

void GLProgram::use() {
    GLStateCache::useProgram(_program);
}

void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    // Takes effect at the next link(), so this belongs between the initialiser and the link.
    glBindAttribLocation(_program, index, attributeName.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const {
    return glGetAttribLocation(_program, attributeName.c_str());
}

GLint GLProgram::getUniformLocation(const std::string& name) const {
    // Asks GL directly and bypasses the parsed map, so it also finds LK_ names. The result is -1
    // when the name is not active.
    return glGetUniformLocation(_program, name.c_str());
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
    // A null name answers -1, like an inactive uniform, and the setters ignore that location.
    if (name == nullptr) {
        log("GLProgram::getUniformLocationForName: no uniform name given");
        return -1;
    }
    return glGetUniformLocation(_program, name);
}

Uniform* GLProgram::getUniform(const std::string& name) {
    // Finds only uniforms that parseUniforms() kept, arrays under their bare name. The pointer
    // refers to the map's own entry, so changes made through it are seen by later callers, and it
    // must not outlive the program.
    const auto found = _userUniforms.find(name);
    return found != _userUniforms.end() ? &found->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    const auto found = _vertexAttribs.find(name);
    return found != _vertexAttribs.end() ? &found->second : nullptr;
}

GLint GLProgram::getBuiltInUniformLocation(int row) const {
    // A row out of range answers -1, the same as an absent uniform, so the caller needs one check
    // for both.
    return row >= 0 && row < UNIFORM_MAX ? _builtInUniforms[row] : -1;
}

std::string GLProgram::getVertexShaderLog() const {
    return shaderInfoLog(_vertShader);
}

std::string GLProgram::getFragmentShaderLog() const {
    return shaderInfoLog(_fragShader);
}

std::string GLProgram::getProgramLog() const {
    if (_program == 0) {
        return std::string();
    }
    GLint length = 0;
    glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        return std::string();
    }
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(_program, length, nullptr, text.data());
    return std::string(text.data());
}

// ---------------------------------------------------------------------------
// Cached uniform uploads

bool GLProgram::refreshCachedUniform(GLint location, const void* data, size_t bytes) {
    // True tells the caller to upload. A location of -1 is GL's answer for an absent uniform, for
    // which there is nothing to store or send.
    if (location < 0) {
        return false;
    }
    const auto found = _hashForUniforms.find(location);
    // The first value for a location is sent without a comparison, as nothing is known yet of what
    // GL holds there.
    if (found == _hashForUniforms.end()) {
        const auto* begin = static_cast<const unsigned char*>(data);
        _hashForUniforms.emplace(location, std::vector<unsigned char>(begin, begin + bytes));
        return true;
    }
    std::vector<unsigned char>& stored = found->second;
    // A value longer than the stored one counts as changed: with one 4 x 4 matrix stored (64
    // bytes), four of them (256 bytes) grow the entry and are uploaded.
    if (stored.size() < bytes) {
        stored.resize(bytes);
    } else if (bytes == 0 || std::memcmp(stored.data(), data, bytes) == 0) {
        // Only the bytes being sent are compared: with the floats 1, 2, 3, 4 stored, sending 1, 2
        // uploads nothing. The comparison is of bits, so 0.0 and -0.0 count as different and are
        // sent.
        return false;
    }
    // A shorter value replaces only the front of the entry. The tail stays, as GL also keeps the
    // array elements beyond those uploaded.
    std::memcpy(stored.data(), data, bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    // The upload goes to the current program while the cache belongs to this one, so use() has to
    // come before this and the other setters. Otherwise the cache would record a value that this
    // program never received.
    if (refreshCachedUniform(location, &i1, sizeof(i1))) {
        gl::calls.uniform1i(location, i1);
    }
}

void GLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2) {
    // Gathered in an array so that one comparison covers both components; a change in either sends
    // the pair.
    const GLint values[] = {i1, i2};
    if (refreshCachedUniform(location, values, sizeof(values))) {
        gl::calls.uniform2i(location, i1, i2);
    }
}

void GLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3) {
    const GLint values[] = {i1, i2, i3};
    if (refreshCachedUniform(location, values, sizeof(values))) {
        gl::calls.uniform3i(location, i1, i2, i3);
    }
}

void GLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4) {
    const GLint values[] = {i1, i2, i3, i4};
    if (refreshCachedUniform(location, values, sizeof(values))) {
        gl::calls.uniform4i(location, i1, i2, i3, i4);
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    // The cache keeps bytes without their type, and integer 0 and float 0.0 have the same ones, so
    // a location is to be set with the setter of its declared type.
    if (refreshCachedUniform(location, &f1, sizeof(f1))) {
        gl::calls.uniform1f(location, f1);
    }
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat values[] = {f1, f2};
    if (refreshCachedUniform(location, values, sizeof(values))) {
        gl::calls.uniform2f(location, f1, f2);
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat values[] = {f1, f2, f3};
    if (refreshCachedUniform(location, values, sizeof(values))) {
        gl::calls.uniform3f(location, f1, f2, f3);
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat values[] = {f1, f2, f3, f4};
    if (refreshCachedUniform(location, values, sizeof(values))) {
        gl::calls.uniform4f(location, f1, f2, f3, f4);
    }
}

namespace {

// The arrays are read for count x components floats; a null array sends
// nothing rather than reading through it.
bool arrayUsable(const GLfloat* values, unsigned int count, const char* operation) {
    // A null array with a count of 0 passes, as there is nothing to read from it.
    if (values == nullptr && count > 0) {
        log("GLProgram::%s: no values given for %u elements; nothing uploaded", operation, count);
        return false;
    }
    return true;
}

}  // namespace

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    // The null check has to stand first: refreshCachedUniform() reads the array to compare and
    // copy it.
    if (arrayUsable(floats, numberOfArrays, "setUniformLocationWith1fv") &&
        refreshCachedUniform(location, floats, sizeof(GLfloat) * numberOfArrays)) {
        gl::calls.uniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (arrayUsable(floats, numberOfArrays, "setUniformLocationWith2fv") &&
        refreshCachedUniform(location, floats, sizeof(GLfloat) * 2 * numberOfArrays)) {
        gl::calls.uniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    // Elements are packed without padding: two vec3 are 6 floats, 24 bytes.
    if (arrayUsable(floats, numberOfArrays, "setUniformLocationWith3fv") &&
        refreshCachedUniform(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        gl::calls.uniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (arrayUsable(floats, numberOfArrays, "setUniformLocationWith4fv") &&
        refreshCachedUniform(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        gl::calls.uniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    // The 4 is the 2 x 2 floats of one matrix; the count passed to GL is in matrices, not floats.
    if (arrayUsable(matrixArray, numberOfMatrices, "setUniformLocationWithMatrix2fv") &&
        refreshCachedUniform(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices)) {
        gl::calls.uniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (arrayUsable(matrixArray, numberOfMatrices, "setUniformLocationWithMatrix3fv") &&
        refreshCachedUniform(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices)) {
        // GLES 2 accepts only GL_FALSE for the transpose argument, so the 9 floats of each matrix
        // have to be in column order already.
        gl::calls.uniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (arrayUsable(matrixArray, numberOfMatrices, "setUniformLocationWithMatrix4fv") &&
        refreshCachedUniform(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        gl::calls.uniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// ---------------------------------------------------------------------------
// Built-in uniforms

void GLProgram::setUniformsForBuiltins() {
    // For callers without a matrix of their own: takes the top of the shared model-view stack,
    // which is an identity when there is no renderer.
    setUniformsForBuiltins(builtInMatrices().modelView().top());
}

// The program has to be current. Each block tests its flag before it computes anything, and the
// cache then drops a matrix equal to the last one sent, so draws that share a projection upload it
// once.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    const MatrixStacks& stacks = builtInMatrices();
    const Mat4& projection = stacks.projectionTop(0);

    if (_flags.usesP) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }

    // The shader arrays have four slots, so further projection stacks are ignored and missing ones
    // are filled: with one stack, slot 0 gets its projection and slots 1 to 3 the identity. Four
    // matrices are sent in either case, so no slot keeps an old value.
    const size_t views = std::min<size_t>(4, stacks.projectionCount());
    if (_flags.usesMultiViewP) {
        GLfloat matrices[4 * 16];
        for (size_t i = 0; i < 4; ++i) {
            const Mat4& matrix = i < views ? stacks.projectionTop(i) : Mat4::IDENTITY;
            std::memcpy(matrices + i * 16, matrix.m, sizeof(matrix.m));
        }
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX], matrices, 4);
    }

    if (_flags.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }

    if (_flags.usesMVP) {
        // The projection stands on the left, so a vertex is taken through the model-view matrix
        // first. The other order would project before placing the vertex.
        const Mat4 modelViewProjection = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }

    if (_flags.usesMultiViewMVP) {
        GLfloat matrices[4 * 16];
        for (size_t i = 0; i < 4; ++i) {
            // A slot without a projection gets the plain identity here too, not the model-view
            // matrix.
            const Mat4 matrix = i < views ? stacks.projectionTop(i) * modelView : Mat4::IDENTITY;
            std::memcpy(matrices + i * 16, matrix.m, sizeof(matrix.m));
        }
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX], matrices, 4);
    }

    if (_flags.usesNormal) {
        // Normals need the inverse transpose of the model-view's 3 x 3 part to stay at right
        // angles to a surface scaled unevenly: a scale of 2 along x becomes 0.5 for normals. Their
        // length changes with it, so a shader that needs unit normals has to normalise them. The
        // work is done on a copy, as the caller's matrix is const.
        Mat4 normalMatrix = modelView;
        normalMatrix.m[12] = 0.0f;
        normalMatrix.m[13] = 0.0f;
        normalMatrix.m[14] = 0.0f;
        normalMatrix.inverse();
        normalMatrix.transpose();
        // Mat4 keeps its columns four floats apart, while a mat3 upload wants them three apart, so
        // elements 3, 7 and 11 are skipped.
        const GLfloat upperLeft[9] = {
            normalMatrix.m[0], normalMatrix.m[1], normalMatrix.m[2], normalMatrix.m[4],  normalMatrix.m[5],
            normalMatrix.m[6], normalMatrix.m[8], normalMatrix.m[9], normalMatrix.m[10],
        };
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], upperLeft, 1);
    }

    if (_flags.usesTime) {
        const float time = FrameDriver::installedAnimationTime();
        // The four components run at different speeds: at 20 seconds they are 2, 20, 40 and 80.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2.0f,
                                 time * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }

    if (_flags.usesRandom) {
        // The scale is 1 / 2^31, so a rand() of 2^30 gives 0.5. The largest 32-bit int rounds up
        // to 2^31 as a float, so 1.0 itself can occur.
        constexpr float kScale = 1.0f / 2147483648.0f;
        // Four separate statements fix the order of the rand() calls; as arguments of one call
        // their order would be unspecified, and the same seed could give the components in another
        // order.
        const float x = static_cast<float>(std::rand()) * kScale;
        const float y = static_cast<float>(std::rand()) * kScale;
        const float z = static_cast<float>(std::rand()) * kScale;
        const float w = static_cast<float>(std::rand()) * kScale;
        // New numbers are drawn on each call, so the cache seldom holds this upload back, and
        // draws within one frame get different values.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

}  // namespace lark
