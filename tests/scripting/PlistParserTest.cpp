// Property lists read by scripts: documents written by Python's plistlib
// (an independent writer) parse to the data Python's json module writes for
// them; texts that would break or inject into JSON (quotes, backslashes,
// control characters, markup, non-ASCII) come back exactly; documents that
// make no single value fail with the parser's text, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/JSPlistDelegator.h"
#include "lark/scripting/js-bindings/manual/JSPlistParserBinding.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/PythonPeer.h"

namespace lark {
namespace test {
namespace {

// Writes <name>.plist with plistlib (keys in insertion order) and
// <name>.json with json, its texts as scripts read them: plistlib writes a
// carriage return as a line end, and line ends read as spaces.
const char* const kFixtureScript = R"PY(
import json, plistlib, sys, os
out = sys.argv[1]
docs = {
    "game": {
        "name": "hero", "hp": 10, "ok": True, "off": False, "list": [1.5, "a"],
        "quote \"key\"": "say \"hi\" \\ back\\slash \\u0041 \\n",
        "controls": "tab\there cr\rthere",
        "unicode": "h\u00e9llo \u2713 \U0001F600 \u65e5\u672c",
        "multi": "line one\nline two\n",
        "inject": "\",\"injected\":\"1",
        "</key>": "<string>&amp;</string>",
        "nested": [{"a": 1}, {"b": [True, {}]}, [], ""],
        "big": 12345678901, "neg": -7, "real": -0.25, "exp": 1e20,
        "": "empty key",
    },
    "rootarray": [{"x": 1}, {"y": [2, 3]}, "z"],
    "emptydict": {},
}
def scripted(value):
    if isinstance(value, str):
        return value.replace("\r\n", "\n").replace("\r", "\n").replace("\n", " ")
    if isinstance(value, list):
        return [scripted(v) for v in value]
    if isinstance(value, dict):
        return {scripted(k): scripted(v) for k, v in value.items()}
    return value
for name, data in docs.items():
    with open(os.path.join(out, name + ".plist"), "wb") as f:
        f.write(plistlib.dumps(data, sort_keys=False))
    with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(scripted(data), f, ensure_ascii=False)
)PY";

// Text crosses into script as a value: setText stores it on the global object, and the source run
// by evalToString refers to it by name. A document full of quotes or line ends thus needs no
// escaping into JavaScript source.
class PlistParserTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // Hands the host the parser's binding. When the check below fails, gtest skips the test
        // body, so no test evaluates script on a host that did not come up.
        startHost({register_lark_js_plist_parser});
        ASSERT_TRUE(ScriptingCore::getInstance()->isLive());
    }

    // ASSERT macros return from the enclosing function, so this has to stay void. A failure ends
    // only this helper; the calling test carries on with the failure recorded.
    void setText(const char* name, const std::string& text) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue value(cx(), std_string_to_jsval(cx(), text));
        ASSERT_TRUE(value.isString());
        ASSERT_TRUE(JS_SetProperty(cx(), globalObject, name, value));
    }

    // JSON of what parse gives for the text, or the error's message.
    std::string parsed(const std::string& xml) {
        // A result and an error share one return string, yet stay apart: JSON.stringify keeps the
        // quotes round a string, so a document holding the text a gives three characters, while a
        // message comes bare.
        setText("xml", xml);
        return evalToString(
            "(function () { try { return JSON.stringify("
            "lk.PlistParser.getInstance().parse(xml)); } catch (e) { return e.message; } })()");
    }
};

// Both sides go through JSON.stringify, which removes differences of spacing and number spelling
// between Python's writer and the script's. Key order survives it, so the comparison also proves
// that the parser keeps the order in which plistlib wrote the keys.
TEST_F(PlistParserTest, DocumentsWrittenByPlistlibReadAsPythonsJson) {
    if (!havePython()) GTEST_SKIP() << "python3 is missing";
    ASSERT_TRUE(runPython(_dir, kFixtureScript, {_dir.path()}));
    for (const char* name : {"game", "rootarray", "emptydict"}) {
        setText("xml", readText(_dir / (std::string(name) + ".plist")));
        setText("expected", readText(_dir / (std::string(name) + ".json")));
        EXPECT_EQ(evalToString("JSON.stringify(lk.PlistParser.getInstance().parse(xml)) ==="
                               " JSON.stringify(JSON.parse(expected))"),
                  "true")
            << name << ": " << evalToString("JSON.stringify(lk.PlistParser.getInstance().parse(xml))");
    }
    // Read back natively: the texts arrive byte for byte.
    setText("xml", readText(_dir / "game.plist"));
    ASSERT_TRUE(eval("var game = lk.PlistParser.getInstance().parse(xml);"));
    // U+1F600 lies beyond the 16-bit range: script holds it as two surrogates, and it must come
    // out as the single four-byte sequence F0 9F 98 80.
    EXPECT_EQ(evalToString("game.unicode"),
              "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC");
    // The backslash before u0041 is part of the data. Were it written unescaped into JSON, those
    // six characters would come back as the letter A, and the backslash and n as a line end.
    EXPECT_EQ(evalToString("game['quote \"key\"']"), "say \"hi\" \\ back\\slash \\u0041 \\n");
    // Pasted raw between quotes, this value would close its own string and add a second property
    // called injected. The in test shows that it stayed one text.
    EXPECT_EQ(evalToString("game.inject + '|' + ('injected' in game)"), "\",\"injected\":\"1|false");
    EXPECT_EQ(evalToString("game['</key>']"), "<string>&amp;</string>");
    EXPECT_EQ(evalToString("game.controls"), "tab\there cr there");
    EXPECT_EQ(evalToString("game.multi"), "line one line two ");
    // The parts run together: number, number, 1e20 as a 1 with twenty zeros (script switches to
    // exponents from 1e21), then 12345678901, which would not fit in 32 bits.
    EXPECT_EQ(evalToString("typeof game.hp + typeof game.real + game.exp + game.big"),
              "numbernumber10000000000000000000012345678901");
}

// Calling the delegate directly shows the JSON text itself; through script only the parsed data is
// visible, and blanks or the spelling of escapes would go unnoticed. An empty return stands for
// refusal, as no JSON value is an empty text.
TEST_F(PlistParserTest, TheDelegateWritesCompactJsonInDocumentOrder) {
    __JSPlistDelegator* delegate = __JSPlistDelegator::getInstance();
    EXPECT_EQ(delegate->parseText("<plist><dict><key>name</key><string>hero</string><key>hp</key>"
                                  "<integer>10</integer><key>ok</key><true/><key>list</key><array>"
                                  "<real>1.5</real><string>a</string></array></dict></plist>"),
              "{\"name\":\"hero\",\"hp\":10,\"ok\":true,\"list\":[1.5,\"a\"]}");
    // Control characters, quotes and backslashes are escaped, never pasted.
    EXPECT_EQ(delegate->parseText(std::string("<string>q\"b\\c\x01\x1f\t\r</string>")),
              "\"q\\\"b\\\\c\\u0001\\u001F\\t \"");
    // Blanks around a number are dropped, but its spelling is kept: -1.5e3 is passed on as written
    // and not turned into -1500.
    EXPECT_EQ(delegate->parseText("<array><integer> 12 </integer><real>-1.5e3</real></array>"),
              "[12,-1.5e3]");
    EXPECT_EQ(delegate->parseText("<array/>"), "[]");
    // Ill-formed UTF-8 is refused, and a text that stops inside a sequence
    // is never read past its end.
    EXPECT_EQ(delegate->parseText("<dict><key>a\xE2\x82</key><true/></dict>"), "");
    // ED A0 80 is what U+D800 would look like in UTF-8. Surrogates are not allowed there, so the
    // sequence is ill-formed although no byte is missing.
    EXPECT_EQ(delegate->parseText("<array><string>\xED\xA0\x80</string></array>"), "");
    EXPECT_EQ(delegate->parseText("<array><string>\xC3\xA9</string></array>"), "[\"\xC3\xA9\"]");
}

TEST_F(PlistParserTest, EdgeCases) {
    const struct {
        // A std::string, because the last row holds a zero byte that would end a C string. Its
        // length 20 is 8 for the opening tag, 3 for the content and 9 for the closing tag.
        std::string xml;
        const char* result;
    } cases[] = {
        {"<plist><dict/></plist>", "{}"},
        {"<dict><key>s</key><string></string><key>t</key><string/></dict>", "{\"s\":\"\",\"t\":\"\"}"},
        {"<array><dict><key>a</key><integer>1</integer></dict><dict/></array>", "[{\"a\":1},{}]"},
        {"<string>two\nlines</string>", "\"two lines\""},
        {"<string>a&#9;b&lt;&amp;</string>", "\"a\\tb<&\""},
        {"<dict><key>k</key><false/></dict>", "{\"k\":false}"},
        // Beyond the double range, as the script's own JSON reads it.
        {"<array><real>1e400</real><integer>-1e400</integer></array>", "[null,null]"},
        // What makes no single value fails.
        {"<dict><key>n</key><integer>007</integer></dict>", "js_PlistParser_parse : parse error"},
        {"<dict><key>n</key><integer>1,\"x\":2</integer></dict>", "js_PlistParser_parse : parse error"},
        {"<dict><key>n</key><real>nan</real></dict>", "js_PlistParser_parse : parse error"},
        {"<dict><key>d</key><date>2020-01-01T00:00:00Z</date></dict>", "js_PlistParser_parse : parse error"},
        {"<dict><key>a</key><key>b</key><true/></dict>", "js_PlistParser_parse : parse error"},
        {"<dict><string>no key</string></dict>", "js_PlistParser_parse : parse error"},
        {"<array><key>k</key></array>", "js_PlistParser_parse : parse error"},
        {"<plist><dict/><dict/></plist>", "js_PlistParser_parse : parse error"},
        {"<dict><key>a</key><string>unclosed</dict>", "js_PlistParser_parse : parse error"},
        {"<dict/>trailing<", "js_PlistParser_parse : parse error"},
        {"<plist/>", "js_PlistParser_parse : parse error"},
        {"", "js_PlistParser_parse : parse error"},
        {"not xml at all", "js_PlistParser_parse : parse error"},
        {std::string("<string>a\0b</string>", 20), "js_PlistParser_parse : parse error"},
    };
    // The number rows rest on JSON's grammar: 1e400 is valid there and overflows to Infinity,
    // which JSON.stringify writes as null, whereas 007 has leading zeros and is refused. The
    // integer row with a comma would add a property x if its text went through unchecked.
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.xml), c.result) << c.xml;
    }
    // Whatever a character reference makes, it is a string or a refusal.
    for (const char* xml :
         {"<string>&#0;</string>", "<string>&#xD800;</string>", "<string>&#x10FFFF;</string>"}) {
        const std::string result = parsed(xml);
        EXPECT_TRUE(result == "js_PlistParser_parse : parse error" || result.front() == '"')
            << xml << " " << result;
    }
}

TEST_F(PlistParserTest, WrongArgumentsFailWithTheirTexts) {
    EXPECT_EQ(evalToString("(function () { try { lk.PlistParser.getInstance().parse(); } catch (e) {"
                           " return e.message; } })()"),
              "js_PlistParser_parse : wrong number of arguments: 0, was expecting 1");
    // Emptied so that the function name looked for below can only come from the next call, whose
    // error message does not carry it.
    _log.clear();
    EXPECT_EQ(evalToString("(function () { try { lk.PlistParser.getInstance().parse({}); } catch (e) {"
                           " return e.message; } })()"),
              "Error processing arguments");
    EXPECT_TRUE(_log.contains("Function: js_PlistParser_parse"));
    // Numbers become their text, null the empty text: neither is a document.
    EXPECT_EQ(parsed("5"), "js_PlistParser_parse : parse error");
    EXPECT_EQ(evalToString("(function () { try { lk.PlistParser.getInstance().parse(null); } catch (e) {"
                           " return e.message; } })()"),
              "js_PlistParser_parse : parse error");
    // The this-object is not used.
    EXPECT_EQ(evalToString("JSON.stringify(lk.PlistParser.getInstance().parse.call(null, '<array/>'))"),
              "[]");
}

TEST_F(PlistParserTest, LargeDocumentsUnderFrequentCollections) {
    // Equal bounds pin the nursery at 256 KiB. It cannot grow to suit the large parse, so there is
    // little room for new objects before a minor collection has to run.
    JS_SetGCParameter(cx(), JSGC_MIN_NURSERY_BYTES, 256 * 1024);
    JS_SetGCParameter(cx(), JSGC_MAX_NURSERY_BYTES, 256 * 1024);
    std::string xml = "<plist><array>";
    for (int i = 0; i < 3000; ++i) {
        xml += "<dict><key>i</key><integer>" + std::to_string(i) + "</integer><key>s</key><string>v" +
               std::to_string(i) + "</string></dict>";
    }
    xml += "</array></plist>";
    setText("xml", xml);
    // Assigning to all without var makes it a global, which keeps the array reachable through
    // forceGC. The values are read after the collection, from the last entry and from one in the
    // middle.
    EXPECT_EQ(evalToString("(all = lk.PlistParser.getInstance().parse(xml), forceGC(),"
                           " all.length + ',' + all[2999].i + ',' + all[1234].s)"),
              "3000,2999,v1234");
}

TEST_F(PlistParserTest, OneParserObjectAcrossCollections) {
    ASSERT_TRUE(eval("var first = lk.PlistParser.getInstance();"));
    // A compacting collection can move objects, so the identity checked next holds only if
    // whatever keeps the parser object for getInstance is updated with it.
    compactingGC();
    EXPECT_EQ(evalToString("first === lk.PlistParser.getInstance()"), "true");
    EXPECT_EQ(
        evalToString("first._className + ',' + first.__is_ref + ',' + lk.PlistParser.getInstance.length +"
                     " ',' + Object.keys(lk.PlistParser).indexOf('getInstance')"),
        "PlistParser,false,0,-1");
    // The assignment is expected to have no effect. In sloppy mode, writing to a read-only
    // property is silently ignored; g holds the function from before, and the last comparison
    // gives the result.
    EXPECT_EQ(evalToString("(g = lk.PlistParser.getInstance, lk.PlistParser.getInstance = 1,"
                           " lk.PlistParser.getInstance === g)"),
              "true");
}

}  // namespace
}  // namespace test
}  // namespace lark
