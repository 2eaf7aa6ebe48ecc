/*
 * Holds the GLSL texts for 2D, label, 3D, particle, skybox, terrain and clear drawing as C
 * strings. Attributes pass through a vertex text into varyings that a fragment text reads by name,
 * so two texts pair only when the vertex side declares each varying the fragment side reads.
 * Skinned and lit texts splice in the shared snippets and call their functions in order:
 * blendPalette() before skinPoint() or skinVector(), and writeLightVaryings() last when lit. The
 * header include also matters for linkage: a const at namespace scope stays internal to its file
 * unless an earlier extern declaration is visible.
 */
#include "lark/renderer/BuiltInShaders.h"

#include <string>

namespace lark {
namespace builtin_shaders {

// Snippets shared by several sources. The sources made of snippets are joined
// during static initialisation, so they are ready before main runs.

#define LK_SHADER_ANY_LIGHT \
    "((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))"

// Rows of the weighted palette matrix: joint 0 always, each further joint
// only while every weight before it is positive.
const char kSkinningPalette[] = R"(
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void blendPalette(out vec4 row0, out vec4 row1, out vec4 row2)
{
    float weight = a_blendWeight[0];
    int index = int(a_blendIndex[0]) * 3;
    row0 = u_matrixPalette[index] * weight;
    row1 = u_matrixPalette[index + 1] * weight;
    row2 = u_matrixPalette[index + 2] * weight;

    weight = a_blendWeight[1];
    if (weight > 0.0) {
        index = int(a_blendIndex[1]) * 3;
        row0 += u_matrixPalette[index] * weight;
        row1 += u_matrixPalette[index + 1] * weight;
        row2 += u_matrixPalette[index + 2] * weight;

        weight = a_blendWeight[2];
        if (weight > 0.0) {
            index = int(a_blendIndex[2]) * 3;
            row0 += u_matrixPalette[index] * weight;
            row1 += u_matrixPalette[index + 1] * weight;
            row2 += u_matrixPalette[index + 2] * weight;

            weight = a_blendWeight[3];
            if (weight > 0.0) {
                index = int(a_blendIndex[3]) * 3;
                row0 += u_matrixPalette[index] * weight;
                row1 += u_matrixPalette[index + 1] * weight;
                row2 += u_matrixPalette[index + 2] * weight;
            }
        }
    }
}

vec4 skinPoint(vec3 point, vec4 row0, vec4 row1, vec4 row2)
{
    vec4 p = vec4(point, 1.0);
    return vec4(dot(p, row0), dot(p, row1), dot(p, row2), 1.0);
}

vec3 skinVector(vec3 vector, vec4 row0, vec4 row1, vec4 row2)
{
    vec4 v = vec4(vector, 0.0);
    return vec3(dot(v, row0), dot(v, row1), dot(v, row2));
}
)";

// Vertex side of lighting: the light uniforms the vertex stage reads and
// the varyings it writes, in eye space or, with normal mapping, in the
// tangent frame.
const char kLightVertexPart[] = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
#ifdef USE_NORMAL_MAPPING
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#else
#if )" LK_SHADER_ANY_LIGHT R"(
varying vec3 v_normal;
#endif
#endif

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif

vec3 toTangentFrame(vec3 v, vec3 tangent, vec3 binormal, vec3 normal)
{
    return vec3(dot(v, tangent), dot(v, binormal), dot(v, normal));
}

void writeLightVaryings(vec3 ePosition, vec3 normal, vec3 tangent, vec3 binormal)
{
#ifdef USE_NORMAL_MAPPING
    vec3 eTangent = normalize(LK_NormalMatrix * tangent);
    vec3 eBinormal = normalize(LK_NormalMatrix * binormal);
    vec3 eNormal = normalize(LK_NormalMatrix * normal);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        v_dirLightDirection[i] = toTangentFrame(u_DirLightSourceDirection[i], eTangent, eBinormal, eNormal);
    }
#endif
#endif

#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = u_PointLightSourcePosition[i] - ePosition;
#ifdef USE_NORMAL_MAPPING
        v_vertexToPointLightDirection[i] = toTangentFrame(toLight, eTangent, eBinormal, eNormal);
#else
        v_vertexToPointLightDirection[i] = toLight;
#endif
    }
#endif

#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = u_SpotLightSourcePosition[i] - ePosition;
#ifdef USE_NORMAL_MAPPING
        v_vertexToSpotLightDirection[i] = toTangentFrame(toLight, eTangent, eBinormal, eNormal);
        v_spotLightDirection[i] = toTangentFrame(u_SpotLightSourceDirection[i], eTangent, eBinormal, eNormal);
#else
        v_vertexToSpotLightDirection[i] = toLight;
#endif
    }
#endif

#ifndef USE_NORMAL_MAPPING
#if )" LK_SHADER_ANY_LIGHT R"(
    v_normal = LK_NormalMatrix * normal;
#endif
#endif
}
)";

// Fragment side of lighting: ambient plus the diffuse part of every
// directional, point and spot light.
const char kLightFragmentPart[] = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#else
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#else
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
uniform vec3 u_AmbientLightSourceColor;

#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#else
#if )" LK_SHADER_ANY_LIGHT R"(
varying vec3 v_normal;
#endif
#endif

#if )" LK_SHADER_ANY_LIGHT R"(
vec3 diffuse(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}

vec4 lighting(vec3 normal)
{
    vec4 sum = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 direction = v_dirLightDirection[i];
#else
        vec3 direction = u_DirLightSourceDirection[i];
#endif
        sum.rgb += diffuse(normal, -normalize(direction), u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToPointLightDirection[i];
        vec3 scaled = toLight * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        sum.rgb += diffuse(normal, normalize(toLight), u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToSpotLightDirection[i];
        vec3 scaled = toLight * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
#ifdef USE_NORMAL_MAPPING
        vec3 spotDirection = v_spotLightDirection[i];
#else
        vec3 spotDirection = u_SpotLightSourceDirection[i];
#endif
        float cone = dot(normalize(spotDirection), -normalize(toLight));
        attenuation = clamp(attenuation * smoothstep(u_SpotLightSourceOuterAngleCos[i],
                                                     u_SpotLightSourceInnerAngleCos[i], cone), 0.0, 1.0);
        sum.rgb += diffuse(normal, normalize(toLight), u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return sum;
}

vec3 surfaceNormal()
{
#ifdef USE_NORMAL_MAPPING
    return normalize(2.0 * texture2D(u_normalTex, TextureCoordOut).xyz - 1.0);
#else
    return normalize(v_normal);
#endif
}
#endif
)";

// ---------------------------------------------------------------------------
// Vertex sources

const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Only the projection is applied, so positions must arrive already transformed to eye space. That
// lets quads with different model transforms share one draw call. The varyings match those of
// positionTextureColorVert, so the same fragment texts fit both.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main()
{
    gl_Position = LK_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Declares no v_fragmentColor, so a fragment text that reads that varying would not link with it;
// positionTextureFrag and positionTextureUColorFrag read only v_texCoord and do fit. As above,
// positions must already be in eye space.
const char* const positionTextureNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
void main()
{
    gl_Position = LK_PMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// On GL ES the colour varying is lowp, which is enough for colours between 0 and 1 but would not
// carry larger values reliably.
const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// The texture coordinate is not used for sampling here: a vertex with a_texCoord (8, 0) becomes a
// point 8 pixels wide, and y is ignored. The size has an effect only when points are drawn, and on
// desktop GL only while program point size is enabled.
const char* const positionColorTexAsPointsizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// The uniform colour is still sent through v_fragmentColor, so positionColorFrag works unchanged
// although no colour attribute is supplied. Colour and point size are constant for a whole draw
// call, so changing either one needs a new draw.
const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Takes model-space positions, unlike positionTextureNoMVPVert, and so depends on the model-view
// matrix being current for each draw.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Premultiplies in the vertex stage: (1.0, 0.5, 0.0, 0.5) leaves as (0.5, 0.25, 0.0, 0.5), so
// blending should use a source factor of one. The names a_texcoord and v_texcoord have a
// lower-case c, unlike the other texts; GLSL names are case sensitive, so attribute lookups and
// the paired fragment text must use this spelling.
const char* const positionColorLengthTextureVert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = LK_MVPMatrix * a_position;
}
)";

// V is flipped, so (0.25, 0.0) is sampled at (0.25, 1.0). A mesh whose coordinates were already
// flipped would be turned upside down again.
const char* const positionTexture3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The position is a vec3 because skinPoint() appends w = 1 itself, which lets the fourth component
// of each row add the translation. Joint 2 uses palette entries 6, 7 and 8, and indices must stay
// within 0 to 59. Weights are not normalised, so they should sum to 1 and be packed from the
// front: with (0.5, 0.0, 0.5, 0.0) the third joint is skipped and the point gets only half of its
// transform.
const std::string kSkinPositionTexture3DVert = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
)" + std::string(kSkinningPalette) + R"(
varying vec2 TextureCoordOut;

void main()
{
    vec4 row0;
    vec4 row1;
    vec4 row2;
    blendPalette(row0, row1, row2);
    gl_Position = LK_MVPMatrix * skinPoint(a_position, row0, row1, row2);
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";
// The pointer must be defined after its string, since objects in one file are initialised from top
// to bottom. An initialiser in another source file may run earlier and still read null here, so
// this text should not be used before main. The string is const, which keeps the c_str() result
// valid.
const char* const skinPositionTexture3DVert = kSkinPositionTexture3DVert.c_str();

// Model-view and projection are applied in two steps because lighting needs the eye-space position
// in between; light positions and directions must therefore be given in eye space too. A light at
// (0, 5, 0) and a vertex at (0, 1, 0) give the varying (0, 4, 0), left unnormalised because the
// fragment stage derives the falloff from its length. Without normal mapping the tangent and
// binormal arguments are zero, as writeLightVaryings() does not read them in that case. The
// std::string wrapper is needed because two character pointers cannot be added.
const std::string kPositionNormalTexture3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif
)" + std::string(kLightVertexPart) + R"(
void main()
{
    vec4 ePosition = LK_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    writeLightVaryings(ePosition.xyz, a_normal, a_tangent, a_binormal);
#else
    writeLightVaryings(ePosition.xyz, a_normal, vec3(0.0), vec3(0.0));
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = LK_PMatrix * ePosition;
}
)";
// One text serves several programs: the light maximums and USE_NORMAL_MAPPING are resolved when
// the GLSL is compiled, not when the string is joined.
const char* const positionNormalTexture3DVert = kPositionNormalTexture3DVert.c_str();

// The palette rows are blended once and reused for the position, normal, tangent and binormal.
// Directions go through skinVector(), whose w = 0 drops the translation; using skinPoint() for
// them would bend normals by the joint's offset. Skinning must come before the model-view and
// normal matrices, because the palette acts on the mesh's own coordinates. The second snippet
// needs no wrapper, as the left operand is already a std::string.
const std::string kSkinPositionNormalTexture3DVert = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif
)" + std::string(kSkinningPalette) + kLightVertexPart +
                                                     R"(
void main()
{
    vec4 row0;
    vec4 row1;
    vec4 row2;
    blendPalette(row0, row1, row2);
    vec4 ePosition = LK_MVMatrix * skinPoint(a_position, row0, row1, row2);
    vec3 normal = skinVector(a_normal, row0, row1, row2);
#ifdef USE_NORMAL_MAPPING
    writeLightVaryings(ePosition.xyz, normal, skinVector(a_tangent, row0, row1, row2),
                       skinVector(a_binormal, row0, row1, row2));
#else
    writeLightVaryings(ePosition.xyz, normal, vec3(0.0), vec3(0.0));
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = LK_PMatrix * ePosition;
}
)";
// Follows the same definition order as the other joined texts: string first, then the pointer into
// it.
const char* const skinPositionNormalTexture3DVert = kSkinPositionNormalTexture3DVert.c_str();

// Positions must be in eye space already, as only the projection is applied. Colour travels as
// ColorOut rather than v_fragmentColor, so this pairs with the particle fragment texts and not
// with the 2D ones.
const char* const particle3DVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;
varying vec4 ColorOut;

void main()
{
    ColorOut = a_color;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = LK_PMatrix * a_position;
}
)";

// The position serves twice: x and y are used directly as clip coordinates, so the corners must
// span -1 to 1 to fill the screen, and the whole vector is rotated into the lookup direction. With
// z and w both 1 the depth is the far plane, so a depth test of "less" against a buffer cleared to
// 1 would reject it, while "less or equal" passes. Because w is 1 in the rotation as well,
// u_cameraRot must contain no translation, or the directions would shift.
const char* const skyboxVert = R"(
attribute vec3 a_position;
uniform mat4 u_cameraRot;

varying vec3 v_reflect;

void main()
{
    v_reflect = (u_cameraRot * vec4(a_position, 1.0)).xyz;
    gl_Position = vec4(a_position.x, a_position.y, 1.0, 1.0);
}
)";

// The normal is passed on without a normal matrix, so it stays in the terrain's own space. The
// light direction given to terrainFrag has to be expressed in that same space.
const char* const terrainVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
#else
varying vec2 v_texCoord;
varying vec3 v_normal;
#endif

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// No matrix is applied: x and y are clip coordinates. Setting w to 1 makes the perspective divide
// leave z alone, so depth is a normalised device value; with the default depth range, 1.0 is
// stored as 1.0 and 0.0 as 0.5. The two component writes must follow the full assignment, which
// would otherwise overwrite them.
const char* const cameraClearVert = R"(
uniform float depth;

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_color;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec3 v_color;
#else
varying vec2 v_texCoord;
varying vec3 v_color;
#endif

void main()
{
    gl_Position = a_position;
    gl_Position.z = depth;
    gl_Position.w = 1.0;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// ---------------------------------------------------------------------------
// Fragment sources

const char* const positionColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texel is output unchanged, so vertex colour and opacity have no effect on this program.
const char* const positionTextureFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(LK_Texture0, v_texCoord);
}
)";

const char* const positionTextureA8ColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(LK_Texture0, v_texCoord).a);
}
)";

// All four channels are multiplied separately. With a premultiplied texture the vertex colour must
// therefore carry the opacity in its rgb too: at half opacity, 0.5 in every channel turns the
// texel (0.5, 0.5, 0.5, 0.5) into 0.25 throughout.
const char* const positionTextureColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(LK_Texture0, v_texCoord);
}
)";

// The threshold is compared with the texture's own alpha, before the vertex colour is applied, so
// fading a node does not change the shape that is kept. With a threshold of 0.5, a texel alpha of
// 0.5 is discarded and 0.6 is kept.
const char* const positionTextureColorAlphaTestFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float LK_alpha_value;

void main()
{
    vec4 texColor = texture2D(LK_Texture0, v_texCoord);
    // Pixels at or below the threshold leave the depth and stencil buffers
    // alone, which is what the alpha test is used for.
    if (texColor.a <= LK_alpha_value) {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Tints from a uniform instead of a vertex colour, so it fits vertex texts that write only
// v_texCoord; the tint is the same for the whole draw call.
const char* const positionTextureUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(LK_Texture0, v_texCoord) * u_color;
}
)";

// step() returns 1 when both arguments are equal, so the rim belongs to the disc: (0, 1) is kept,
// while (1, 1), with length about 1.41, gives 0. Multiplying all four channels keeps the
// premultiplied colour consistent, so outside pixels add nothing when blended.
const char* const positionColorLengthTextureFrag = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    // Inside the unit disc of the coordinate, nothing outside it.
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The weights sum to 1, so white stays white, while pure red becomes 0.2126. The tint is applied
// before the conversion and so affects brightness but never hue. A premultiplied input stays
// premultiplied, since the weighted sum is linear.
const char* const positionTextureGrayScaleFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 color = v_fragmentColor * texture2D(LK_Texture0, v_texCoord);
    float gray = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(gray, gray, gray, color.a);
}
)";

// The texture's alpha is a distance with the glyph edge at 0.5 and larger values inside. The edge
// is softened between 0.46 and 0.54: a distance of 0.5 gives 0.5, and 0.52 gives about 0.84. The
// band is fixed in distance units, so its width on screen grows with the text's scale.
const char* const labelDistanceFieldNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(LK_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The text uses the same 0.46 to 0.54 edge, while the glow reaches further out: the square root
// makes it start at a distance of 0.25. At 0.36 the root is 0.6 and glow is about 0.10, with the
// text's alpha still 0, so only the effect colour shows. Taking the larger of the two keeps the
// glyph solid where the glow is weaker.
const char* const labelDistanceFieldGlowFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(LK_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// Text colour and vertex colour multiply, so letters can be tinted or faded individually within
// one draw. Vertex alpha 0.5, text alpha 0.8 and coverage 0.5 give 0.2.
const char* const labelNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(LK_Texture0, v_texCoord).a);
}
)";

const char* const labelOutlineFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
#ifdef GL_ES
uniform lowp int u_effectType;
#else
uniform int u_effectType;
#endif

void main()
{
    // The glyph sits in alpha, its outline in red.
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    float font = texel.a;
    float outline = texel.r;
    if (u_effectType == 0) {
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * font);
    } else if (u_effectType == 1) {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outline * (1.0 - font));
    } else {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outline);
    }
}
)";

// Reads no varyings, so it links with any vertex text here; unread vertex outputs are allowed.
const char* const color3DFrag = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Expects TextureCoordOut, which the 3D vertex texts write with V already flipped, so it must not
// be flipped again here.
const char* const colorTexture3DFrag = R"(
varying vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(LK_Texture0, TextureCoordOut) * u_color;
}
)";

// The guard around the call is required: lighting() and surfaceNormal() exist only when at least
// one light maximum is above zero. Without lights the colour is output as it is, with no ambient
// term either. The light sum has alpha 1, so lighting never changes the opacity. For a point light
// with inverse range 0.1 at distance 5, the falloff is 1 - 0.5 * 0.5 = 0.75, and it reaches 0 at
// distance 10.
const std::string kColorNormal3DFrag = std::string(kLightFragmentPart) + R"(
uniform vec4 u_color;

void main()
{
#if )" LK_SHADER_ANY_LIGHT R"(
    gl_FragColor = u_color * lighting(surfaceNormal());
#else
    gl_FragColor = u_color;
#endif
}
)";
const char* const colorNormal3DFrag = kColorNormal3DFrag.c_str();

// TextureCoordOut must be declared ahead of the snippet, because surfaceNormal() reads it when
// normal mapping is on. There a texel of (0.5, 0.5, 1.0) decodes to (0, 0, 1), the unbent surface
// normal. Spot cones fade between two cosines: with outer 0.8 and inner 0.9, a pixel at 0.85 gets
// half the light.
const std::string kColorNormalTexture3DFrag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
)" + std::string(kLightFragmentPart) + R"(
uniform vec4 u_color;

void main()
{
#if )" LK_SHADER_ANY_LIGHT R"(
    gl_FragColor = texture2D(LK_Texture0, TextureCoordOut) * u_color * lighting(surfaceNormal());
#else
    gl_FragColor = texture2D(LK_Texture0, TextureCoordOut) * u_color;
#endif
}
)";
const char* const colorNormalTexture3DFrag = kColorNormalTexture3DFrag.c_str();

// ColorOut varies per particle while u_color applies to the whole draw, so a system can be faded
// without rewriting its vertices.
const char* const particleTexture3DFrag = R"(
varying vec2 TextureCoordOut;
varying vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(LK_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// The untextured counterpart; it still pairs with particle3DVert, whose TextureCoordOut is simply
// left unread.
const char* const particleColor3DFrag = R"(
varying vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// A cube map lookup depends only on the direction, so the interpolated vector needs no
// normalising.
const char* const skyboxFrag = R"(
uniform samplerCube u_Env;
uniform vec4 u_color;
varying vec3 v_reflect;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// Without a light map, light stays white. With an alpha map, r, g and b weight the first three
// layers and 1 - a the fourth, so (1, 0, 0, 1) shows only layer 0 and (0, 0, 0, 0) only layer 3.
// Each layer's coordinate is scaled by its detail size, so 35 tiles it 35 times if the texture
// repeats; alpha and light maps span the terrain once. u_lightDir points away from the light,
// hence the negation.
const char* const terrainFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

uniform vec3 u_color;
varying vec2 v_texCoord;
varying vec3 v_normal;
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;

void main()
{
    vec4 light = vec4(1.0, 1.0, 1.0, 1.0);
    if (u_has_light_map > 0) {
        light = texture2D(u_lightMap, v_texCoord);
    }
    float lightFactor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * light * lightFactor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);
        gl_FragColor = vec4(color.rgb * light.rgb * lightFactor, 1.0);
    }
}
)";

// Alpha is fixed at 1, so the clear colour fully replaces what lies beneath under ordinary alpha
// blending.
const char* const cameraClearFrag = R"(
#ifdef GL_ES
varying mediump vec3 v_color;
#else
varying vec3 v_color;
#endif

void main()
{
    gl_FragColor = vec4(v_color, 1.0);
}
)";

// The separate-alpha variants: colour from unit 0, alpha from the red
// channel of unit 1, premultiplied here.
const char* const etc1PositionTextureColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(LK_Texture0, v_texCoord).rgb, texture2D(LK_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    gl_FragColor = v_fragmentColor * texColor;
}
)";

// Both textures must be bound and share one coordinate, since the mask is sampled at the same
// place as the colour. White with mask 0.5 and a white tint gives gray 0.5 and alpha 0.5, so the
// output remains premultiplied.
const char* const etc1PositionTextureGrayFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(LK_Texture0, v_texCoord).rgb, texture2D(LK_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    vec4 color = v_fragmentColor * texColor;
    float gray = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(gray, gray, gray, color.a);
}
)";

#undef LK_SHADER_ANY_LIGHT

}  // namespace builtin_shaders
}  // namespace lark
