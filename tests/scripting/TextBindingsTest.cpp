// TrueType labels and render-texture saves from script, on the headless GL
// context: the configuration object's keys and defaults, the argument forms
// and their errors, the custom glyph text outliving the script's string,
// and each saveToFile form with its callback.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/RenderTexture.h"
#include "lark/scripting/js-bindings/manual/JSBLabelBindings.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/text/Label.h"
#include "tests/scripting/GLCoreBindingFixture.h"
#include "tests/scripting/TextClassStubs.h"

namespace lark {
namespace test {
namespace {

// The tests that need real glyphs read this absolute path, so the font has to be installed on the
// machine.
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Extends the GL fixture with a script-side font path, a `seen` array that callbacks push their
// results into, and a helper that runs the configuration reader alone, without creating a label.
class TextBindingsTest : public GLCoreBindingTest {
protected:
    void SetUp() override {
        GLCoreBindingTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before any script is evaluated.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(eval("var font = '" + kFont + "'; var seen = [];"));
    }

    JSRegistrationFunction moreClassStubs() override { return registerTextClassStubs; }

    // The configuration a script expression reads into (false: refused).
    bool config(const std::string& expression, TTFConfig* out) {
        JSAutoRealm realm(cx(), global());
        JS::RootedObject globalObject(cx(), global());
        JS::RootedValue value(cx());
        // The parentheses make a leading brace parse as an object literal; without them "{}" would
        // be read as an empty block.
        if (!ScriptingCore::getInstance()->evaluateScript("(" + expression + ")", &value, cx(),
                                                          globalObject)) {
            return false;
        }
        const bool ok = jsval_to_TTFConfig(cx(), value, out);
        // A throwing getter leaves its exception pending on the context, where it would leak into
        // the next script call, so it is cleared once the result is known.
        JS_ClearPendingException(cx());
        return ok;
    }
};

TEST_F(TextBindingsTest, TheConfigurationObjectsKeysAndDefaults) {
    TTFConfig read;
    ASSERT_TRUE(
        config("{fontFilePath: 'a.ttf', fontSize: 24.9, outlineSize: 2.7, glyphs: 2,"
               " distanceFieldEnable: 1}",
               &read));
    // Fractions are cut, not rounded: 24.9 reads as 24 and 2.7 as 2. The number 1 given for
    // distanceFieldEnable counts as true.
    EXPECT_EQ(read.fontFilePath, "a.ttf");
    EXPECT_EQ(read.fontSize, 24.0f);
    EXPECT_EQ(read.outlineSize, 2);
    EXPECT_EQ(read.glyphs, GlyphCollection::ASCII);
    EXPECT_TRUE(read.distanceFieldEnabled);
    EXPECT_FALSE(read.italics || read.bold || read.underline || read.strikethrough);

    // Missing numbers read as 0, not as the defaults; a missing path is "".
    ASSERT_TRUE(config("{}", &read));
    // The same struct is reused between reads, so these checks also show that absent keys
    // overwrite the "a.ttf" and 24 left by the first read.
    EXPECT_EQ(read.fontFilePath, "");
    EXPECT_EQ(read.fontSize, 0.0f);
    EXPECT_EQ(read.glyphs, GlyphCollection::DYNAMIC);
    EXPECT_FALSE(read.distanceFieldEnabled);

    // Custom text counts only with glyphs 3 and only when it is not empty; in the other cases the
    // pointer is null.
    ASSERT_TRUE(config("{glyphs: 3, customGlyphs: ''}", &read));
    EXPECT_EQ(read.customGlyphs, nullptr);
    ASSERT_TRUE(config("{glyphs: 2, customGlyphs: 'abc'}", &read));
    EXPECT_EQ(read.customGlyphs, nullptr);
    ASSERT_TRUE(config("{glyphs: 3, customGlyphs: 'abc'}", &read));
    ASSERT_NE(read.customGlyphs, nullptr);
    EXPECT_STREQ(read.customGlyphs, "abc");
    // No collection of that number: glyphs on demand.
    ASSERT_TRUE(config("{glyphs: 9, fontSize: 1e12}", &read));
    EXPECT_EQ(read.glyphs, GlyphCollection::DYNAMIC);
    // 1e12 is held at the largest 32-bit integer. As a float that value rounds to 2147483648, and
    // the literal here rounds the same way, so the exact comparison works.
    EXPECT_EQ(read.fontSize, 2147483647.0f);

    // Three refusals: a value that is no object, a getter that throws, and a path that is an
    // object, which is not turned into text.
    EXPECT_FALSE(config("'not an object'", &read));
    EXPECT_FALSE(config("{get fontSize() { throw new Error('no'); }}", &read));
    EXPECT_FALSE(config("{fontFilePath: {}}", &read));
    // A collection while a key is read changes nothing.
    ASSERT_TRUE(config("{fontFilePath: 'b.ttf', get fontSize() { garbageCollect(); return 30; }}", &read));
    // The path is read before the getter forces a collection, so it has to be held in a way that
    // survives one.
    EXPECT_EQ(read.fontFilePath, "b.ttf");
    EXPECT_EQ(read.fontSize, 30.0f);
}

TEST_F(TextBindingsTest, CreateWithTTFMakesALabelOfTheTruncatedSize) {
    ASSERT_TRUE(
        eval("var label = lk.Label.createWithTTF({fontFilePath: font, fontSize: 24.9}, 'Hi', 1, 200);"));
    Label* label = nativeOf<Label>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(evalToString("label instanceof lk.Label"), "true");
    EXPECT_EQ(label->getTTFConfig().fontSize, 24.0f);
    EXPECT_EQ(label->getString(), "Hi");
    // The third argument is the alignment, where 1 means centered, and the fourth is the maximum
    // line width.
    EXPECT_EQ(label->getMaxLineWidth(), 200.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    ASSERT_TRUE(eval("var odd = lk.Label.createWithTTF({fontFilePath: font, fontSize: 12}, 'x', 9);"));
    // 9 names no alignment, so the label falls back to left instead of raising an error.
    EXPECT_EQ(nativeOf<Label>("odd")->getHorizontalAlignment(), TextHAlignment::LEFT);

    ASSERT_TRUE(eval("label.setTTFConfig({fontFilePath: font, fontSize: 18});"));
    // The new configuration is applied in place: the native pointer fetched earlier still refers
    // to the same label.
    EXPECT_EQ(label->getTTFConfig().fontSize, 18.0f);
}

// A font that cannot be found is reported in the log, while creation still returns a label object
// to the script.
TEST_F(TextBindingsTest, ALabelWithoutAFontIsStillTheScripts) {
    ASSERT_TRUE(
        eval("var label = lk.Label.createWithTTF({fontFilePath: 'missing.ttf', fontSize: 20}, 'x');"));
    ASSERT_NE(nativeOf<Label>("label"), nullptr);
    EXPECT_TRUE(_log.contains("Label: cannot find \"missing.ttf\""));
}

TEST_F(TextBindingsTest, CustomGlyphsOutliveTheScriptsString) {
    // join builds the glyph text at run time, so no literal in the source keeps it alive. Neither
    // the text nor the configuration object is referenced once the call returns.
    ASSERT_TRUE(
        eval("var label = lk.Label.createWithTTF({fontFilePath: font, fontSize: 16, glyphs: 3,"
             " customGlyphs: ['x', 'y', 'z'].join('')}, 'xyz');"));
    // A compacting collection can free or move the script string, so a native pointer into it
    // would no longer read "xyz" below.
    compactingGC();
    Label* label = nativeOf<Label>("label");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->getTTFConfig().customGlyphs, nullptr);
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "xyz");
}

TEST_F(TextBindingsTest, LabelArgumentFormsAndTheirErrors) {
    EXPECT_EQ(evalToString("lk.Label.createWithTTF.length + ' ' + lk.Label.prototype.setTTFConfig.length"),
              "4 1");
    // One argument is too few and five are too many; the tests above use the forms with two, three
    // and four.
    EXPECT_EQ(thrownBy("lk.Label.createWithTTF({fontFilePath: font, fontSize: 12})"),
              "js_lark_Label_createWithTTF : wrong number of arguments");
    EXPECT_EQ(thrownBy("lk.Label.createWithTTF({}, 'a', 0, 0, 0)"),
              "js_lark_Label_createWithTTF : wrong number of arguments");
    EXPECT_EQ(thrownBy("lk.Label.createWithTTF(5, 'a')"),
              "js_lark_Label_createWithTTF : Error processing arguments");
    EXPECT_TRUE(_log.contains("Function: js_lark_Label_createWithTTF"));
    // NaN is refused as an alignment, unlike an unknown number such as 9, which falls back to
    // left.
    EXPECT_EQ(thrownBy("lk.Label.createWithTTF({}, 'a', NaN)"),
              "js_lark_Label_createWithTTF : Error processing arguments");

    ASSERT_TRUE(eval("var label = lk.Label.createWithTTF({fontFilePath: font, fontSize: 12}, 'a');"));
    EXPECT_EQ(thrownBy("label.setTTFConfig()"), "js_lark_Label_setTTFConfig : wrong number of arguments");
    EXPECT_EQ(thrownBy("label.setTTFConfig({}, {})"),
              "js_lark_Label_setTTFConfig : wrong number of arguments");
    EXPECT_EQ(thrownBy("label.setTTFConfig('big')"),
              "js_lark_Label_setTTFConfig : Error processing arguments");
    EXPECT_EQ(thrownBy("lk.Label.prototype.setTTFConfig.call({}, {})"),
              "js_lark_Label_setTTFConfig : Invalid Native Object");
    // A node does have a native, but not a label, so the binding has to check the type as well as
    // the presence of a native.
    EXPECT_EQ(thrownBy("lk.Label.prototype.setTTFConfig.call(new lk.Node(), {})"),
              "js_lark_Label_setTTFConfig : Invalid Native Object");
    // The label dies: its object stands for nothing any more.
    drainPool();
    // The script variable still holds its object after the native label is gone, so the call must
    // end in an error and not reach freed memory.
    EXPECT_EQ(thrownBy("label.setTTFConfig({})"), "js_lark_Label_setTTFConfig : Invalid Native Object");
}

TEST_F(TextBindingsTest, AHugeTextOrGlyphSetIsRefusedByTheLabelNotTheProcess) {
    // 1 << 22 is 4,194,304 characters. The label object is still created, but it keeps an empty
    // string and logs the refusal.
    ASSERT_TRUE(
        eval("var label = lk.Label.createWithTTF({fontFilePath: font, fontSize: 12}, 'x'.repeat(1 << 22));"));
    Label* label = nativeOf<Label>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "");
    EXPECT_TRUE(_log.contains("longer than a label can draw"));
}

// Adds an 8 by 8 render texture, visible to scripts as `texture`, and sends saved files to the
// test's own directory. Saves are only queued by the script call, so a test has to call render()
// before it looks for a file or a callback result.
class RenderTextureBindingsTest : public TextBindingsTest {
protected:
    void SetUp() override {
        TextBindingsTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FileUtils::getInstance()->setWritablePath(_dir.path() + "/");
        _texture = RenderTexture::create(8, 8);
        ASSERT_NE(_texture, nullptr);
        // The fixture's own reference keeps the texture alive when a test drains the autorelease
        // pool.
        _texture->retain();
        ASSERT_TRUE(exposeRef("texture", _texture, "lark::RenderTexture"));
    }

    void TearDown() override {
        // Null when a test has already given up the fixture's reference, which must not be
        // released twice.
        if (_texture != nullptr) {
            _texture->release();
        }
        TextBindingsTest::TearDown();
    }

    // The queued saves run.
    void render() { Director::getInstance()->getRenderer()->render(); }

    bool saved(const std::string& name) { return std::filesystem::exists(_dir.path() + "/" + name); }

    RenderTexture* _texture = nullptr;
};

// With undefined in second place there is no format to read, so the function in third place is the
// callback. It receives the texture both as `this` and as first argument, plus the full path of
// the file.
TEST_F(RenderTextureBindingsTest, AnArgumentWithoutAFormatNumberPicksTheCallbackForm) {
    ASSERT_TRUE(
        eval("var result = texture.saveToFile('shot.png', undefined, function (rt, path) {"
             "  seen.push((rt === texture) + ' ' + (this === texture) + ' ' + path); });"));
    // The call returns true before anything is written; the file and the callback are checked only
    // after rendering.
    EXPECT_EQ(evalToString("result"), "true");
    render();
    EXPECT_TRUE(saved("shot.png"));
    EXPECT_EQ(evalToString("seen.join('|')"), "true true " + _dir.path() + "/shot.png");
}

TEST_F(RenderTextureBindingsTest, TrueIsTheFormatNumberOneSoNoCallbackRuns) {
    // Converted to a number, true is 1, so the call takes the format form. The function then sits
    // where the four-argument form has its flag, and is never called.
    ASSERT_TRUE(eval("texture.saveToFile('flag.png', true, function () { seen.push('called'); });"));
    render();
    EXPECT_TRUE(saved("flag.png"));
    EXPECT_EQ(evalToString("seen.length"), "0");
    // One save waits per texture: each renders before the next.
    ASSERT_TRUE(eval("texture.saveToFile('four.png', 1, true, function (rt, path) { seen.push('four'); });"));
    render();
    ASSERT_TRUE(eval("texture.saveToFile('one.png');"));
    render();
    EXPECT_TRUE(saved("four.png"));
    EXPECT_TRUE(saved("one.png"));
    EXPECT_EQ(evalToString("seen.join('|')"), "four");
}

TEST_F(RenderTextureBindingsTest, ACallbackThatLetsTheTextureGoFindsItAliveUntilTheFrameEnds) {
    // The script holds the only reference and lets it go inside the
    // texture's own save.
    drainPool();
    // The script's retain must come before the fixture's release, or the count could reach zero in
    // between.
    ASSERT_TRUE(eval("texture.retain();"));
    _texture->release();
    // Cleared so that TearDown does not release the texture a second time.
    _texture = nullptr;
    ASSERT_TRUE(
        eval("texture.saveToFile('gone.png', undefined, function (rt) { rt.release(); garbageCollect(); "
             "seen.push(rt === texture); });"));
    render();
    EXPECT_EQ(evalToString("seen.join('|')"), "true");
    EXPECT_TRUE(saved("gone.png"));
    // Still alive: the binding's own checks run, not the dead-native one.
    EXPECT_EQ(thrownBy("texture.saveToFile()"),
              "js_lark_RenderTexture_saveToFile : wrong number of arguments");
    // Draining the pool drops the last hold. The same script object then fails the native check,
    // which comes before the complaints about arguments.
    drainPool();
    EXPECT_EQ(thrownBy("texture.saveToFile('late.png')"),
              "js_lark_RenderTexture_saveToFile : Invalid Native Object");
}

TEST_F(RenderTextureBindingsTest, NamesStayInTheWritableDirectoryAndFormsMustFit) {
    EXPECT_EQ(evalToString("lk.RenderTexture.prototype.saveToFile.length"), "4");
    // Paths leading out of the writable directory, relative or absolute, give false and a log
    // entry, not an exception.
    EXPECT_EQ(evalToString("texture.saveToFile('../escape.png')"), "false");
    EXPECT_EQ(evalToString("texture.saveToFile('/tmp/escape.png', 1)"), "false");
    EXPECT_TRUE(_log.contains("RenderTexture::saveToFile"));
    const char* const wrongCount = "js_lark_RenderTexture_saveToFile : wrong number of arguments";
    EXPECT_EQ(thrownBy("texture.saveToFile()"), wrongCount);
    EXPECT_EQ(thrownBy("texture.saveToFile('a.png', 1, true, null, 5)"), wrongCount);
    // The right number of arguments with unsuitable types raises the same message, because it
    // stands for any call that fits no form.
    EXPECT_EQ(thrownBy("texture.saveToFile('a.png', 1, true, 'not a function')"), wrongCount);
    EXPECT_EQ(thrownBy("texture.saveToFile('a.png', undefined, true, function () {})"), wrongCount);
    EXPECT_EQ(thrownBy("texture.saveToFile({}, 1)"), wrongCount);
    EXPECT_EQ(thrownBy("lk.RenderTexture.prototype.saveToFile.call({}, 'a.png')"),
              "js_lark_RenderTexture_saveToFile : Invalid Native Object");
    // valueOf runs script code in the middle of the argument conversion, so whatever the binding
    // holds at that point must survive a collection.
    EXPECT_EQ(thrownBy("texture.saveToFile('a.png', {valueOf: function () { garbageCollect(); return 1; }})"),
              "");
}

}  // namespace
}  // namespace test
}  // namespace lark
