// The UI-file reader on two screens (tests/fixtures/ui_descriptions.py),
// in both forms: 941 panels, scroll, list and page views, and 1,002 leaf
// widgets of the full mix (image views, texts, buttons, check boxes,
// sliders, loading bars, bitmap-font and character-map labels, their
// images, fonts and maps loaded on a headless GL context). Prints for each,
// as medians of runs taken in turns with their references, two figures:
//
//   JSON    GUIReader::loadJsonUiText against RapidJSON's parse of the same
//           text plus building the same tree by direct calls     (<= 1.3x)
//   binary  GUIReader::loadBinaryUiData against zlib's uncompress of the
//           body plus the same direct build                      (<= 1.2x)
//
// and whether the binary load beats the JSON one. Then the 941-widget screen
// with 65,025 older editor actions' nodes that name a tag no widget carries,
// against the screen alone: what the nodes add in each form, and for each
// node (a search of the tree for each node made it 61 million widget
// visits; an index of the widgets by tag makes it one walk). Then 16,000
// text fields against 16,000 panels in both forms: the time and peak
// resident set of each read, their ratios, and whether the text fields read
// within 5 s; and 65,025 of each, once. Last, the resident peak of reads that ask for far more than
// their bytes buy (texts at font size 7,000, 64 labels of 16,000 letters,
// 65,281 clipping panels behind 200,000 unread bytes, shared action frames
// behind as many), each refused where it would pass its bound, against the
// peak of a read of the 941-widget screen in the same run (targets: 400 MB,
// 250 MB for the labels); and of texts laid out after the read, when the
// tree is first shown: each file's read and first frames (target: 300 MB).
//
//   lark_ui_file_bench [repetitions] [text-fields|peaks]   (that part alone)
#include <malloc.h>
#include <rapidjson/document.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/DirectorOnPbuffer.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"

namespace {

using Clock = std::chrono::steady_clock;
using lark::ui::Layout;
using lark::ui::Widget;

volatile uint64_t gUiSink = 0;

std::vector<unsigned char> readUiFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One element as the direct build makes it.
struct ElementSpec {
    std::string kind;
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
    int tag = 0;
    lark::Color3B background;
    float innerWidth = 0, innerHeight = 0;
    // Leaf widgets: images in the order the class loads them (resolved
    // against the file's directory), text, percent, direction.
    std::vector<std::string> images;
    std::string text;
    float fontSize = 0;
    int percent = 0, direction = 0;
    std::vector<ElementSpec> children;
};

std::string gLeafDirectory;

std::string text(const rapidjson::Value& options, const char* key) {
    const auto found = options.FindMember(key);
    return found != options.MemberEnd() && found->value.IsString() ? found->value.GetString() : "";
}

std::string resource(const rapidjson::Value& options, const char* key) {
    const auto found = options.FindMember(key);
    return found != options.MemberEnd() && found->value.IsObject()
               ? gLeafDirectory + text(found->value, "path")
               : "";
}

float number(const rapidjson::Value& options, const char* key) {
    const auto found = options.FindMember(key);
    return found != options.MemberEnd() && found->value.IsNumber() ? float(found->value.GetDouble()) : 0.0f;
}

ElementSpec specOf(const rapidjson::Value& element) {
    ElementSpec spec;
    const rapidjson::Value& options = element["options"];
    spec.kind = element["classname"].GetString();
    spec.name = options["name"].GetString();
    spec.x = number(options, "x");
    spec.y = number(options, "y");
    spec.width = number(options, "width");
    spec.height = number(options, "height");
    spec.tag = int(number(options, "tag"));
    spec.background =
        lark::Color3B(uint8_t(number(options, "bgColorR")), uint8_t(number(options, "bgColorG")),
                      uint8_t(number(options, "bgColorB")));
    spec.innerWidth = number(options, "innerWidth");
    spec.innerHeight = number(options, "innerHeight");
    for (const char* key : {"fileNameData", "normalData", "pressedData", "disabledData", "backGroundBoxData",
                            "backGroundBoxSelectedData", "frontCrossData", "backGroundBoxDisabledData",
                            "frontCrossDisabledData", "barFileNameData", "ballNormalData", "ballPressedData",
                            "ballDisabledData", "progressBarData", "textureData", "charMapFileData"}) {
        const std::string path = resource(options, key);
        if (!path.empty()) spec.images.push_back(path);
    }
    spec.text = spec.kind == "TextAtlas" ? text(options, "stringValue") : text(options, "text");
    spec.fontSize = number(options, "fontSize");
    spec.percent = int(number(options, "percent"));
    spec.direction = int(number(options, "direction"));
    for (const auto& child : element["children"].GetArray()) spec.children.push_back(specOf(child));
    return spec;
}

// A leaf widget by direct calls.
Widget* buildLeaf(const ElementSpec& spec) {
    using namespace lark::ui;
    const std::vector<std::string>& images = spec.images;
    Widget* widget = nullptr;
    if (spec.kind == "ImageView") {
        widget = ImageView::create(images[0]);
    } else if (spec.kind == "Text") {
        widget = Text::create(spec.text, "", spec.fontSize);
    } else if (spec.kind == "Button") {
        auto* button = Button::create(images[0], images[1], images[2]);
        // The file's buttons carry a title of its colour, size and font.
        button->setTitleColor(lark::Color3B::WHITE);
        button->setTitleFontSize(spec.fontSize);
        button->setTitleFontName("");
        widget = button;
    } else if (spec.kind == "CheckBox") {
        widget = CheckBox::create(images[0], images[1], images[2], images[3], images[4]);
    } else if (spec.kind == "Slider") {
        auto* slider = Slider::create(images[0], images[1]);
        slider->loadSlidBallTexturePressed(images[2]);
        slider->loadSlidBallTextureDisabled(images[3]);
        slider->loadProgressBarTexture(images[4]);
        slider->setPercent(spec.percent);
        widget = slider;
    } else if (spec.kind == "LoadingBar") {
        auto* bar = LoadingBar::create(images[0], float(spec.percent));
        bar->setDirection(LoadingBar::Direction(spec.direction));
        widget = bar;
    } else if (spec.kind == "TextBMFont") {
        widget = TextBMFont::create(spec.text, images[0]);
    } else {
        widget = TextAtlas::create(spec.text, images[0], 16, 32, "0");
    }
    widget->setName(spec.name);
    widget->setTag(spec.tag);
    widget->setTouchEnabled(false);
    widget->setContentSize(lark::Size(spec.width, spec.height));
    widget->setPosition(lark::Vec2(spec.x, spec.y));
    widget->setAnchorPoint(lark::Vec2::ZERO);
    return widget;
}

// The tree by direct calls: what a screen written in code does.
Widget* buildDirectly(const ElementSpec& spec) {
    if (spec.kind != "Panel" && spec.kind != "ScrollView" && spec.kind != "ListView" &&
        spec.kind != "PageView") {
        return buildLeaf(spec);
    }
    Layout* layout = nullptr;
    if (spec.kind == "ScrollView") {
        auto* scroll = lark::ui::ScrollView::create();
        scroll->setInnerContainerSize(lark::Size(spec.innerWidth, spec.innerHeight));
        scroll->setDirection(lark::ui::ScrollView::Direction::VERTICAL);
        layout = scroll;
    } else if (spec.kind == "ListView") {
        auto* list = lark::ui::ListView::create();
        list->setDirection(lark::ui::ScrollView::Direction::VERTICAL);
        list->setGravity(lark::ui::ListView::Gravity::CENTER_HORIZONTAL);
        list->setItemsMargin(2);
        layout = list;
    } else if (spec.kind == "PageView") {
        layout = lark::ui::PageView::create();
    } else {
        layout = Layout::create();
    }
    layout->setName(spec.name);
    layout->setTag(spec.tag);
    layout->setPosition(lark::Vec2(spec.x, spec.y));
    layout->setContentSize(lark::Size(spec.width, spec.height));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(spec.background);
    layout->setBackGroundColorOpacity(255);
    for (const ElementSpec& childSpec : spec.children) {
        Widget* child = buildDirectly(childSpec);
        if (auto* pages = dynamic_cast<lark::ui::PageView*>(layout)) {
            pages->addPage(child);
        } else if (auto* list = dynamic_cast<lark::ui::ListView*>(layout)) {
            list->pushBackCustomItem(child);
        } else {
            layout->addChild(child);
        }
    }
    return layout;
}

template <typename First, typename Second>
std::pair<double, double> medianUiSeconds(int repetitions, First&& first, Second&& second) {
    const auto timed = [](auto& work) {
        const auto start = Clock::now();
        work();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        return seconds;
    };
    timed(first);
    timed(second);
    std::vector<double> firstTimes, secondTimes;
    for (int i = 0; i < repetitions; ++i) {
        firstTimes.push_back(timed(first));
        secondTimes.push_back(timed(second));
    }
    std::sort(firstTimes.begin(), firstTimes.end());
    std::sort(secondTimes.begin(), secondTimes.end());
    return {firstTimes[firstTimes.size() / 2], secondTimes[secondTimes.size() / 2]};
}

void printUiRatio(const char* what, double measured, const char* against, double base, double target) {
    const double ratio = measured / base;
    std::printf("%-8s %8.3f ms against %-36s %8.3f ms: %.2fx (target <= %.2fx) %s\n", what, measured * 1e3,
                against, base * 1e3, ratio, target, ratio <= target ? "met" : "MISSED");
}

uint32_t headerWord(const std::vector<unsigned char>& file, size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
}

// One screen in both forms against its references; false when its files
// are missing.
bool measureScreen(const char* title, const std::string& dir, const std::string& name, int repetitions) {
    const std::vector<unsigned char> json = readUiFile(dir + "/studio/ui/" + name + ".json");
    const std::vector<unsigned char> binary = readUiFile(dir + "/studio/ui/" + name + ".lsb");
    if (json.empty() || binary.size() < 88) {
        std::fprintf(stderr, "lark_ui_file_bench: the workload %s is missing under %s\n", name.c_str(),
                     dir.c_str());
        return false;
    }
    // The readers resolve resources against the file's directory.
    const std::string jsonName = dir + "/studio/ui/" + name + ".json";
    const std::string binaryName = dir + "/studio/ui/" + name + ".lsb";
    gLeafDirectory = dir + "/studio/ui/";
    rapidjson::Document parsed;
    parsed.Parse(reinterpret_cast<const char*>(json.data()), json.size());
    const ElementSpec screen = specOf(parsed["widgetTree"]);
    larkstudio::GUIReader* reader = larkstudio::GUIReader::getInstance();

    const auto jsonTimes = medianUiSeconds(
        repetitions,
        [&] {
            Widget* root =
                reader->loadJsonUiText(reinterpret_cast<const char*>(json.data()), json.size(), jsonName);
            gUiSink = gUiSink + root->getChildrenCount();
        },
        [&] {
            rapidjson::Document document;
            document.Parse(reinterpret_cast<const char*>(json.data()), json.size());
            Widget* root = buildDirectly(screen);
            gUiSink = gUiSink + root->getChildrenCount() + document.MemberCount();
        });
    const uLongf bodySize = headerWord(binary, 64);
    const uLong compressedSize = headerWord(binary, 68);
    const auto binaryTimes = medianUiSeconds(
        repetitions,
        [&] {
            Widget* root = reader->loadBinaryUiData(binary.data(), binary.size(), binaryName);
            gUiSink = gUiSink + root->getChildrenCount();
        },
        [&] {
            std::unique_ptr<unsigned char[]> body(new unsigned char[bodySize]);
            uLongf size = bodySize;
            uncompress(body.get(), &size, binary.data() + 88, compressedSize);
            Widget* root = buildDirectly(screen);
            gUiSink = gUiSink + root->getChildrenCount() + body[0];
        });
    std::printf("%s\n", title);
    printUiRatio("JSON", jsonTimes.first, "RapidJSON parse + direct build", jsonTimes.second, 1.3);
    printUiRatio("binary", binaryTimes.first, "uncompress + direct build", binaryTimes.second, 1.2);
    std::printf("binary load %s the JSON load (%.3f ms against %.3f ms)\n",
                binaryTimes.first < jsonTimes.first ? "beats" : "does NOT beat", binaryTimes.first * 1e3,
                jsonTimes.first * 1e3);
    return true;
}

// The screen with 65,025 action nodes that bind no widget against the
// screen alone, in both forms; false when the files are missing.
bool measureUnmatchedActions(const std::string& dir, int repetitions) {
    const std::string withActions = dir + "/studio/readers/ui/unmatched_actions";
    const std::string screen = dir + "/studio/ui/containers1000";
    larkstudio::GUIReader* reader = larkstudio::GUIReader::getInstance();
    std::printf("the same screen with 65,025 action nodes that bind no widget\n");
    for (const char* form : {".lsb", ".json"}) {
        const std::vector<unsigned char> actions = readUiFile(withActions + form);
        const std::vector<unsigned char> alone = readUiFile(screen + form);
        if (actions.empty() || alone.empty()) {
            std::fprintf(stderr, "lark_ui_file_bench: %s%s is missing\n", withActions.c_str(), form);
            return false;
        }
        const bool json = form[1] == 'j';
        const auto load = [&](const std::vector<unsigned char>& file, const std::string& name) {
            Widget* root =
                json ? reader->loadJsonUiText(reinterpret_cast<const char*>(file.data()), file.size(), name)
                     : reader->loadBinaryUiData(file.data(), file.size(), name);
            gUiSink = gUiSink + root->getChildrenCount();
            // The nodes go with the read that made them.
            larkstudio::ActionManagerEx::getInstance()->releaseActions();
        };
        const auto times = medianUiSeconds(
            repetitions, [&] { load(actions, withActions + form); }, [&] { load(alone, screen + form); });
        const double added = times.first - times.second;
        std::printf(
            "%-8s %8.3f ms against the screen alone %8.3f ms: the nodes add %.3f ms, %.3f us a node\n",
            json ? "JSON" : "binary", times.first * 1e3, times.second * 1e3, added * 1e3,
            added * 1e6 / 65025.0);
    }
    return true;
}

// The resident set now and its peak since the last reset, in bytes, from
// /proc/self/status; -1 where the system does not say.
int64_t statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::atoll(line.c_str() + prefix.size()) * 1024;
        }
    }
    return -1;
}

// Hands the heap's free pages back and starts the peak resident set over
// from the current one, so that a peak counts what one read added.
void resetPeakResidentSet() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

size_t widgetsUnder(lark::Node* node) {
    size_t count = dynamic_cast<Widget*>(node) != nullptr ? 1 : 0;
    for (lark::Node* child : node->getChildren()) count += widgetsUnder(child);
    return count;
}

// One read of a UI file and the first frame that shows what it built: their
// times, the widgets built, the text bitmaps each drew and how far the read
// raised the resident set above where it started.
struct TimedRead {
    double seconds = 0;
    double frameSeconds = 0;
    size_t widgets = 0;
    uint64_t readRenders = 0;
    uint64_t frameRenders = 0;
    int64_t peakBytes = 0;
};

TimedRead timedRead(const std::vector<unsigned char>& file, const std::string& name, lark::Scene* scene,
                    bool showFrame = true) {
    larkstudio::GUIReader* reader = larkstudio::GUIReader::getInstance();
    const bool json = name.compare(name.size() - 5, 5, ".json") == 0;
    TimedRead read;
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    resetPeakResidentSet();
    const int64_t before = statusBytes("VmRSS");
    const uint64_t renders = lark::DeviceTextRenderer::renderCount();
    const auto start = Clock::now();
    Widget* root = json
                       ? reader->loadJsonUiText(reinterpret_cast<const char*>(file.data()), file.size(), name)
                       : reader->loadBinaryUiData(file.data(), file.size(), name);
    read.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    read.readRenders = lark::DeviceTextRenderer::renderCount() - renders;
    read.peakBytes = statusBytes("VmHWM") - before;
    if (root != nullptr) {
        read.widgets = widgetsUnder(root);
    }
    if (root != nullptr && showFrame) {
        scene->addChild(root);
        read.frameSeconds = lark::bench::DirectorOnPbuffer::frameMilliseconds() / 1e3;
        read.frameRenders = lark::DeviceTextRenderer::renderCount() - renders - read.readRenders;
        scene->removeChild(root);
    }
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    return read;
}

// The median of each time and the highest peak of reads taken in turns.
TimedRead summary(std::vector<TimedRead> reads) {
    TimedRead result = reads.front();
    for (const TimedRead& read : reads) result.peakBytes = std::max(result.peakBytes, read.peakBytes);
    std::vector<double> seconds, frames;
    for (const TimedRead& read : reads) {
        seconds.push_back(read.seconds);
        frames.push_back(read.frameSeconds);
    }
    result.seconds = lark::bench::medianOf(seconds);
    result.frameSeconds = lark::bench::medianOf(frames);
    return result;
}

// 16,000 text fields (each shows its placeholder in the system font)
// against 16,000 panels, in both forms, read in turns; then the first frame
// that shows each tree. False when the files are missing.
bool measureTextFields(const std::string& dir, int repetitions, lark::Scene* scene) {
    std::printf("16,000 text fields against 16,000 panels (64 panels of 250 widgets of empty options)\n");
    for (const char* form : {".lsb", ".json"}) {
        const std::string fields = dir + "/studio/ui/text_fields16000" + form;
        const std::string panels = dir + "/studio/ui/panels16000" + form;
        const std::vector<unsigned char> fieldBytes = readUiFile(fields);
        const std::vector<unsigned char> panelBytes = readUiFile(panels);
        if (fieldBytes.empty() || panelBytes.empty()) {
            std::fprintf(stderr, "lark_ui_file_bench: %s or %s is missing\n", fields.c_str(), panels.c_str());
            return false;
        }
        std::vector<TimedRead> fieldReads, panelReads;
        for (int i = 0; i < repetitions; ++i) {
            fieldReads.push_back(timedRead(fieldBytes, fields, scene));
            panelReads.push_back(timedRead(panelBytes, panels, scene));
        }
        const TimedRead field = summary(fieldReads);
        const TimedRead panel = summary(panelReads);
        std::printf(
            "%-8s %zu bytes: read %8.1f ms (%zu widgets, %llu text bitmaps), peak %6.1f MB, against the "
            "panels' %6.1f ms, peak %5.1f MB: %.1fx the time (within 5 s: %s), %.1fx the peak\n",
            form[1] == 'l' ? "binary" : "JSON", fieldBytes.size(), field.seconds * 1e3, field.widgets,
            static_cast<unsigned long long>(field.readRenders), field.peakBytes / 1e6, panel.seconds * 1e3,
            panel.peakBytes / 1e6, field.seconds / panel.seconds, field.seconds <= 5.0 ? "met" : "MISSED",
            double(field.peakBytes) / double(std::max<int64_t>(1, panel.peakBytes)));
        if (field.widgets > 0) {
            std::printf(
                "         the first frame showing them: %8.1f ms (%llu text bitmaps) against the panels' "
                "%6.1f ms\n",
                field.frameSeconds * 1e3, static_cast<unsigned long long>(field.frameRenders),
                panel.frameSeconds * 1e3);
        }
    }
    // 65,025 of each in 255 panels, the binary form: one read each (the
    // text fields took 39.5 s once), not shown.
    const std::string fields = dir + "/studio/ui/text_fields65025.lsb";
    const std::string panels = dir + "/studio/ui/panels65025.lsb";
    const std::vector<unsigned char> fieldBytes = readUiFile(fields);
    const std::vector<unsigned char> panelBytes = readUiFile(panels);
    if (fieldBytes.empty() || panelBytes.empty()) {
        std::fprintf(stderr, "lark_ui_file_bench: %s or %s is missing\n", fields.c_str(), panels.c_str());
        return false;
    }
    const TimedRead field = timedRead(fieldBytes, fields, scene, false);
    const TimedRead panel = timedRead(panelBytes, panels, scene, false);
    std::printf(
        "65,025 text fields, binary %zu bytes: read %8.1f ms (%zu widgets), peak %6.1f MB, against 65,025 "
        "panels' %6.1f ms, peak %5.1f MB: %.1fx the time\n",
        fieldBytes.size(), field.seconds * 1e3, field.widgets, field.peakBytes / 1e6, panel.seconds * 1e3,
        panel.peakBytes / 1e6, field.seconds / panel.seconds);
    return true;
}

// The resident peak of one read above what was resident before it, and
// whether it gave a tree.
std::pair<int64_t, bool> residentPeakOfRead(const std::string& path) {
    const std::vector<unsigned char> file = readUiFile(path);
    larkstudio::GUIReader* reader = larkstudio::GUIReader::getInstance();
    const bool json = path.compare(path.size() - 5, 5, ".json") == 0;
    resetPeakResidentSet();
    const int64_t before = statusBytes("VmRSS");
    Widget* root = json
                       ? reader->loadJsonUiText(reinterpret_cast<const char*>(file.data()), file.size(), path)
                       : reader->loadBinaryUiData(file.data(), file.size(), path);
    const int64_t peak = statusBytes("VmHWM") - before;
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    larkstudio::ActionManagerEx::getInstance()->releaseActions();
    return {peak, root != nullptr};
}

// Reads that ask for far more than their bytes buy, each refused where it
// would pass its bound: their resident peaks against the peak of the
// 941-widget screen read in the same run. False when the files or the
// resident peak are missing.
bool measureRefusedPeaks(const std::string& dir) {
    const std::string reference = dir + "/studio/ui/containers1000.lsb";
    const struct {
        const char* name;
        int64_t targetMB;
    } files[] = {
        {"large-font.json", 400},
        {"shared-digits.lsb", 250},
        {"packed-clipping-padded.lsb", 400},
        {"shared-frames-padded.lsb", 400},
    };
    resetPeakResidentSet();
    if (statusBytes("VmHWM") < 0 || readUiFile(reference).empty()) {
        std::fprintf(stderr, "lark_ui_file_bench: no resident peak, or %s is missing\n", reference.c_str());
        return false;
    }
    // Once for what a first read starts, then measured.
    residentPeakOfRead(reference);
    const auto screen = residentPeakOfRead(reference);
    std::printf("resident peaks of refused reads, beside the 941-widget screen (%.1f MB, %s)\n",
                double(screen.first) / 1e6, screen.second ? "read" : "NOT READ");
    bool found = true;
    for (const auto& file : files) {
        const std::string path = dir + "/studio/readers/" + file.name;
        const size_t bytes = readUiFile(path).size();
        if (bytes == 0) {
            std::fprintf(stderr, "lark_ui_file_bench: %s is missing\n", path.c_str());
            found = false;
            continue;
        }
        residentPeakOfRead(path);
        const auto read = residentPeakOfRead(path);
        const double megabytes = double(read.first) / 1e6;
        std::printf("%-28s %7zu bytes %-8s peak %8.1f MB (%.2fx the screen; target <= %lld MB) %s\n",
                    file.name, bytes, read.second ? "READ" : "refused", megabytes,
                    screen.first > 0 ? double(read.first) / double(screen.first) : 0.0,
                    static_cast<long long>(file.targetMB),
                    !read.second && megabytes <= double(file.targetMB) ? "met" : "MISSED");
    }
    return found;
}

// Texts whose size is settled when the tree enters a scene, after the read
// (a letter in a text area of 16,384 points, 20 letters at 8 times their
// panel, one in 16,000 points; words filling those areas): each file read,
// shown and drawn twice, its resident peak against the target of 300 MB,
// and whether its texts drew (the words are refused at their first
// drawing). False when a file or the resident peak is missing.
bool measureFirstFramePeaks(const std::string& dir, lark::Scene* scene) {
    const char* const files[] = {"text-area.lsb", "percent-texts.lsb", "settled-area.lsb",
                                 "percent-words.lsb", "settled-words.lsb"};
    constexpr double kTargetMB = 300.0;
    larkstudio::GUIReader* reader = larkstudio::GUIReader::getInstance();
    std::printf(
        "resident peaks of texts laid out after the read, with their first frames (target <= %.0f MB)\n",
        kTargetMB);
    bool found = true;
    for (const char* name : files) {
        const std::string path = dir + "/studio/readers/" + name;
        if (readUiFile(path).empty()) {
            std::fprintf(stderr, "lark_ui_file_bench: %s is missing\n", path.c_str());
            found = false;
            continue;
        }
        for (int turn = 0; turn < 2; ++turn) {
            lark::PoolManager::getInstance()->getCurrentPool()->clear();
            resetPeakResidentSet();
            const int64_t before = statusBytes("VmRSS");
            const uint64_t renders = lark::DeviceTextRenderer::renderCount();
            Widget* root = reader->loadBinaryUiFile(path);
            if (root != nullptr) {
                scene->addChild(root);
                lark::bench::DirectorOnPbuffer::frameMilliseconds();
                lark::bench::DirectorOnPbuffer::frameMilliseconds();
                scene->removeChild(root);
            }
            lark::PoolManager::getInstance()->getCurrentPool()->clear();
            const double megabytes = double(statusBytes("VmHWM") - before) / 1e6;
            // The first turn starts what reads share; the second is measured.
            if (turn == 1) {
                std::printf(
                    "%-20s %5zu bytes %-8s %llu text bitmaps, peak %8.1f MB %s\n", name,
                    readUiFile(path).size(), root != nullptr ? "READ" : "refused",
                    static_cast<unsigned long long>(lark::DeviceTextRenderer::renderCount() - renders),
                    megabytes, megabytes <= kTargetMB ? "met" : "MISSED");
            }
        }
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string dir = LARK_STUDIO_BENCH_FILES;
    std::string reason;
    const auto director = lark::bench::DirectorOnPbuffer::start(960, 640, &reason);
    if (!director) {
        std::fprintf(stderr, "lark_ui_file_bench: no headless GL context (%s)\n", reason.c_str());
        return 1;
    }
    if (argc > 2 && std::string(argv[2]) == "text-fields") {
        return measureTextFields(dir, repetitions, director->scene()) ? 0 : 1;
    }
    if (argc > 2 && std::string(argv[2]) == "peaks") {
        const bool refused = measureRefusedPeaks(dir);
        return refused && measureFirstFramePeaks(dir, director->scene()) ? 0 : 1;
    }
    const bool containers =
        measureScreen("941 panels, scroll, list and page views", dir, "containers1000", repetitions);
    const bool leaves = measureScreen("1,002 widgets of the full leaf mix", dir, "mix1000", repetitions);
    const bool actions = measureUnmatchedActions(dir, repetitions);
    // Each read of these takes seconds where a text field is slow: a few
    // turns give the median.
    const bool fields = measureTextFields(dir, std::min(repetitions, 5), director->scene());
    const bool peaks = measureRefusedPeaks(dir);
    const bool firstFrames = measureFirstFramePeaks(dir, director->scene());
    return containers && leaves && actions && fields && peaks && firstFrames ? 0 : 1;
}
