/*
 * Feeds XML to SAXParser through its read-only and its in-place entry points and compares the
 * callbacks that each delivers. A delegator turns each callback into a string, so a whole parse
 * can be checked as one list. parseConst and parseWritable build a fresh parser and log for each
 * document, tell the log which parser to expect before parsing starts, and return the result with
 * the recorded list. Tables of good and bad documents run through these two helpers. The tests for
 * attribute lists, the caller's buffer, files and missing input set up a parser themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lark/platform/SAXParser.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes every event as one line: "<a x=1 y=2>", "</a>", "'text'".
class EventLog : public SAXDelegator {
public:
    // The attribute list is flat: name, value, name, value, then a null entry. The loop steps by
    // two and reads the first entry without testing the list itself, so the parser has to pass a
    // list even for an element that has no attributes.
    void startElement(SAXParser* parser, const char* name, const char** attributes) override {
        checkParser(parser);
        std::string line = std::string("<") + name;
        size_t entries = 0;
        for (; attributes[entries] != nullptr; entries += 2) {
            line += std::string(" ") + attributes[entries] + "=" + attributes[entries + 1];
        }
        events.push_back(line + ">");
        // The loop counted array slots, so half of them is the number of attributes: two
        // attributes leave entries at 4 and record 2.
        attributeCounts.push_back(entries / 2);
    }
    void endElement(SAXParser* parser, const char* name) override {
        checkParser(parser);
        events.push_back(std::string("</") + name + ">");
    }
    // The string is built from the pointer and the length, so the text needs no terminator after
    // it.
    void characters(SAXParser* parser, const char* text, size_t length) override {
        checkParser(parser);
        events.push_back("'" + std::string(text, length) + "'");
    }

    // Has to be set before parsing, because each callback compares its parser argument with it.
    // Left null, it turns any event into a test failure.
    SAXParser* expectedParser = nullptr;
    std::vector<std::string> events;
    std::vector<size_t> attributeCounts;

private:
    // An EXPECT rather than an ASSERT, so a wrong parser is reported while the event is still
    // recorded.
    void checkParser(SAXParser* parser) { EXPECT_EQ(parser, expectedParser); }
};

struct Outcome {
    bool result = false;
    std::vector<std::string> events;
};

// The log lives only as long as this call, so its events are copied into the outcome before parser
// and log go out of scope.
Outcome parseConst(const std::string& xml) {
    SAXParser parser;
    EventLog log;
    log.expectedParser = &parser;
    parser.setDelegator(&log);
    Outcome outcome;
    outcome.result = parser.parse(xml.data(), xml.size());
    outcome.events = log.events;
    return outcome;
}

// parseInPlace takes a writable pointer, so the document is copied into a vector first. The vector
// holds exactly the document's bytes with no terminator, which makes the length the only sign of
// where the text ends.
Outcome parseWritable(const std::string& xml) {
    SAXParser parser;
    EventLog log;
    log.expectedParser = &parser;
    parser.setDelegator(&log);
    std::vector<char> buffer(xml.begin(), xml.end());
    Outcome outcome;
    outcome.result = parser.parseInPlace(buffer.data(), buffer.size());
    outcome.events = log.events;
    return outcome;
}

// Wraps the innermost text in the given number of elements: nested(2, "x") gives
// "<e><e>x</e></e>". Elements inside innermost add to the depth, so nested(limit, "<e></e>") is
// one level deeper than limit.
std::string nested(int openElements, const std::string& innermost) {
    std::string xml;
    for (int i = 0; i < openElements; ++i) {
        xml += "<e>";
    }
    xml += innermost;
    for (int i = 0; i < openElements; ++i) {
        xml += "</e>";
    }
    return xml;
}

struct WellFormedCase {
    const char* xml;
    std::vector<std::string> events;
};

// The expected lists fix several rules. Text made only of white space gives no event, but spaces
// around other text are kept. A comment gives no event yet splits the text around it in two, and a
// CDATA section is a text event of its own. The declaration, the DOCTYPE and a leading byte order
// mark leave no trace, and a second top-level element is accepted.
const WellFormedCase kWellFormed[] = {
    {"<a>x<b/></a>", {"<a>", "'x'", "<b>", "</b>", "</a>"}},
    {"<a/>", {"<a>", "</a>"}},
    {"<map w=\"10\" h='20' name=\"one two\"><layer id=\"1\"/></map>",
     {"<map w=10 h=20 name=one two>", "<layer id=1>", "</layer>", "</map>"}},
    {"<a> x <b>y</b> z </a>", {"<a>", "' x '", "<b>", "'y'", "</b>", "' z '", "</a>"}},
    {"<a>\n  <b/>\n  <c>t</c>\n</a>", {"<a>", "<b>", "</b>", "<c>", "'t'", "</c>", "</a>"}},
    {"<a>1 &lt; 2 &amp;&amp; &quot;q&quot; &apos;&#65;&#x42;&#x20AC;</a>",
     {"<a>", "'1 < 2 && \"q\" 'AB\xE2\x82\xAC'", "</a>"}},
    {"<a t=\"&lt;&gt;&amp;&#x41;\"/>", {"<a t=<>&A>", "</a>"}},
    {"<a><![CDATA[<not> & markup]]></a>", {"<a>", "'<not> & markup'", "</a>"}},
    {"<a>x<!-- note <b/> -->y</a>", {"<a>", "'x'", "'y'", "</a>"}},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist>\n<plist version=\"1.0\"><dict><key>k</key>"
     "<string>v</string></dict></plist>",
     {"<plist version=1.0>", "<dict>", "<key>", "'k'", "</key>", "<string>", "'v'", "</string>", "</dict>",
      "</plist>"}},
    {"\xEF\xBB\xBF<a>\xC3\xA9</a>", {"<a>", "'\xC3\xA9'", "</a>"}},
    {"<a>line1\nline2</a>", {"<a>", "'line1\nline2'", "</a>"}},
    // Windows and old Mac line ends read as one line feed, also in values.
    {"<a t=\"x\r\ny\">l1\r\nl2\rl3<![CDATA[c\r\n]]></a>", {"<a t=x\ny>", "'l1\nl2\nl3'", "'c\n'", "</a>"}},
    {"<a>x</a>\n<b>y</b>", {"<a>", "'x'", "</a>", "<b>", "'y'", "</b>"}},
};

// Both lists are compared with the table and not just with each other, so a mistake that both
// parsers share still fails.
TEST(SAXParserTest, BothParsersDeliverTheSameEventsInDocumentOrder) {
    for (const WellFormedCase& testCase : kWellFormed) {
        SCOPED_TRACE(testCase.xml);
        const Outcome fromConst = parseConst(testCase.xml);
        const Outcome fromWritable = parseWritable(testCase.xml);
        EXPECT_TRUE(fromConst.result);
        EXPECT_TRUE(fromWritable.result);
        EXPECT_EQ(fromConst.events, testCase.events);
        EXPECT_EQ(fromWritable.events, testCase.events);
    }
}

TEST(SAXParserTest, ElementWithoutAttributesGetsAListHoldingOnlyTheNullEntry) {
    for (bool inPlace : {false, true}) {
        SAXParser parser;
        EventLog log;
        log.expectedParser = &parser;
        parser.setDelegator(&log);
        // Built anew in each pass, so the second parse does not depend on what the first did to
        // the string.
        std::string xml = "<a><b k=\"v\"/></a>";
        const bool ok =
            inPlace ? parser.parseInPlace(&xml[0], xml.size()) : parser.parse(xml.data(), xml.size());
        EXPECT_TRUE(ok);
        // The outer element has no attributes and the inner one has one, which gives the counts 0
        // and 1 in document order.
        EXPECT_THAT(log.attributeCounts, ElementsAre(0u, 1u)) << (inPlace ? "parseInPlace" : "parse");
    }
}

// RapidXml by default decodes entities and writes terminators inside the text it parses. The
// attribute and the "&amp;" in this document would both show such changes if they reached the
// caller's bytes.
TEST(SAXParserTest, ParseInPlaceLeavesTheCallersBufferAsItWas) {
    const std::string xml = "<a k=\"v\">text &amp; more<b/></a>";
    std::vector<char> buffer(xml.begin(), xml.end());
    SAXParser parser;
    EventLog log;
    parser.setDelegator(&log);
    log.expectedParser = &parser;
    // No terminator after the bytes: the parser must not need one.
    EXPECT_TRUE(parser.parseInPlace(buffer.data(), buffer.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), xml);
    EXPECT_THAT(log.events, ElementsAre("<a k=v>", "'text & more'", "<b>", "</b>", "</a>"));
}

struct MalformedCase {
    const char* xml;
    // What RapidXml finished before the fault (tinyxml2 keeps nothing of a
    // document it rejects).
    std::vector<std::string> inPlaceEvents;
};

// The in-place parser delivers a top-level element once that element is complete, so a fault
// inside the first one leaves no events. In "<a>x</a><b>" the first element is finished and
// reported before the unclosed second one fails the parse.
const MalformedCase kMalformed[] = {
    {"<a>x<b></a>", {}},
    {"<a>", {}},
    {"<a><b>text", {}},
    {"<a x=1/>", {}},
    {"<a x=\"1/>", {}},
    {"<a></a><", {"<a>", "</a>"}},
    {"<a>x</a>junk", {"<a>", "'x'", "</a>"}},
    {"<a>x</a><b>", {"<a>", "'x'", "</a>"}},
    {"<a><!-- never closed </a>", {}},
    {"just text", {}},
};

TEST(SAXParserTest, MalformedXmlFailsInBothParsersAfterTheEventsTheyCouldDeliver) {
    for (const MalformedCase& testCase : kMalformed) {
        SCOPED_TRACE(testCase.xml);
        LogCapture logs;
        const Outcome fromConst = parseConst(testCase.xml);
        const Outcome fromWritable = parseWritable(testCase.xml);
        EXPECT_FALSE(fromConst.result);
        EXPECT_THAT(fromConst.events, IsEmpty());
        EXPECT_FALSE(fromWritable.result);
        EXPECT_EQ(fromWritable.events, testCase.inPlaceEvents);
        EXPECT_TRUE(logs.contains("SAXParser"));
    }
}

TEST(SAXParserTest, MismatchedClosingTagIsRejectedByTinyxml2AndToleratedByRapidXml) {
    // RapidXml's default flags do not compare closing names; the events name
    // the element that was open.
    const Outcome fromConst = parseConst("<a><b></c></a>");
    EXPECT_FALSE(fromConst.result);
    // The closing tag </c> ends the open element b and </a> then ends a, so the tree is complete
    // and the parse succeeds.
    const Outcome fromWritable = parseWritable("<a><b></c></a>");
    EXPECT_TRUE(fromWritable.result);
    EXPECT_THAT(fromWritable.events, ElementsAre("<a>", "<b>", "</b>", "</a>"));
}

TEST(SAXParserTest, BothParsersAcceptTheSameNesting) {
    const int limit = SAXParser::kMaxElementDepth;
    // At the limit, and with an empty-element tag inside the innermost.
    for (const std::string& xml : {nested(limit, "x"), nested(limit, "<leaf/>")}) {
        const Outcome fromConst = parseConst(xml);
        const Outcome fromWritable = parseWritable(xml);
        EXPECT_TRUE(fromConst.result);
        EXPECT_TRUE(fromWritable.result);
        EXPECT_EQ(fromConst.events, fromWritable.events);
        // Each level gives a start and an end event. The innermost text adds one more and the
        // empty leaf adds two, so a limit of 98 gives 197 or 198 events. The leaf sits below the
        // deepest allowed element and is still accepted, because an empty-element tag does not
        // count as a level.
        EXPECT_EQ(fromConst.events.size(),
                  static_cast<size_t>(2 * limit + (xml.find("leaf") != std::string::npos ? 2 : 1)));
    }
    // One level more is refused by both, before any event.
    for (const std::string& xml : {nested(limit + 1, "x"), nested(limit, "<e></e>")}) {
        LogCapture logs;
        const Outcome fromConst = parseConst(xml);
        const Outcome fromWritable = parseWritable(xml);
        EXPECT_FALSE(fromConst.result);
        EXPECT_FALSE(fromWritable.result);
        EXPECT_THAT(fromConst.events, IsEmpty());
        EXPECT_THAT(fromWritable.events, IsEmpty());
        // The limit is spelled out in this text, so a change of kMaxElementDepth has to be made
        // here too.
        EXPECT_TRUE(logs.contains("nest deeper than 98 levels"));
    }
}

// A parser that calls itself once per level could exhaust the stack on 200000 levels, so the
// refusal has to come before any such descent. The three documents are closed properly, never
// closed, and built from names that contain a quote.
TEST(SAXParserTest, DeeplyNestedHostileDocumentsAreRefusedWithoutCrashing) {
    const int hostile = 200000;
    std::string unclosed;
    for (int i = 0; i < hostile; ++i) {
        unclosed += "<e>";
    }
    // Element names RapidXml accepts but a naive scan would read as quotes.
    std::string quotedNames;
    // A scan that took each quote for the start of a value would run on to the quote in the next
    // tag, merge the tags in pairs and count too few levels.
    for (int i = 0; i < hostile; ++i) {
        quotedNames += "<a\">";
    }
    for (const std::string& xml : {nested(hostile, "x"), unclosed, quotedNames}) {
        LogCapture logs;
        EXPECT_FALSE(parseConst(xml).result);
        const Outcome fromWritable = parseWritable(xml);
        EXPECT_FALSE(fromWritable.result);
        EXPECT_THAT(fromWritable.events, IsEmpty());
    }
}

TEST(SAXParserTest, MarkupInsideCommentsCdataAndAttributesIsNotNesting) {
    const int limit = SAXParser::kMaxElementDepth;
    std::string noise = "<!-- <e><e><e> --><![CDATA[<e><e>]]><?pi <e><e> ?>";
    // The internal subset holds a '>' of its own, so the DOCTYPE does not end at the first one.
    std::string xml = "<!DOCTYPE r [ <!ELEMENT e ANY> ]>";
    for (int i = 0; i < limit; ++i) {
        // The values hold start tags and a "/>". Read as markup, the first would add levels and
        // the second would make the element look empty, so the depth comes out at the limit only
        // if quoted values are stepped over.
        xml += "<e k=\"<e><e>\" q='/>'>" + noise;
    }
    for (int i = 0; i < limit; ++i) {
        xml += "</e>";
    }
    const Outcome fromWritable = parseWritable(xml);
    EXPECT_TRUE(fromWritable.result);
    // Per level: the start, the CDATA text and the end.
    EXPECT_EQ(fromWritable.events.size(), static_cast<size_t>(3 * limit));
}

TEST(SAXParserTest, FileIsReadThroughTheFileUtilities) {
    TempDir dir;
    // With an empty path the file names below would point at the root directory, so the test stops
    // here.
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.write("map.xml", "<map><layer name=\"ground\"/></map>");

    SAXParser parser;
    EventLog log;
    log.expectedParser = &parser;
    parser.setDelegator(&log);
    EXPECT_TRUE(parser.parse(path));
    EXPECT_THAT(log.events, ElementsAre("<map>", "<layer name=ground>", "</layer>", "</map>"));
}

TEST(SAXParserTest, MissingOrEmptyFileFailsWithoutEvents) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string empty = dir.write("empty.xml", "");
    for (const std::string& path : {dir.path() + "/missing.xml", empty}) {
        LogCapture logs;
        SAXParser parser;
        EventLog log;
        // The log is given no expected parser, because any event at all is a failure here.
        parser.setDelegator(&log);
        EXPECT_FALSE(parser.parse(path));
        EXPECT_THAT(log.events, IsEmpty());
    }
}

TEST(SAXParserTest, ParsingWithoutDelegatorOrBytesFails) {
    LogCapture logs;
    SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    std::string xml = "<a/>";
    // The document is well formed, so the unset delegator is the only reason for these two calls
    // to fail.
    EXPECT_FALSE(parser.parse(xml.data(), xml.size()));
    EXPECT_FALSE(parser.parseInPlace(&xml[0], xml.size()));
    EXPECT_TRUE(logs.contains("no delegator is set"));

    EventLog log;
    parser.setDelegator(&log);
    EXPECT_FALSE(parser.parse(nullptr, 0));
    EXPECT_FALSE(parser.parseInPlace(nullptr, 0));
    // A valid pointer with length zero is refused as well, so the length is checked apart from the
    // pointer.
    EXPECT_FALSE(parser.parse(xml.data(), 0));
    EXPECT_THAT(log.events, IsEmpty());
}

}  // namespace
}  // namespace lark
