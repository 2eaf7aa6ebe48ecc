// Rich text on a headless GL context (llvmpipe), DejaVu Sans Mono at 16
// points, measured beside a reference in the same iterations; counters give
// microseconds per pass and the ratio (target: within 3x).
//
// BM_RichTextParagraph/<wrap mode>: a 10,000-character paragraph of words
// formatted into a 300-point rich text (0 by words, 1 by characters),
// beside one Label of the same text, font and width wrapping it itself.
// Each pass builds the widget or label anew, so both start from the text;
// the font's atlas stays cached across passes, so neither pays for it.
//
// BM_RichTextMarkup: markup of 1,000 tags (bold, italics, fonts, links,
// breaks around short texts) turned into elements by createWithXML, beside
// tinyxml2 parsing the same bytes into a document.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <chrono>
#include <memory>
#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/text/Label.h"
#include "lark/ui/RichText.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"

namespace {

using lark::Label;
using lark::PoolManager;
using lark::Size;
using lark::ui::RichElementText;
using lark::ui::RichText;

constexpr const char* kRichTextBenchFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr float kRichTextBenchWidth = 300.0f;
constexpr float kRichTextBenchSize = 16.0f;

bool startRichTextGL(benchmark::State& state) {
    static const std::unique_ptr<lark::HeadlessGLContext> context = lark::HeadlessGLContext::create(64, 64);
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return false;
    }
    lark::test::startHeadlessDirector(Size(64, 64));
    lark::test::useDriverCapabilities();
    return true;
}

// Words of 2 to 9 letters separated by single spaces.
std::string richTextParagraph(size_t length) {
    std::string out;
    size_t word = 0;
    while (out.size() < length) {
        const size_t letters = 2 + (word * 7) % 8;
        for (size_t i = 0; i < letters && out.size() < length; ++i) {
            out += static_cast<char>('a' + (word + i) % 26);
        }
        if (out.size() < length) out += ' ';
        ++word;
    }
    return out;
}

double secondsOf(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RichTextParagraph(benchmark::State& state) {
    if (!startRichTextGL(state)) return;
    const std::string paragraph = richTextParagraph(10000);
    const int wrapMode = static_cast<int>(state.range(0));
    double richSeconds = 0.0;
    double labelSeconds = 0.0;
    size_t rows = 0;
    // Keeps the font's atlas and glyphs cached across passes: otherwise the
    // rich text, made first, would make them anew each pass and the label
    // would find them ready.
    Label* warmFont = Label::createWithTTF(paragraph, kRichTextBenchFont, kRichTextBenchSize);
    if (warmFont == nullptr) {
        state.SkipWithError("no label in the benchmark font");
        return;
    }
    warmFont->retain();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(kRichTextBenchWidth, 10.0f));
        rich->setWrapMode(static_cast<RichText::WrapMode>(wrapMode));
        rich->pushBackElement(RichElementText::create(0, lark::Color3B(255, 255, 255), 255, paragraph,
                                                      kRichTextBenchFont, kRichTextBenchSize));
        rich->formatText();
        richSeconds += secondsOf(start);
        rows = rich->getRenderers().size();

        start = std::chrono::steady_clock::now();
        Label* label = Label::createWithTTF(paragraph, kRichTextBenchFont, kRichTextBenchSize,
                                            Size(kRichTextBenchWidth, 0.0f));
        benchmark::DoNotOptimize(label->getContentSize());
        labelSeconds += secondsOf(start);

        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["rich_text_us"] = richSeconds / passes * 1e6;
    state.counters["label_us"] = labelSeconds / passes * 1e6;
    state.counters["ratio"] = labelSeconds > 0.0 ? richSeconds / labelSeconds : 0.0;
    state.counters["rows"] = static_cast<double>(rows);
    warmFont->release();
    lark::test::shutDownDirector();
}
BENCHMARK(BM_RichTextParagraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string thousandTagMarkup() {
    static const char* const kPieces[] = {
        "<b>bold</b> ",
        "<i>italic</i> ",
        "<font size=\"20\" color=\"#ff0000\">red</font> ",
        "<a href=\"https://example.org/\">link</a> ",
        "plain<br/>",
    };
    std::string out;
    for (int i = 0; i < 1000; ++i) {
        out += kPieces[i % 5];
    }
    return out;
}

void BM_RichTextMarkup(benchmark::State& state) {
    if (!startRichTextGL(state)) return;
    const std::string markup = thousandTagMarkup();
    double richSeconds = 0.0;
    double xmlSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RichText* rich = RichText::createWithXML(markup);
        benchmark::DoNotOptimize(rich);
        richSeconds += secondsOf(start);

        start = std::chrono::steady_clock::now();
        const std::string document =
            "<font face=\"Verdana\" size=\"12\" color=\"#ffffff\">" + markup + "</font>";
        tinyxml2::XMLDocument xml;
        xml.Parse(document.data(), document.size());
        benchmark::DoNotOptimize(xml.RootElement());
        xmlSeconds += secondsOf(start);

        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["markup_us"] = richSeconds / passes * 1e6;
    state.counters["tinyxml2_us"] = xmlSeconds / passes * 1e6;
    state.counters["ratio"] = xmlSeconds > 0.0 ? richSeconds / xmlSeconds : 0.0;
    lark::test::shutDownDirector();
}
BENCHMARK(BM_RichTextMarkup)->Unit(benchmark::kMillisecond);

}  // namespace
