// Source texts of the engine's built-in shaders.
//
// Each text is the body only: GLProgram puts the precision header, the
// built-in uniform block ("LK_MVPMatrix", "LK_Texture0", ...) and the
// defines ahead of it. The lit 3D sources expect MAX_DIRECTIONAL_LIGHT_NUM,
// MAX_POINT_LIGHT_NUM and MAX_SPOT_LIGHT_NUM to be defined ahead of them,
// and USE_NORMAL_MAPPING for the bumped variants. GLProgramCache pairs them
// into the programs it builds.
#pragma once

namespace lark {
namespace builtin_shaders {

// Vertex sources.
extern const char* const positionTextureColorVert;         // MVP; colour and texture coordinate
extern const char* const positionTextureColorNoMVPVert;    // projection only
extern const char* const positionTextureNoMVPVert;         // projection only; texture coordinate
extern const char* const positionColorVert;                // MVP; colour
extern const char* const positionColorTexAsPointsizeVert;  // colour; point size from a_texCoord.x
extern const char* const positionUColorVert;               // colour and point size from uniforms
extern const char* const positionTextureVert;              // MVP; texture coordinate
extern const char* const positionColorLengthTextureVert;   // premultiplied colour, disc coordinate
extern const char* const positionTexture3DVert;            // 3D; flipped texture coordinate
extern const char* const skinPositionTexture3DVert;        // 3D skinned by the matrix palette
extern const char* const positionNormalTexture3DVert;      // 3D lit (light defines needed)
extern const char* const skinPositionNormalTexture3DVert;  // 3D skinned and lit
extern const char* const particle3DVert;                   // 3D particles, projection only
extern const char* const skyboxVert;                       // cube-map direction
extern const char* const terrainVert;                      // terrain
extern const char* const cameraClearVert;                  // full-screen clear at a depth

// Fragment sources.
extern const char* const positionColorFrag;
extern const char* const positionTextureFrag;
extern const char* const positionTextureA8ColorFrag;
extern const char* const positionTextureColorFrag;
extern const char* const positionTextureColorAlphaTestFrag;
extern const char* const positionTextureUColorFrag;
extern const char* const positionColorLengthTextureFrag;
extern const char* const positionTextureGrayScaleFrag;
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const color3DFrag;
extern const char* const colorTexture3DFrag;
extern const char* const colorNormal3DFrag;
extern const char* const colorNormalTexture3DFrag;
extern const char* const particleTexture3DFrag;
extern const char* const particleColor3DFrag;
extern const char* const skyboxFrag;
extern const char* const terrainFrag;
extern const char* const cameraClearFrag;
extern const char* const etc1PositionTextureColorFrag;
extern const char* const etc1PositionTextureGrayFrag;

}  // namespace builtin_shaders
}  // namespace lark
