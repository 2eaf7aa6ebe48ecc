// `gl` and lk.GLNode on the shared headless GL context: a script subclass
// of lk.GLNode compiles its program through `gl` and fills a rectangle
// whose pixels are read back; _getUniform of each uniform type; arrays
// checked against what GL reads or writes; offsets only with a buffer
// bound; the engine's GL state cache kept honest.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <js/ArrayBuffer.h>

#include <memory>
#include <string>

#include "lark/renderer/GLStateCache.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/gl/GLNode.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGL.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace test {
namespace {

// The GL constants the scripts use, and a program built through `gl`.
const char* const kGLHelpers =
    "var GL = {VERTEX_SHADER: 0x8B31, FRAGMENT_SHADER: 0x8B30, COMPILE_STATUS: 0x8B81, LINK_STATUS: 0x8B82,"
    "  ARRAY_BUFFER: 0x8892, ELEMENT_ARRAY_BUFFER: 0x8893, STATIC_DRAW: 0x88E4, FLOAT: 0x1406,"
    "  UNSIGNED_BYTE: 0x1401, UNSIGNED_SHORT: 0x1403, TRIANGLES: 4, TRIANGLE_STRIP: 5,"
    "  COLOR_BUFFER_BIT: 0x4000, TEXTURE_2D: 0x0DE1, RGBA: 0x1908, RGB: 0x1907,"
    "  UNPACK_ALIGNMENT: 0x0CF5, PACK_ALIGNMENT: 0x0D05, UNPACK_ROW_LENGTH: 0x0CF2,"
    "  COMPRESSED_RGB8_ETC2: 0x9274, NO_ERROR: 0};"
    "function compile(type, source) {"
    "  var s = gl._createShader(type); gl._shaderSource(s, source); gl._compileShader(s);"
    "  if (!gl._getShaderParameter(s, GL.COMPILE_STATUS)) throw new Error(gl._getShaderInfoLog(s));"
    "  return s;"
    "}"
    "function program(vertex, fragment) {"
    "  var p = gl._createProgram();"
    "  gl._attachShader(p, compile(GL.VERTEX_SHADER, vertex));"
    "  gl._attachShader(p, compile(GL.FRAGMENT_SHADER, fragment));"
    "  gl._bindAttribLocation(p, 0, 'a_position'); gl._linkProgram(p);"
    "  if (!gl._getProgramParameter(p, GL.LINK_STATUS)) throw new Error(gl._getProgramInfoLog(p));"
    "  return p;"
    "}"
    "var flatVertex = 'attribute vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }';"
    "var flatFragment = 'precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = "
    "u_color; }';";

// A script subclass of lk.GLNode filling the lower left quarter of a 64 x
// 64 viewport with u_color, noting the model-view translation it saw.
const char* const kRectangleNode =
    "var seenModelView;"
    "var Rectangle = lk.GLNode.extend({"
    "  ctor: function () {"
    "    lk.GLNode.prototype.ctor.call(this);"
    "    this.program = program(flatVertex, flatFragment);"
    "    this.color = gl._getUniformLocation(this.program, 'u_color');"
    "    this.buffer = gl._createBuffer();"
    "    gl._bindBuffer(GL.ARRAY_BUFFER, this.buffer);"
    "    gl.bufferData(GL.ARRAY_BUFFER, new Float32Array([-1, -1, 0, -1, -1, 0, 0, 0]), GL.STATIC_DRAW);"
    "  },"
    "  draw: function () {"
    "    seenModelView = modelViewTranslation();"
    "    gl.viewport(0, 0, 64, 64);"
    "    gl.clearColor(0, 0, 0, 1); gl.clear(GL.COLOR_BUFFER_BIT);"
    "    gl._useProgram(this.program);"
    "    gl.uniform4f(this.color, 1, 0.5, 0, 1);"
    "    gl._bindBuffer(GL.ARRAY_BUFFER, this.buffer);"
    "    gl.enableVertexAttribArray(0);"
    "    gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 8, 0);"
    "    gl.drawArrays(GL.TRIANGLE_STRIP, 0, 4);"
    "    gl.disableVertexAttribArray(0);"
    "  }"
    "});";

// Natives the scripts of these tests call.
bool modelViewTranslation(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Elements 12 and 13 of the column-major matrix are its x and y translation. The casts drop
    // the fraction, so 12.0 and 34.0 become "12,34".
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const Mat4& modelView =
        Director::getInstance()->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    const std::string text = std::to_string(static_cast<int>(modelView.m[12])) + "," +
                             std::to_string(static_cast<int>(modelView.m[13]));
    // The characters are copied into the new string, so the local text may go when the function
    // returns.
    args.rval().setString(JS_NewStringCopyZ(cx, text.c_str()));
    return true;
}

bool detachBuffer(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1 || !args[0].isObject()) {
        return false;
    }
    // Detaching takes the memory away from the ArrayBuffer while script still holds it. A typed
    // array made on it earlier stays a valid object but has length zero.
    JS::RootedObject buffer(cx, &args[0].toObject());
    args.rval().setUndefined();
    return JS::DetachArrayBuffer(cx, buffer);
}

void registerGLTestNatives(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "modelViewTranslation", modelViewTranslation, 0, 0);
    JS_DefineFunction(cx, global, "detachBuffer", detachBuffer, 1, 0);
}

class OpenGLBindingsTest : public GLGeneratedModuleTest {
protected:
    void SetUp() override {
        GLGeneratedModuleTest::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so it has to be
        // looked for here. Without a context or a script engine the helpers could not be
        // evaluated.
        if (_context == nullptr || HasFatalFailure()) {
            return;
        }
        // The helpers only define constants, functions and shader sources. No GL call is made
        // until a test calls program() or compile().
        ASSERT_TRUE(eval(kGLHelpers));
    }

    std::vector<JSRegistrationFunction> moreRegistrations() override {
        return {register_lark_js_opengl, registerGLTestNatives};
    }

    // Draws the node through a renderer as a frame would.
    void render(Node* node) {
        std::unique_ptr<Renderer> renderer = makeTestRenderer();
        // The parent transform is the identity, so the translation a node sees while drawing is
        // its own position.
        node->visit(renderer.get(), Mat4::IDENTITY, 0);
        renderer->render();
    }

    // The message a statement throws, or "" (and the GL error it left).
    std::string refused(const std::string& statement) {
        // The message is taken before the error flags are cleared. Those flags are thrown away,
        // not reported: an empty result means that the binding let the statement through, not that
        // GL was content with it. Clearing them keeps one statement's error from showing up in a
        // later check.
        const std::string message = thrownBy(statement);
        while (glGetError() != GL_NO_ERROR) {
        }
        return message;
    }
};

TEST_F(OpenGLBindingsTest, AGLNodeSubclassFillsARectangleThroughGL) {
    ASSERT_TRUE(eval(kRectangleNode));
    // The Rectangle constructor compiles the program and uploads the vertices, so a shader or link
    // error would surface here as a script exception and not at the first draw.
    ASSERT_TRUE(eval("var node = new Rectangle(); node.setPosition(12, 34);")) << _log.last();
    GLNode* node = nativeOf<GLNode>("node");
    ASSERT_NE(node, nullptr);
    render(node);
    // draw() stored this text while the node was being rendered, so it shows both that the
    // script's draw ran and that the node's transform was in force at that time.
    EXPECT_EQ(evalToString("seenModelView"), "12,34");
    const PixelRect pixels = PixelRect::read(0, 0, 64, 64);
    // Steps of seven from 0 to 63 give ten positions per axis, 100 samples in all, on both sides
    // of the edge at 32.
    for (int y = 0; y < 64; y += 7) {
        for (int x = 0; x < 64; x += 7) {
            // The strip spans -1 to 0 in clip space on both axes, which a 64 pixel viewport maps
            // to pixels 0 to 31. The green component 0.5 is stored as 128, and outside the
            // rectangle the black clear colour remains.
            const Color4B expected = x < 32 && y < 32 ? Color4B(255, 128, 0, 255) : Color4B(0, 0, 0, 255);
            const Color4B found = pixels.at(x, y);
            EXPECT_TRUE(found == expected) << "pixel " << x << "," << y << " " << ColorText{found};
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLBindingsTest, AGLNodeWithoutDrawDrawsNothing) {
    ASSERT_TRUE(eval("var plain = lk.GLNode.create(); var made = new lk.GLNode();"));
    // Blue is a colour that neither node would produce, so finding it afterwards shows that
    // nothing was drawn or cleared over it.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    render(nativeOf<GLNode>("plain"));
    render(nativeOf<GLNode>("made"));
    EXPECT_TRUE(PixelRect::read(0, 0, 1, 1).at(0, 0) == Color4B(0, 0, 255, 255));
    EXPECT_EQ(thrownBy("new lk.GLNode(1)"), "wrong number of arguments: 1, was expecting 0");
    // The && gives the typeof text only if the instanceof test holds, so the one string checks
    // both.
    EXPECT_EQ(evalToString("plain instanceof lk.Node && typeof lk.GLNode.extend"), "function");
    // A subclass's ctor binds a new node and hands its arguments to _ctor.
    ASSERT_TRUE(
        eval("var Sub = lk.GLNode.extend({_ctor: function (a, b) { this.got = a + b; }});"
             "var sub = new Sub(2, 3);"));
    // Sub defines no ctor of its own, yet its object must have a native. The arguments 2 and 3
    // reach _ctor, which stores their sum 5.
    EXPECT_NE(nativeOf<GLNode>("sub"), nullptr);
    EXPECT_EQ(evalToString("sub.got"), "5");
}

TEST_F(OpenGLBindingsTest, GetUniformReadsEveryComponentOfEachType) {
    // All of the uniforms feed gl_FragColor. One that did not could be dropped by the linker, and
    // its location would then be -1. The read() helper returns the constructor's name with the
    // values, so the checks below cover the array type as well as the contents.
    ASSERT_TRUE(
        eval("var p = program(flatVertex,"
             "  'precision mediump float; uniform float f; uniform vec3 v3; uniform mat2 m2; uniform mat4 m4;"
             "   uniform int i1; uniform ivec2 i2; uniform ivec4 i4; uniform sampler2D s; uniform bool b;"
             "   uniform vec4 aVeryLongUniformNameThatIsLongerThanAnyAttributeName;"
             "   void main() { gl_FragColor = vec4(f, v3.x + m2[1][1] + m4[3][3], float(i1 + i2.y + i4.w),"
             "     texture2D(s, vec2(0.0)).r) + (b ? aVeryLongUniformNameThatIsLongerThanAnyAttributeName : "
             "vec4(0.0)); }');"
             "gl._useProgram(p);"
             "function at(name) { return gl._getUniformLocation(p, name); }"
             "gl.uniform1f(at('f'), 0.25); gl.uniform3fv(at('v3'), 1, new Float32Array([1, 2, 3]));"
             "gl.uniformMatrix2fv(at('m2'), false, new Float32Array([1, 2, 3, 4]));"
             "gl.uniform1i(at('i1'), -7); gl.uniform2iv(at('i2'), 1, new Int32Array([5, 6]));"
             "gl.uniform4i(at('i4'), 1, 2, 3, 4);"
             "function read(name) { var v = gl._getUniform(p, at(name));"
             "  return v.constructor.name + ':' + Array.from(v).join(','); }"));
    // The value 0.25 is exact in binary, so its text comes back unchanged.
    EXPECT_EQ(evalToString("read('f')"), "Float32Array:0.25");
    EXPECT_EQ(evalToString("read('v3')"), "Float32Array:1,2,3");
    // Four values must come back for a mat2, in the column order in which they were set.
    EXPECT_EQ(evalToString("read('m2')"), "Float32Array:1,2,3,4");
    // No value was set for m4. Linking sets uniforms to zero, so sixteen zeros are expected, and a
    // shorter array would show that components were lost.
    EXPECT_EQ(evalToString("read('m4')"), "Float32Array:0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(evalToString("read('i1')"), "Int32Array:-7");
    EXPECT_EQ(evalToString("read('i2')"), "Int32Array:5,6");
    EXPECT_EQ(evalToString("read('i4')"), "Int32Array:1,2,3,4");
    // Samplers and booleans are active uniforms with valid locations, but the binding refuses them
    // by type. A location that belongs to no uniform, such as 9999 below, gets the same message.
    EXPECT_EQ(thrownBy("read('s')"), "JSB_glGetUniformfv: Uniform Type not supported");
    EXPECT_EQ(thrownBy("read('b')"), "JSB_glGetUniformfv: Uniform Type not supported");
    EXPECT_EQ(thrownBy("gl._getUniform(p, 9999)"), "JSB_glGetUniformfv: Uniform Type not supported");
    EXPECT_EQ(thrownBy("gl._getUniform(p)"), "JSB_glGetUniformfv: Invalid number of arguments");
    // The search goes by name length because GL decides the order of active uniforms. The long
    // name has 52 characters and the others at most two, so a limit of 40 picks it out. It must
    // come back whole, which a buffer sized for attribute names would not allow. The type 35666 is
    // GL_FLOAT_VEC4.
    EXPECT_EQ(evalToString("(function () { for (var i = 0; i < 20; i++) { var u = gl._getActiveUniform(p, i);"
                           "  if (u.name.length > 40) return u.name + ' ' + u.size + ' ' + u.type; } })()"),
              "aVeryLongUniformNameThatIsLongerThanAnyAttributeName 1 35666");
    // The vertex shader has a single attribute, so it is at index 0. The type 35664 is
    // GL_FLOAT_VEC2.
    EXPECT_EQ(evalToString("JSON.stringify(gl._getActiveAttrib(p, 0))"),
              "{\"size\":1,\"type\":35664,\"name\":\"a_position\"}");
    // The program() helper neither detaches nor deletes its two shaders, so both are still listed
    // and their source can still be read.
    EXPECT_EQ(evalToString("gl._getAttachedShaders(p).length + ' ' + (gl._getShaderSource("
                           "gl._getAttachedShaders(p)[0]).indexOf('void main') > 0)"),
              "2 true");
}

// A statement together with whether the binding should let it through. Accepted means that no
// exception is thrown; refused() discards whatever GL itself says.
struct ArrayCase {
    const char* statement;
    bool accepted;
};

TEST_F(OpenGLBindingsTest, ArraysAreCheckedAgainstWhatGLReadsOrWrites) {
    // The view is made before its buffer is detached, so it is a real Uint8Array that has lost its
    // 64 bytes. It stands for arrays whose memory went away after script obtained them.
    ASSERT_TRUE(
        eval("var p = program(flatVertex, flatFragment); gl._useProgram(p);"
             "var c = gl._getUniformLocation(p, 'u_color');"
             "var t = gl._createTexture(); gl._bindTexture(GL.TEXTURE_2D, t);"
             "var detached = new ArrayBuffer(64); var view = new Uint8Array(detached);"
             "detachBuffer(detached);"
             // GL's default row alignments: other tests share the context.
             "gl.pixelStorei(GL.UNPACK_ALIGNMENT, 4); gl.pixelStorei(GL.PACK_ALIGNMENT, 4);"));
    // Rows run in order and share GL state: the alignment of 1 set by one row lasts until a later
    // row restores 4, and the sub-image rows need the texture from the rows above. Sizes follow
    // from what GL touches. RGBA at 4 x 4 takes 64 bytes; RGB at 3 x 3 takes 12 + 12 + 9 = 33
    // under an alignment of 4, as the last row needs no padding, and 27 under 1. The 3 x 3 matrix
    // is accepted for having nine floats, although u_color is a vec4.
    const ArrayCase cases[] = {
        {"gl.uniform4fv(c, 1, new Float32Array(4))", true},
        {"gl.uniform4fv(c, 1, [1, 0, 0, 1])", true},
        {"gl.uniform4fv(c, 2, new Float32Array(4))", false},
        {"gl.uniform4fv(c, -1, new Float32Array(4))", false},
        {"gl.uniform4fv(c, 1, new Int32Array(4))", false},
        {"gl.uniform2iv(c, 1, new Int32Array(1))", false},
        {"gl.uniform1fv(c, 1, new Float32Array(0))", false},
        {"gl.uniformMatrix4fv(c, false, new Float32Array(15))", false},
        {"gl.uniformMatrix3fv(c, false, new Float32Array(9))", true},
        {"gl.vertexAttrib4fv(0, new Float32Array(3))", false},
        {"gl.vertexAttrib4fv(0, new Float32Array(4))", true},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(63))",
         false},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(64))",
         true},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, null)", true},
        // Rows of 9 bytes start every 12 under an alignment of 4.
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGB, 3, 3, 0, GL.RGB, GL.UNSIGNED_BYTE, new Uint8Array(32))",
         false},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGB, 3, 3, 0, GL.RGB, GL.UNSIGNED_BYTE, new Uint8Array(33))",
         true},
        {"gl.pixelStorei(GL.UNPACK_ALIGNMENT, 1);"
         "gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGB, 3, 3, 0, GL.RGB, GL.UNSIGNED_BYTE, new Uint8Array(27))",
         true},
        {"gl.pixelStorei(GL.UNPACK_ALIGNMENT, 4)", true},
        {"gl.pixelStorei(GL.UNPACK_ROW_LENGTH, 64)", false},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, view)", false},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, -4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(64))",
         false},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, 0x1234, GL.UNSIGNED_BYTE, new Uint8Array(64))",
         false},
        {"gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 2, 2, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(15))",
         false},
        {"gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 2, 2, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(16))",
         true},
        {"gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 2, 2, GL.RGBA, GL.UNSIGNED_BYTE, null)", false},
        {"gl.compressedTexImage2D(GL.TEXTURE_2D, 0, GL.COMPRESSED_RGB8_ETC2, 4, 4, 0, 100, new "
         "Uint8Array(50))",
         false},
        {"gl.compressedTexImage2D(GL.TEXTURE_2D, 0, GL.COMPRESSED_RGB8_ETC2, 4, 4, 0, 8, new Uint8Array(8))",
         true},
        {"gl.compressedTexSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 4, 4, GL.COMPRESSED_RGB8_ETC2, 9, new "
         "Uint8Array(8))",
         false},
        {"gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(63))", false},
        {"gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(64))", true},
        {"gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, view)", false},
        {"gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, {length: 64})", false},
        {"gl.bufferData(GL.ARRAY_BUFFER, view, GL.STATIC_DRAW)", true},
        {"gl.bufferData(GL.ARRAY_BUFFER, 64, GL.STATIC_DRAW)", false},
    };
    for (const ArrayCase& row : cases) {
        SCOPED_TRACE(row.statement);
        // A refused row must give exactly this message. A shader error or a mistyped name in the
        // statement would throw a different text and fail the row.
        EXPECT_EQ(refused(row.statement), row.accepted ? "" : "Error processing arguments");
    }
}

TEST_F(OpenGLBindingsTest, OffsetsAreTakenOnlyWithABufferBound) {
    // With no buffer bound, GL takes the offset argument as an address in client memory, so 4096
    // would be read as a pointer.
    ASSERT_TRUE(eval("gl._bindBuffer(GL.ARRAY_BUFFER, 0); gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0);"));
    EXPECT_EQ(refused("gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 8, 4096)"),
              "Error processing arguments");
    EXPECT_EQ(refused("gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 4096)"),
              "Error processing arguments");
    // The vertex buffer holds 48 bytes and the index buffer three 16-bit indices, or 6 bytes. The
    // offsets below are measured against these.
    ASSERT_TRUE(
        eval("var vb = gl._createBuffer(); gl._bindBuffer(GL.ARRAY_BUFFER, vb);"
             "gl.bufferData(GL.ARRAY_BUFFER, new Float32Array(12), GL.STATIC_DRAW);"
             "var eb = gl._createBuffer(); gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, eb);"
             "gl.bufferData(GL.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2]), GL.STATIC_DRAW);"));
    // The same kind of call that was refused above passes now that a buffer is bound. A negative
    // offset is still refused.
    EXPECT_EQ(refused("gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 8, 8)"), "");
    EXPECT_EQ(refused("gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 8, -8)"), "Error processing arguments");
    // Three indices from byte 0 end at byte 6, exactly the size of the buffer. Starting at byte 2
    // they would end at byte 8, which is refused.
    EXPECT_EQ(refused("gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 0)"), "");
    // The indices must lie inside the bound buffer.
    EXPECT_EQ(refused("gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 2)"),
              "Error processing arguments");
    // Four indices need 8 bytes and the buffer has 6.
    EXPECT_EQ(refused("gl.drawElements(GL.TRIANGLES, 4, GL.UNSIGNED_SHORT, 0)"),
              "Error processing arguments");
    // The context is shared with other tests, so the bindings are cleared and the buffers deleted.
    ASSERT_TRUE(
        eval("gl._bindBuffer(GL.ARRAY_BUFFER, 0); gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0);"
             "gl._deleteBuffer(vb); gl._deleteBuffer(eb);"));
}

// A draw reads only what the script gave: each attribute array the program
// reads must lie in a buffer holding the draw's last vertex (an array the
// engine left pointing into its own memory is refused), the indices of
// drawElements must be ones the script uploaded (their highest names the
// last vertex), and no draw names more than a draw takes. Each refusal
// logs its cause; draws within those bounds fill their pixels.
TEST_F(OpenGLBindingsTest, DrawsReadOnlyTheVerticesAndIndicesTheScriptGave) {
    // The vertex buffer holds four vertices of 8 bytes, 32 in all, and the index buffer four
    // indices of 2 bytes, 8 in all. The byte counts in the refusals below come from these sizes.
    // indices() is a function so that the index buffer can be restored after a statement has
    // changed it.
    ASSERT_TRUE(
        eval("var p = program(flatVertex, flatFragment); gl._useProgram(p);"
             "gl.uniform4f(gl._getUniformLocation(p, 'u_color'), 1, 0.5, 0, 1); gl.viewport(0, 0, 64, 64);"
             "var vb = gl._createBuffer(); gl._bindBuffer(GL.ARRAY_BUFFER, vb);"
             "gl.bufferData(GL.ARRAY_BUFFER, new Float32Array([-1, -1, 0, -1, -1, 0, 0, 0]), GL.STATIC_DRAW);"
             "gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 8, 0);"
             "var eb = gl._createBuffer(); gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, eb);"
             "function indices() {"
             "  gl.bufferData(GL.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 3]), GL.STATIC_DRAW); }"
             "indices();"
             "function clear() { gl.clearColor(0, 0, 0, 1); gl.clear(GL.COLOR_BUFFER_BIT); }"));
    const char* const draws[] = {"gl.drawArrays(GL.TRIANGLE_STRIP, 0, 4)",
                                 "gl.drawElements(GL.TRIANGLE_STRIP, 4, GL.UNSIGNED_SHORT, 0)"};
    for (const char* draw : draws) {
        SCOPED_TRACE(draw);
        // Without a clear before each draw, the second could pass on the pixels left by the first.
        ASSERT_TRUE(eval("clear();"));
        EXPECT_EQ(refused(draw), "");
        const PixelRect pixels = PixelRect::read(0, 0, 64, 64);
        // Pixel 8,8 lies inside the filled quarter and 48,48 outside it, so the pair shows that
        // the draw happened and kept to its shape.
        EXPECT_TRUE(pixels.at(8, 8) == Color4B(255, 128, 0, 255)) << ColorText{pixels.at(8, 8)};
        EXPECT_TRUE(pixels.at(48, 48) == Color4B(0, 0, 0, 255)) << ColorText{pixels.at(48, 48)};
    }
    // Rows run in order and change the index buffer. Five vertices, or two starting at the third
    // index, both end at vertex 4, which needs 4 * 8 + 8 = 40 bytes. Writing 9 at byte 6 replaces
    // the fourth index, so the highest vertex becomes 9; the next row calls indices() to undo
    // that, and its five indices need 10 bytes of 8. The last row uploads the same indices through
    // the other target, and the draw is refused although the values are in range.
    const struct {
        const char* statement;
        // A part of the logged line is enough, as the thrown message is the same for all the rows.
        const char* cause;
    } refusals[] = {
        {"gl.drawArrays(GL.TRIANGLE_STRIP, 0, 5)",
         "a_position would read 40 bytes of a buffer of 32 (vertex 4)"},
        {"gl.drawArrays(GL.TRIANGLE_STRIP, 3, 2)",
         "a_position would read 40 bytes of a buffer of 32 (vertex 4)"},
        {"gl.drawArrays(0, 0, 1e9)", "1000000000 vertices are refused: a draw takes at most 16777216"},
        {"gl.drawElements(0, 1e9, GL.UNSIGNED_SHORT, 0)",
         "1000000000 vertices are refused: a draw takes at most 16777216"},
        {"gl.bufferSubData(GL.ELEMENT_ARRAY_BUFFER, 6, new Uint16Array([9]));"
         "gl.drawElements(GL.TRIANGLE_STRIP, 4, GL.UNSIGNED_SHORT, 0)",
         "(vertex 9)"},
        {"indices(); gl.drawElements(GL.TRIANGLE_STRIP, 5, GL.UNSIGNED_SHORT, 0)",
         "5 indices from byte 0 pass the end of their buffer of 8 bytes"},
        // Indices put in through the array target are not followed.
        {"gl._bindBuffer(GL.ARRAY_BUFFER, eb);"
         "gl.bufferData(GL.ARRAY_BUFFER, new Uint16Array([0, 1, 2, 3]), GL.STATIC_DRAW);"
         "gl._bindBuffer(GL.ARRAY_BUFFER, vb); gl.drawElements(GL.TRIANGLE_STRIP, 4, GL.UNSIGNED_SHORT, 0)",
         "the indices lie in a buffer whose contents the script did not upload"},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.statement);
        // The log is emptied for each row, so a cause logged by an earlier one cannot satisfy the
        // check.
        _log.clear();
        EXPECT_EQ(refused(row.statement), "Error processing arguments");
        EXPECT_TRUE(_log.contains(row.cause)) << (_log.lines().empty() ? "" : _log.lines().front());
    }
    // An upload through the element target makes the contents known again, so the indexed draw is
    // accepted once more.
    ASSERT_TRUE(eval("indices();"));
    EXPECT_EQ(refused(draws[1]), "");

    // The engine draws from arrays in its own memory and leaves them
    // enabled: a script's draw that would read one is refused, one whose
    // program does not read it draws.
    static const GLfloat engineVertices[] = {-1, -1, 1, -1, -1, 1};
    // With buffer 0 bound, glVertexAttribPointer records the address of the array itself. The
    // array is static because GL keeps that address and does not copy the data.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, 0, engineVertices);
    glEnableVertexAttribArray(5);
    // Attribute 5 is enabled and points at client memory, but the program reads only a_position.
    // That one still refers to vb, since an attribute keeps the buffer that was bound when its
    // pointer was set.
    EXPECT_EQ(refused(draws[0]), "");
    // Now the attribute the program does read points at client memory. The array really holds the
    // three vertices of the next draw; it is refused all the same, because its extent is not known
    // to GL.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, engineVertices);
    _log.clear();
    EXPECT_EQ(refused("gl.drawArrays(GL.TRIANGLES, 0, 3)"), "Error processing arguments");
    EXPECT_TRUE(_log.contains("the attribute a_position reads an array outside any buffer"));
    // Both attribute arrays are disabled before the test ends, here and in the script below. Left
    // enabled in the shared context, they would have later draws read from this test's arrays.
    glDisableVertexAttribArray(5);
    ASSERT_TRUE(
        eval("gl.disableVertexAttribArray(0); gl._bindBuffer(GL.ARRAY_BUFFER, 0);"
             "gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0); gl._deleteBuffer(vb); gl._deleteBuffer(eb);"
             "gl._useProgram(0);"));
}

TEST_F(OpenGLBindingsTest, QueriesOfLaterGLNamesWriteNoFurtherThanTheirBuffers) {
    ASSERT_TRUE(
        eval("var p = program(flatVertex, flatFragment); var t = gl._createTexture();"
             "gl._bindTexture(GL.TEXTURE_2D, t);"));
    // Names of later GL versions whose answers are several values.
    EXPECT_EQ(evalToString("typeof gl._getProgramParameter(p, 0x8267)"), "number");
    // The answer may differ between drivers, so only its type is checked: a single number must
    // come back even where GL has several values to write.
    EXPECT_EQ(evalToString("typeof gl.getTexParameter(GL.TEXTURE_2D, 0x1004)"), "number");
    // A program that has not failed has an empty log here, and 0 names no shader. Both calls must
    // give an empty string and not throw, which leaves just the separator.
    EXPECT_EQ(evalToString("gl._getProgramInfoLog(p) + '|' + gl._getShaderInfoLog(0)"), "|");
    // The queries above may set error flags on drivers that do not know the names, and later tests
    // on the same context check for errors.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(OpenGLBindingsTest, TheHandWrittenFunctionsCheckTheirArguments) {
    // One argument too many and one too few are both refused, with the same message.
    EXPECT_EQ(thrownBy("gl._createTexture(1)"), "Invalid number of arguments");
    EXPECT_EQ(thrownBy("gl._deleteTexture()"), "Invalid number of arguments");
    EXPECT_EQ(thrownBy("gl._shaderSource(1)"), "Invalid number of arguments");
    EXPECT_EQ(thrownBy("gl.getTexParameter(1)"), "JSB_glGetTexParameterfv: Invalid number of arguments");
    EXPECT_EQ(thrownBy("gl.getTexParameter('a', {})"), "JSB_glGetTexParameterfv: Error processing arguments");
    EXPECT_EQ(thrownBy("gl.clearColor(0, 0, 0)"), "Invalid number of arguments");
    // The text 'x' converts to NaN, which is refused as a component just as a plain NaN is refused
    // for the mask below.
    EXPECT_EQ(thrownBy("gl.clearColor(0, 0, 0, 'x')"), "Error processing arguments");
    EXPECT_EQ(thrownBy("gl.clear(NaN)"), "Error processing arguments");
    EXPECT_EQ(thrownBy("gl._getUniformLocation(1, {})"), "Error processing arguments");
    // Besides the thrown message, the log names the native function that refused. Either name is
    // accepted for the texture creator.
    EXPECT_TRUE(_log.contains("Function: JSB_glCreateTexture") ||
                _log.contains("Function: JSB_glGenTextures"));
    // Requiring non-empty names catches a list split at spaces where a trailing or double space
    // would leave an empty entry.
    EXPECT_EQ(evalToString("gl.getSupportedExtensions().indexOf('GL_OES_vertex_array_object') >= 0 &&"
                           " gl.getSupportedExtensions().every(function (n) { return n.length > 0; })"),
              "true");
    // The final 0 also shows that the refused calls above left no GL error behind.
    EXPECT_EQ(evalToString("[gl._createTexture() > 0, gl.isEnabled(0x0C11), gl.getError()].join()"),
              "true,0,0");
    // Script that is not strict ignores a write to a read-only property or the delete of a
    // permanent one, so the statement itself succeeds. The next check shows that both functions
    // are still in place.
    ASSERT_TRUE(eval("gl.isTexture = 5; delete gl.clear;"));
    EXPECT_EQ(evalToString("typeof gl.isTexture + ' ' + typeof gl.clear"), "function function");
    // This counts the enumerable properties of gl, so adding a function to the bindings or
    // removing one means changing the number.
    EXPECT_EQ(evalToString("Object.keys(gl).length"), "127");
}

TEST_F(OpenGLBindingsTest, TheEnginesStateCacheHearsOfScriptGLCalls) {
    ASSERT_TRUE(
        eval("var p = program(flatVertex, flatFragment), engines = program(flatVertex, flatFragment);"));
    // Script sees a program as its plain GL number, so the name can be carried over to the native
    // side as text.
    const GLuint engineProgram = static_cast<GLuint>(std::stoul(evalToString("engines")));
    // These two calls make the cache remember the engine's program and unit 0 as current, which is
    // the state the script then changes behind it.
    GLStateCache::useProgram(engineProgram);
    GLStateCache::bindTexture2DOnUnit(0, 0);
    ASSERT_TRUE(eval("gl._useProgram(p); gl.activeTexture(0x84C1);"));
    // The cache would skip both calls had it not heard of the script's.
    GLStateCache::useProgram(engineProgram);
    GLStateCache::bindTexture2DOnUnit(0, 0);
    // The state is asked of GL itself, since the cache would report what it believes and not what
    // is bound.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), engineProgram);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
    // Leaves no program current, through the cache so that its record agrees with GL.
    GLStateCache::useProgram(0);
}

}  // namespace
}  // namespace test
}  // namespace lark
