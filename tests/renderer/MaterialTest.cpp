/*
 * Builds materials from text and checks the tree of techniques, passes and program states that
 * comes out. A test typically writes its material as a string, gives it to the fixture's load()
 * and then walks down from the material, reading values back from GL where the tree alone cannot
 * show them. Faults are checked through captured log lines and fall into grades: a bad word takes
 * a default, a bad pass is left out, and a file beyond the limits gives no material at all. Later
 * tests cover cloning, hashing, the other ways to create a material and the installed host.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lark/base/Properties.h"
#include "lark/renderer/MaterialHost.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "tests/renderer/MaterialTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::LogCapture;
using test::MaterialTest;
using Block = RenderState::StateBlock;

TEST_F(MaterialTest, FirstTechniqueIsCurrentAndSetTechniqueSwitchesByName) {
    Material* material = load("material demo {\n technique near {\n pass {\n" + solidShader() +
                              "}\n}\n technique far {\n pass {\n" + solidShader() + "}\n pass {\n" +
                              solidShader() + "}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "demo");
    ASSERT_EQ(material->getTechniqueCount(), 2u);
    EXPECT_EQ(material->getTechnique()->getName(), "near");
    EXPECT_EQ(material->getTechniqueByIndex(1)->getPassCount(), 2u);
    // An index one past the end gives null, so callers may probe without checking the count first.
    EXPECT_EQ(material->getTechniqueByIndex(2), nullptr);
    for (Pass* pass : material->getTechniqueByIndex(1)->getPasses()) {
        EXPECT_EQ(pass->getParent(), material->getTechniqueByIndex(1));
        EXPECT_NE(pass->getGLProgramState(), nullptr);
    }
    EXPECT_EQ(material->getTechniqueByIndex(0)->getParent(), material);

    material->setTechnique("far");
    EXPECT_EQ(material->getTechnique(), material->getTechniqueByName("far"));
    // An unknown name leaves the current technique as it was; it does not fall back to the first
    // one.
    material->setTechnique("nowhere");
    EXPECT_EQ(material->getTechnique()->getName(), "far");
}

TEST_F(MaterialTest, RenderStateBlocksGoToMaterialTechniqueOwnerAndPass) {
    // The bits tell which keys were given, not their values: blend and depthTest are both false
    // here and still set theirs.
    Material* material = load(
        "material m {\n renderState {\n blend = false\n }\n technique t {\n renderState {\n depthTest = "
        "false\n "
        "}\n pass {\n renderState {\n cullFace = true\n cullFaceSide = FRONT\n }\n" +
        solidShader() + "}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    Technique* technique = material->getTechnique();
    Pass* pass = technique->getPassByIndex(0);
    ASSERT_NE(pass, nullptr);
    // A technique's render state belongs to the material.
    EXPECT_EQ(material->getStateBlock()->getBits(), Block::RS_BLEND | Block::RS_DEPTH_TEST);
    EXPECT_EQ(technique->getStateBlock()->getBits(), 0);
    EXPECT_EQ(pass->getStateBlock()->getBits(), Block::RS_CULL_FACE | Block::RS_CULL_FACE_SIDE);
    EXPECT_EQ(pass->getStateBlock()->getCullFaceSide(), static_cast<GLenum>(GL_FRONT));
}

TEST_F(MaterialTest, AnUnrecognisedNamespaceEndsThePass) {
    // The sampler belongs inside the shader: the pass stops there, so the
    // shader after it is never read, while the render state before it is.
    Material* material = load(
        "material m {\n technique t {\n pass {\n renderState {\n cullFace = true\n }\n"
        " sampler u_texture {\n path = none.png\n }\n" +
        solidShader() + "}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    // The pass itself is kept, with what was read before the stop. Callers can therefore meet a
    // pass whose program state is null.
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->getGLProgramState(), nullptr);
    EXPECT_EQ(pass->getStateBlock()->getBits(), Block::RS_CULL_FACE);
}

// Records the auto-bindings a program state hands out.
class RecordingMaterialResolver : public GLProgramState::AutoBindingResolver {
public:
    bool tryResolve(GLProgramState*, Node*, const std::string& uniformName,
                    const std::string& autoBindingName) override {
        seen.emplace_back(uniformName, autoBindingName);
        // Reports the binding as handled, although no value is set; the test only needs the names.
        return true;
    }
    std::vector<std::pair<std::string, std::string>> seen;
};

TEST_F(MaterialTest, UniformValuesTakeTheirKindFromTheText) {
    // The number of values decides the kind: four give a vector, one a float and sixteen a matrix.
    // A word that is no number names an auto-binding.
    Material* material = load("material m {\n technique t {\n pass {\n" +
                              solidShader("u_color = 0.25, 0.5, 0.75, 1\n u_scale = 2\n"
                                          " u_matrix = 2,0,0,0, 0,3,0,0, 0,0,4,0, 0,0,0,5\n"
                                          " u_light = SCENE_LIGHT\n") +
                              "}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_NE(pass, nullptr);
    ASSERT_TRUE(pass->bind(Mat4::IDENTITY));
    pass->unbind();
    EXPECT_EQ(test::uniformValues(pass, "u_color", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(test::uniformValues(pass, "u_scale", 1), (std::vector<float>{2.0f}));
    const std::vector<float> matrix = test::uniformValues(pass, "u_matrix", 16);
    // The diagonal of a 4 by 4 matrix lies at elements 0, 5, 10 and 15. It reads the same by rows
    // and by columns, so this test does not settle the element order.
    EXPECT_EQ(matrix[0], 2.0f);
    EXPECT_EQ(matrix[5], 3.0f);
    EXPECT_EQ(matrix[10], 4.0f);
    EXPECT_EQ(matrix[15], 5.0f);

    RecordingMaterialResolver resolver;
    // The resolver lives on the stack and is registered by address, so it must be removed before
    // the test returns. No ASSERT stands between the two calls, as it could leave early.
    GLProgramState::addAutoBindingResolver(&resolver);
    pass->getGLProgramState()->setNodeBinding(nullptr);
    GLProgramState::removeAutoBindingResolver(&resolver);
    // Setting the node binding asks for u_light alone; uniforms with numbers in the file do not go
    // through a resolver.
    EXPECT_EQ(resolver.seen, (std::vector<std::pair<std::string, std::string>>{{"u_light", "SCENE_LIGHT"}}));
}

TEST_F(MaterialTest, SamplersLoadTexturesWithMipmapsAndWrapWords) {
    const std::string image = writeImage("red.png", Color4B(255, 0, 0, 255));
    Material* material =
        load("material m {\n technique t {\n pass {\n shader {\n vertexShader = " + vertexShader +
             "\n fragmentShader = " + sampledShader + "\n sampler u_texture {\n path = " + image +
             "\n mipmap = TRUE\n wrapS = repeat\n wrapT = sideways\n }\n }\n }\n }\n }\n");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_NE(pass, nullptr);
    GLProgramState* state = pass->getGLProgramState();
    ASSERT_NE(state, nullptr);
    const GLint unit = state->getBoundTextureUnit("u_texture");
    // Samplers from a material file get units from 4 upwards, so the lower ones stay free for
    // other textures.
    ASSERT_GE(unit, 4);

    UniformValue* value = state->getUniformValue("u_texture");
    ASSERT_NE(value, nullptr);
    const GLuint name = value->getTextureName();
    ASSERT_NE(name, 0u);
    glActiveTexture(GL_TEXTURE0);
    // glGetTexParameteriv reads from the texture bound to the active unit, so the sampler's
    // texture is bound here by hand.
    glBindTexture(GL_TEXTURE_2D, name);
    GLint parameter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &parameter);
    // TRUE in capitals switches mipmaps on and repeat in small letters selects GL_REPEAT, so
    // neither word has to be written in one particular case.
    EXPECT_EQ(parameter, GL_LINEAR_MIPMAP_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &parameter);
    EXPECT_EQ(parameter, GL_REPEAT);
    // An unknown word takes the key's default.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &parameter);
    EXPECT_EQ(parameter, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture was bound and unbound past the cache, so its texture records are dropped.
    GLStateCache::invalidateStateCache();
}

// Names and values from a material file print escaped: they forge no line
// and drive no terminal.
TEST_F(MaterialTest, NamesFromTheFilePrintEscaped) {
    // The hexadecimal escape ends at the bracket, which is no hexadecimal digit, so the string
    // starts with an ESC byte and has a carriage return further on. A terminal would take the
    // first four bytes as the command to clear the screen.
    const std::string forged = "\x1b[2J\rpelu";
    // A raw string: backslashes and letters as they must appear in the log, with no control
    // character in it.
    const std::string shown = R"(\x1b[2J\rpelu)";
    const std::string image = writeImage("red.png", Color4B(255, 0, 0, 255));
    // lines must end with a newline, because the closing brace of the sampler is appended directly
    // after it.
    auto sampler = [&](const std::string& id, const std::string& lines) {
        return "shader {\n vertexShader = " + vertexShader + "\n fragmentShader = " + sampledShader +
               "\n sampler " + id + " {\n" + lines + " }\n }\n";
    };
    // Each case puts the string into another place that a message quotes: a technique name, a
    // uniform and its value, a key, a wrap word or a sampler name.
    const struct {
        const char* what;
        std::string technique, pass, logged;
    } cases[] = {
        {"a malformed uniform", "t" + forged, solidShader("u" + forged + " = 1, x" + forged + "\n"),
         "technique 't" + shown + "' pass 0: uniform 'u" + shown + "' has a malformed value '1, x" + shown +
             "'"},
        {"an unknown render-state key", "t", "renderState {\n bl" + forged + "end = true\n }\n",
         "unknown render-state key 'bl" + shown + "end'"},
        {"an unknown wrap word", "t",
         sampler("s" + forged, " path = " + image + "\n wrapS = RE" + forged + "\n"),
         "sampler 's" + shown + "' in '" + dir.file("test.material") + "': unknown wrapS 'RE" + shown + "'"},
        {"a sampler without a path", "t", sampler("n" + forged, " mipmap = true\n"),
         "sampler 'n" + shown + "' has no path"},
        {"a sampler whose image does not load", "t", sampler("c" + forged, " path = missing.png\n"),
         "sampler 'c" + shown + "': cannot load 'missing.png'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        load("material m {\n technique " + c.technique + " {\n pass {\n" + c.pass + "}\n}\n}\n");
        // Both checks are needed: the first shows that the escaped form is logged, the second that
        // the raw bytes do not appear beside it.
        EXPECT_TRUE(logs.contains(c.logged)) << logs.last();
        EXPECT_FALSE(logs.holdsRawControlCharacter()) << logs.last();
    }
    LogCapture logs;
    // Render state of the material itself, where the cases above sit inside a pass. Here the
    // message says that the key is ignored.
    load("material m {\n renderState {\n k" + forged + " = 1\n }\n}\n");
    EXPECT_TRUE(logs.contains("unknown render-state key 'k" + shown + "' is ignored")) << logs.last();
    EXPECT_FALSE(logs.holdsRawControlCharacter()) << logs.last();
}

TEST_F(MaterialTest, CloneKeepsTheCurrentTechniqueAndDropsTheName) {
    Material* material =
        load("material m {\n renderState {\n blend = false\n }\n technique a {\n pass {\n" + solidShader() +
             "}\n}\n technique b {\n pass {\n" + solidShader() + "}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    // Picks the technique that is not the default, so a clone that merely started at its first one
    // would fail.
    material->setTechnique("b");
    Material* copy = material->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "");
    EXPECT_EQ(copy->getTarget(), nullptr);
    ASSERT_EQ(copy->getTechniqueCount(), 2u);
    EXPECT_EQ(copy->getTechnique(), copy->getTechniqueByIndex(1));
    EXPECT_EQ(copy->getTechnique()->getName(), "b");
    EXPECT_EQ(copy->getStateBlock()->getBits(), Block::RS_BLEND);
    for (size_t i = 0; i < copy->getTechniqueCount(); ++i) {
        Technique* technique = copy->getTechniqueByIndex(i);
        // The copy is deep down to the program states, so a uniform set on one material does not
        // show on the other. The linked GLProgram underneath is shared and not built again.
        EXPECT_NE(technique, material->getTechniqueByIndex(i));
        EXPECT_EQ(technique->getParent(), copy);
        Pass* pass = technique->getPassByIndex(0);
        Pass* source = material->getTechniqueByIndex(i)->getPassByIndex(0);
        EXPECT_EQ(pass->getParent(), technique);
        EXPECT_NE(pass->getGLProgramState(), source->getGLProgramState());
        EXPECT_EQ(pass->getGLProgramState()->getGLProgram(), source->getGLProgramState()->getGLProgram());
    }
}

TEST_F(MaterialTest, PassHashCombinesProgramTextureAndStateBlock) {
    Material* material = load("material m {\n technique t {\n pass {\n" + solidShader() + "}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    const uint32_t program = pass->getGLProgramState()->getGLProgram()->getProgram();
    // The terms are joined by XOR. Without a texture the middle one is all ones, and once a
    // texture is set its GL name takes that place.
    EXPECT_EQ(pass->getHash(), program ^ 0xFFFFFFFFu ^ 0x12345678u);

    auto* texture = new Texture2D();
    const unsigned char pixel[4] = {1, 2, 3, 4};
    ASSERT_TRUE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    pass->setTexture(texture);
    // The pass holds its own reference, so the texture is still valid when its name is read on the
    // next line.
    texture->release();
    EXPECT_EQ(pass->getHash(), program ^ texture->getName() ^ 0x12345678u);
}

TEST_F(MaterialTest, FromOneProgramState) {
    GLProgram* program = GLProgram::createWithFilenames(vertexShader, fragmentShader);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    Material* material = Material::createWithGLStateProgram(state);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->getTechniqueCount(), 1u);
    EXPECT_EQ(material->getTechnique(), material->getTechniqueByIndex(0));
    // The very state passed in is used, not a copy, so later changes to it affect the material.
    EXPECT_EQ(material->getTechnique()->getPassByIndex(0)->getGLProgramState(), state);
    LogCapture logs;
    EXPECT_EQ(Material::createWithGLStateProgram(nullptr), nullptr);
    EXPECT_TRUE(logs.contains("no program state"));
}

TEST_F(MaterialTest, FromAPropertiesNamespace) {
    const std::string path = dir.write("ns.material", "material inner {\n technique t {\n}\n}\n");
    std::unique_ptr<Properties> root(Properties::createNonRefCounted(path));
    ASSERT_NE(root, nullptr);
    // The lookup goes by the id after the word material, and that id becomes the material's name.
    // root owns the namespaces, so it has to stay alive while the material is built from one. The
    // technique has no pass, which is accepted.
    Material* material = Material::createWithProperties(root->getNamespace("inner"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "inner");
    EXPECT_EQ(material->getTechnique()->getName(), "t");
}

// Faults in one pass cost that pass only; the passes around it stay.
TEST_F(MaterialTest, FaultyPassesAreLoggedAndLeftOut) {
    struct Case {
        const char* what;
        std::string pass;
        const char* logged;
    };
    // The first pass has no shader, but that is not why it is left out: a pass with valid render
    // state alone is kept, as the last test shows. A 1 followed by 60 zeros is beyond the largest
    // float, about 3.4e38, and five numbers match no uniform kind.
    const Case cases[] = {
        {"unknown render-state key", "renderState {\n blendy = true\n }\n",
         "unknown render-state key 'blendy'"},
        {"missing shader file",
         "shader {\n vertexShader = missing.vert\n fragmentShader = missing.frag\n }\n",
         "shader 'missing.vert' not found"},
        {"program that does not link",
         "shader {\n vertexShader = " + vertexShader + "\n fragmentShader = " +
             dir.write("broken.frag", "void main() { gl_FragColor = nonsense; }\n") + "\n }\n",
         "no program from"},
        {"malformed vector", solidShader("u_color = 1, x, 0, 1\n"), "malformed value"},
        {"number out of range", solidShader("u_scale = 1" + std::string(60, '0') + "\n"), "malformed value"},
        {"number-like word", solidShader("u_scale = 1.2.3\n"), "malformed value"},
        {"five numbers", solidShader("u_color = 1, 2, 3, 4, 5\n"), "malformed value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        // The faulty pass stands between two good ones, so a count of 2 proves that reading went
        // on after it.
        Material* material = load("material m {\n technique t {\n pass {\n" + solidShader() + "}\n pass {\n" +
                                  c.pass + "}\n pass {\n" + solidShader() + "}\n}\n}\n");
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getTechnique()->getPassCount(), 2u);
        for (Pass* pass : material->getTechnique()->getPasses()) {
            EXPECT_NE(pass->getGLProgramState(), nullptr);
        }
        EXPECT_TRUE(logs.contains(c.logged)) << logs.last();
    }
}

TEST_F(MaterialTest, HostileFilesGiveNoMaterial) {
    std::string deep = "material m {\n";
    for (int i = 0; i < 100; ++i) {
        deep += "technique t {\n";
    }
    // One brace for the material and 100 for the techniques: the text is well formed, and its
    // depth alone is at fault.
    deep += std::string(101, '}');
    std::string manyTechniques = "material m {\n";
    // One more than the 64 allowed. The pass and uniform loops below also go one past their
    // limits, with 65 and 257.
    for (int i = 0; i < 65; ++i) {
        manyTechniques += "technique t" + std::to_string(i) + " {\n}\n";
    }
    manyTechniques += "}\n";
    std::string manyPasses = "material m {\n technique t {\n";
    for (int i = 0; i < 65; ++i) {
        manyPasses += "pass {\n}\n";
    }
    manyPasses += "}\n}\n";
    std::string manyUniforms;
    for (int i = 0; i < 257; ++i) {
        manyUniforms += "u" + std::to_string(i) + " = 1\n";
    }
    const std::string tooManyUniforms =
        "material m {\n technique t {\n pass {\n" + solidShader(manyUniforms) + "}\n}\n}\n";

    struct Case {
        const char* what;
        std::string text;
        const char* logged;
    };
    const Case cases[] = {
        {"deep nesting", deep, "deeper than"},
        {"too many techniques", manyTechniques, "more than 64 techniques"},
        {"too many passes", manyPasses, "more than 64 passes"},
        {"too many uniforms", tooManyUniforms, "more than 256 uniforms"},
        {"no namespace", "just = words\n", "holds no material"},
        {"empty file", "", "holds no material"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        // Unlike a faulty pass, a broken limit costs the whole material, even where the rest of
        // the file is sound.
        EXPECT_EQ(load(c.text), nullptr);
        EXPECT_TRUE(logs.contains(c.logged)) << logs.last();
    }
    LogCapture logs;
    EXPECT_EQ(Material::createWithFilename("no-such.material"), nullptr);
    EXPECT_TRUE(logs.contains("not found")) << logs.last();
}

TEST_F(MaterialTest, TheDirectorInstallsTheMaterialHostForItsLifetime) {
    ASSERT_NE(MaterialHost::getInstalled(), nullptr);
    const std::string image = writeImage("green.png", Color4B(0, 255, 0, 255));
    Texture2D* texture = MaterialHost::getInstalled()->addImage(image);
    ASSERT_NE(texture, nullptr);
    // The same pointer from both sides shows that the host loads through the Director's texture
    // cache, so an image is not held twice.
    EXPECT_EQ(texture, Director::getInstance()->getTextureCache()->addImage(image));
    EXPECT_EQ(MaterialHost::getInstalled()->addImage(dir.file("none.png")), nullptr);
    test::shutDownDirector();
    // Outside the Director's lifetime getInstalled() gives null, which callers have to expect.
    EXPECT_EQ(MaterialHost::getInstalled(), nullptr);
}

TEST_F(MaterialTest, APassWithoutProgramAndWithoutTargetRefusesToBind) {
    Material* material =
        load("material m {\n technique t {\n pass {\n renderState {\n cullFace = true\n }\n}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_NE(pass, nullptr);
    LogCapture logs;
    // A pass without a shader loads without complaint, so the missing program state is noticed
    // only here: bind() logs it and returns false, and the caller must not draw.
    EXPECT_FALSE(pass->bind(Mat4::IDENTITY));
    EXPECT_TRUE(logs.contains("no program state")) << logs.last();
}

}  // namespace
}  // namespace lark
