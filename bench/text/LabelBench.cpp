// Labels on a headless GL context (llvmpipe), DejaVu Sans at 16 points,
// content scale 1. The binary applies the client's allocator settings
// unless LARK_BENCH_MALLOPT=0 (see StatsDisplayBench.cpp; the output's
// context says which); set LP_NUM_THREADS for steady figures.
//
// BM_RelayoutWarmAtlas: one 1,000-character label laid out again with every
// glyph already in the atlas; "allocations" counts the heap allocations of
// one relayout (target: a handful per layout, none per letter: the quads
// live in the batch node's atlas, which keeps its room).
//
// BM_ThousandLabels*: 1,000 ten-character labels of one font visited and
// rendered as one frame; "draw_calls" counts glDrawElements as drawn,
// "merged_draw_calls" the same frame with the renderer's llvmpipe chunking
// off (a flush-driven driver gets a long batch cut into chunks of 16,384
// vertices, flushed one by one), "pages" the atlas pages. Target: one
// merged draw call per page for labels of one font and colour.
//   _TrueType             plain TrueType labels, one colour (batched)
//   _TrueType_OwnDrawing  the same labels drawing themselves, one call per
//                         label and page (what every TrueType label did
//                         before they were batched): the "before" figure
//   _TrueType_TwoColours  half red then half green: two runs
//   _CharMap              character-map labels (quad commands)
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/Label.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/TestRenderer.h"

namespace {

// Counts every heap allocation of the process while counting is on.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void countAllocation() {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns the allocator; it reports every allocation to a hook
// (its runtime's interface, declared here: the header is not always
// installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

void onMalloc(const volatile void* /*memory*/, size_t /*size*/) {
    countAllocation();
}

void onFree(const volatile void* /*memory*/) {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

}  // namespace
#else
// The replacements pair malloc with free on purpose; GCC sees the free
// inlined where a new expression's memory is deleted.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    countAllocation();
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
#endif

namespace lark {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool startGL(benchmark::State& state) {
    static const std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(64, 64);
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return false;
    }
    test::startHeadlessDirector(Size(64, 64));
    test::useDriverCapabilities();
    return true;
}

std::string text(size_t length) {
    static const std::string alphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out.push_back(alphabet[(i * 7) % alphabet.size()]);
    }
    return out;
}

void BM_RelayoutWarmAtlas(benchmark::State& state) {
    if (!startGL(state)) {
        return;
    }
    Label* label = Label::createWithTTF(text(1000), kFontFile, 16);
    label->retain();
    label->setMaxLineWidth(400);
    label->getContentSize();
    long total = 0;
    float kerning = 0.0f;
    for (auto _ : state) {
        kerning = kerning == 0.0f ? 0.5f : 0.0f;
        label->setAdditionalKerning(kerning);
        allocations = 0;
        counting = true;
        benchmark::DoNotOptimize(label->getContentSize());
        counting = false;
        total += allocations.load();
    }
    state.counters["letters"] = 1000;
    state.counters["allocations"] = static_cast<double>(total) / static_cast<double>(state.iterations());
    label->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_RelayoutWarmAtlas)->Unit(benchmark::kMicrosecond);

enum class LabelKind { TRUE_TYPE, TRUE_TYPE_OWN_DRAWING, TRUE_TYPE_TWO_COLOURS, CHAR_MAP };

size_t countDrawCalls(Renderer* renderer, Node* root) {
    test::GLCallJournal journal;
    root->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    glFinish();
    return journal.count("glDrawElements");
}

void thousandLabels(benchmark::State& state, LabelKind kind) {
    if (!startGL(state)) {
        return;
    }
    Node* root = Node::create();
    root->retain();
    FontAtlas* atlas = nullptr;
    // A character map of 8 x 8 cells, '0' onwards, drawn by the bench.
    std::vector<uint8_t> cells(64 * 64 * 4, 255);
    auto* charMap = new Texture2D();
    charMap->initWithData(cells.data(), static_cast<ssize_t>(cells.size()), Texture2D::PixelFormat::RGBA8888,
                          64, 64, Size(64, 64));
    const bool charMapLabels = kind == LabelKind::CHAR_MAP;
    for (int i = 0; i < 1000; ++i) {
        Label* label = charMapLabels ? Label::createWithCharMap(charMap, 8, 8, '0')
                                     : Label::createWithTTF(text(10), kFontFile, 16);
        if (label == nullptr) {
            state.SkipWithError("no font");
            root->release();
            charMap->release();
            return;
        }
        label->setString(charMapLabels ? "0123456789" : text(10));
        label->setPosition(static_cast<float>(i % 40), static_cast<float>(i / 40));
        if (kind == LabelKind::TRUE_TYPE_OWN_DRAWING) {
            // A private program state keeps the label off the batched path.
            label->setGLProgramState(GLProgramState::create(label->getGLProgram()));
        } else if (kind == LabelKind::TRUE_TYPE_TWO_COLOURS) {
            label->setTextColor(i < 500 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255));
        }
        root->addChild(label);
        atlas = label->getFontAtlas();
    }
    auto renderer = test::makeTestRenderer();
    const bool flushDriven = renderer->isFlushDriven();
    renderer->setFlushDriven(false);
    const size_t mergedDrawCalls = countDrawCalls(renderer.get(), root);
    renderer->setFlushDriven(flushDriven);
    size_t drawCalls = 0;
    for (auto _ : state) {
        drawCalls = countDrawCalls(renderer.get(), root);
    }
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["merged_draw_calls"] = static_cast<double>(mergedDrawCalls);
    state.counters["pages"] = atlas != nullptr ? static_cast<double>(atlas->getTextures().size()) : 0.0;
    root->release();
    charMap->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_ThousandLabelsOneFont_TrueType(benchmark::State& state) {
    thousandLabels(state, LabelKind::TRUE_TYPE);
}
BENCHMARK(BM_ThousandLabelsOneFont_TrueType)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ThousandLabelsOneFont_TrueType_OwnDrawing(benchmark::State& state) {
    thousandLabels(state, LabelKind::TRUE_TYPE_OWN_DRAWING);
}
BENCHMARK(BM_ThousandLabelsOneFont_TrueType_OwnDrawing)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ThousandLabelsOneFont_TrueType_TwoColours(benchmark::State& state) {
    thousandLabels(state, LabelKind::TRUE_TYPE_TWO_COLOURS);
}
BENCHMARK(BM_ThousandLabelsOneFont_TrueType_TwoColours)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ThousandLabelsOneFont_CharMap(benchmark::State& state) {
    thousandLabels(state, LabelKind::CHAR_MAP);
}
BENCHMARK(BM_ThousandLabelsOneFont_CharMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lark
