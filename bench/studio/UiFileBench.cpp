// The UI-file reader on a screen of 941 panels, scroll, list and page
// views (tests/fixtures/ui_descriptions.py), in both forms. Prints, as
// medians of runs taken in turns with their references, two figures:
//
//   JSON    GUIReader::loadJsonUiText against RapidJSON's parse of the same
//           text plus building the same tree by direct calls     (<= 1.3x)
//   binary  GUIReader::loadBinaryUiData against zlib's uncompress of the
//           body plus the same direct build                      (<= 1.2x)
//
// and whether the binary load beats the JSON one.
//
//   lark_ui_file_bench [repetitions]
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

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Director.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"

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
    std::vector<ElementSpec> children;
};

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
    for (const auto& child : element["children"].GetArray()) spec.children.push_back(specOf(child));
    return spec;
}

// The tree by direct calls: what a screen written in code does.
Widget* buildDirectly(const ElementSpec& spec) {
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

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string dir = LARK_STUDIO_BENCH_FILES;
    const std::vector<unsigned char> json = readUiFile(dir + "/studio/ui/containers1000.json");
    const std::vector<unsigned char> binary = readUiFile(dir + "/studio/ui/containers1000.lsb");
    if (json.empty() || binary.size() < 88) {
        std::fprintf(stderr, "lark_ui_file_bench: the workload is missing under %s\n", dir.c_str());
        return 1;
    }
    lark::Director::getInstance();
    rapidjson::Document parsed;
    parsed.Parse(reinterpret_cast<const char*>(json.data()), json.size());
    const ElementSpec screen = specOf(parsed["widgetTree"]);
    larkstudio::GUIReader* reader = larkstudio::GUIReader::getInstance();

    const auto jsonTimes = medianUiSeconds(
        repetitions,
        [&] {
            Widget* root = reader->loadJsonUiText(reinterpret_cast<const char*>(json.data()), json.size(),
                                                  "bench/containers1000.json");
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
            Widget* root = reader->loadBinaryUiData(binary.data(), binary.size(), "bench/containers1000.lsb");
            gUiSink = gUiSink + root->getChildrenCount();
        },
        [&] {
            std::unique_ptr<unsigned char[]> body(new unsigned char[bodySize]);
            uLongf size = bodySize;
            uncompress(body.get(), &size, binary.data() + 88, compressedSize);
            Widget* root = buildDirectly(screen);
            gUiSink = gUiSink + root->getChildrenCount() + body[0];
        });
    printUiRatio("JSON", jsonTimes.first, "RapidJSON parse + direct build", jsonTimes.second, 1.3);
    printUiRatio("binary", binaryTimes.first, "uncompress + direct build", binaryTimes.second, 1.2);
    std::printf("binary load %s the JSON load (%.3f ms against %.3f ms)\n",
                binaryTimes.first < jsonTimes.first ? "beats" : "does NOT beat", binaryTimes.first * 1e3,
                jsonTimes.first * 1e3);
    return 0;
}
