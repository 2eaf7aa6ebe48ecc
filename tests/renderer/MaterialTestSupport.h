// What the material tests share: a director on the GL context, a folder
// with the shaders and images the material files name, and material files
// written by the test from a body of namespaces.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Material.h"
#include "lark/renderer/Pass.h"
#include "lark/renderer/Technique.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/SolidImageFile.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

// Draws the colour uniform scaled and transformed, over positions given in
// clip space, so a quad from -1 to 1 covers the surface.
constexpr const char* kSolidVertex =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = a_position; }\n";
constexpr const char* kSolidFragment =
    "uniform vec4 u_color;\n"
    "uniform float u_scale;\n"
    "uniform mat4 u_matrix;\n"
    "void main() { gl_FragColor = u_matrix * u_color * u_scale; }\n";
constexpr const char* kSampledFragment =
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = texture2D(u_texture, vec2(0.5, 0.5)); }\n";

class MaterialTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        vertexShader = dir.write("solid.vert", kSolidVertex);
        fragmentShader = dir.write("solid.frag", kSolidFragment);
        sampledShader = dir.write("sampled.frag", kSampledFragment);
    }

    // A shader block over the solid program with extra lines.
    std::string solidShader(const std::string& lines = "u_scale = 1\n") const {
        return "shader {\nvertexShader = " + vertexShader + "\nfragmentShader = " + fragmentShader + "\n" +
               lines + "}\n";
    }

    // Writes the text as a material file and reads it.
    Material* load(const std::string& text, const std::string& name = "test.material") {
        return Material::createWithFilename(dir.write(name, text));
    }

    // A 4 x 4 PNG of one colour.
    std::string writeImage(const std::string& name, const Color4B& colour) const {
        const std::string path = dir.file(name);
        writeSolidImage(path, 4, colour);
        return path;
    }

    TempDir dir{"material"};
    std::string vertexShader;
    std::string fragmentShader;
    std::string sampledShader;
};

// The GL value of a float uniform of the pass's program, after binding it.
inline std::vector<float> uniformValues(Pass* pass, const char* name, int count) {
    std::vector<float> values(static_cast<size_t>(count), -1.0f);
    const GLuint program = pass->getGLProgramState()->getGLProgram()->getProgram();
    glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
    return values;
}

}  // namespace test
}  // namespace lark
