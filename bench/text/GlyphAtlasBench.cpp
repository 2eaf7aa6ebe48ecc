// First render of 1,000 distinct glyphs into a fresh TrueType atlas
// (FontAtlas::prepareLetterDefinitions: FreeType's load and render, the copy
// into the page buffer, the page uploads to Mesa's software GL) against
// FreeType's own FT_Load_Char with rendering of the same glyphs on a fresh
// face of the same size, in the same run. The characters are the first
// 1,000 of DejaVu Sans's character map; 24 points at content scale 1. The
// counters give the mean of each and their ratio (target: the atlas within
// 1.2x of FreeType alone). The binary applies the client's allocator
// settings unless LARK_BENCH_MALLOPT=0 (see StatsDisplayBench.cpp; the
// output's context says which); fix LP_NUM_THREADS when comparing.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <memory>
#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/Configuration.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/scene/Director.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontFreeType.h"
#include "tests/support/GpuSettings.h"

namespace lark {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPoints = 24.0f;
constexpr size_t kGlyphs = 1000;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first kGlyphs characters of the font's map that are UTF-16 units.
std::u16string characters(FT_Face face) {
    std::u16string text;
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && text.size() < kGlyphs;
         code = FT_Get_Next_Char(face, code, &index)) {
        if (code > 0x20 && code <= 0xFFFF) text.push_back(static_cast<char16_t>(code));
    }
    return text;
}

void BM_FirstRenderIntoAtlasAgainstFreeType(benchmark::State& state) {
    static const std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(64, 64);
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Configuration::setGPUInfoSource(test::currentDriverInfo);
    Configuration::getInstance()->gatherGPUInfo();
    Director::getInstance()->setContentScaleFactor(1.0f);

    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face probe = nullptr;
    if (FT_New_Face(library, kFontFile, 0, &probe) != 0) {
        state.SkipWithError("no DejaVu Sans");
        FT_Done_FreeType(library);
        return;
    }
    const std::u16string text = characters(probe);
    FT_Done_Face(probe);
    // Holds the font's bytes in the engine's cache, so neither side reads
    // the file while timed.
    FontFreeType* keeper = FontFreeType::create(kFontFile, kPoints, GlyphCollection::DYNAMIC, nullptr);

    double atlasSeconds = 0.0;
    double freeTypeSeconds = 0.0;
    for (auto _ : state) {
        FontFreeType* font = FontFreeType::create(kFontFile, kPoints, GlyphCollection::DYNAMIC, nullptr);
        FontAtlas* atlas = font->createFontAtlas();
        glFinish();
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(atlas->prepareLetterDefinitions(text));
        glFinish();
        const double prepared = secondsSince(start);
        atlasSeconds += prepared;
        state.SetIterationTime(prepared);

        FT_Face face = nullptr;
        FT_New_Face(library, kFontFile, 0, &face);
        FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(kPoints * 64), static_cast<FT_F26Dot6>(kPoints * 64),
                         72, 72);
        start = Clock::now();
        for (char16_t code : text) {
            FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        freeTypeSeconds += secondsSince(start);
        FT_Done_Face(face);

        atlas->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    keeper->release();
    FT_Done_FreeType(library);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["glyphs"] = static_cast<double>(text.size());
    state.counters["atlas_ms"] = atlasSeconds * 1000.0 / iterations;
    state.counters["freetype_ms"] = freeTypeSeconds * 1000.0 / iterations;
    state.counters["ratio"] = atlasSeconds / freeTypeSeconds;
}
BENCHMARK(BM_FirstRenderIntoAtlasAgainstFreeType)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
}  // namespace lark
