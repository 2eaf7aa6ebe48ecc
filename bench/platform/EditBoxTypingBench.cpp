// Typing into an edit box's native field: 1,000 keystrokes into a text of
// 1,000 UTF-16 units, each through the widget, the companion's
// maximum-length check and its text-changed dispatch (which converts the
// whole text to UTF-8). Beside it, the dispatch's own work alone: appending
// to a UTF-16 string and converting it whole per key. Counter "ratio" is
// the first over the second, measured in the same iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "lark/platform/ios/EditBoxCompanion.h"
#include "lark/platform/standin/NativeText.h"
#include "lark/platform/standin/TextInputView.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/UIEditBoxImplIOS_objc.h"

namespace lark {
namespace {

constexpr int kTypingKeys = 1000;
constexpr std::size_t kTypingStartUnits = 1000;

class TypingBenchEditBox : public EditBoxCompanionClient {
public:
    void dispatchEditingBegan() override {}
    void dispatchTextChanged(const std::string& text) override { lastText = text; }
    void dispatchEditingEnded(const std::string& /*text*/, int /*action*/) override {}
    int getMaxLength() const override { return -1; }
    void refreshIdleLabel() override {}
    std::string lastText;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EditBoxTypingAgainstAppendAndConvert(benchmark::State& state) {
    std::unique_ptr<LKEAGLView> surface = LKEAGLView::viewWithFrame(Rect(0, 0, 320, 240));
    if (surface == nullptr) {
        state.SkipWithError("no GL surface view");
        return;
    }
    GLViewImpl* view = GLViewImpl::createWithEAGLView(surface.get());
    Director::getInstance()->setOpenGLView(view);
    TypingBenchEditBox editBox;
    UIEditBoxImplIOS_objc companion(Rect(0, 0, 200, 30), &editBox);
    companion.setInputMode(6);
    const std::string startText(kTypingStartUnits, 'a');

    double companionSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state) {
        companion.setText(startText);
        companion.openKeyboard();
        standin::TextInputView* field = companion.getTextInput();
        auto start = std::chrono::steady_clock::now();
        for (int key = 0; key < kTypingKeys; ++key) {
            field->insertText("b");
        }
        const double typed = secondsSince(start);
        companion.closeKeyboard();

        std::u16string reference(kTypingStartUnits, u'a');
        std::string converted;
        start = std::chrono::steady_clock::now();
        for (int key = 0; key < kTypingKeys; ++key) {
            reference.push_back(u'b');
            converted = standin::utf8FromUTF16Lenient(reference);
            benchmark::DoNotOptimize(converted.data());
        }
        const double appended = secondsSince(start);
        companionSeconds += typed;
        referenceSeconds += appended;
        state.SetIterationTime(typed);
    }
    if (editBox.lastText.size() != kTypingStartUnits + kTypingKeys) {
        state.SkipWithError("the dispatches did not see every key");
    }
    state.counters["reference_ms"] =
        benchmark::Counter(referenceSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = referenceSeconds > 0.0 ? companionSeconds / referenceSeconds : 0.0;
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
}
BENCHMARK(BM_EditBoxTypingAgainstAppendAndConvert)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lark
