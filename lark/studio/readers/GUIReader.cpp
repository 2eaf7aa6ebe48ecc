#include "lark/studio/readers/GUIReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/ObjectFactory.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/ActionStoreLoader.h"
#include "lark/studio/readers/ReaderCreators.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/studio/readers/WidgetPropertiesReader.h"
#include "lark/text/Label.h"
#include "lark/ui/Widget.h"
#include "lark/ui/WidgetLabels.h"
#include "lark/ui/WidgetTypes.h"

namespace larkstudio {

namespace {

GUIReader* guiReaderInstance = nullptr;

int64_t saturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

int64_t saturatingMultiply(int64_t value, int64_t factor) {
    if (value > std::numeric_limits<int64_t>::max() / factor) return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min() / factor) return std::numeric_limits<int64_t>::min();
    return value * factor;
}

// The text after the first "." of `text`, or `text` itself without one.
std::string afterFirstDot(const std::string& text) {
    const size_t dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

}  // namespace

GUIReader* GUIReader::getInstance() {
    if (guiReaderInstance == nullptr) {
        guiReaderInstance = new (std::nothrow) GUIReader();
    }
    return guiReaderInstance;
}

GUIReader::GUIReader() {
    lark::ObjectFactory* factory = lark::ObjectFactory::getInstance();
    for (const ReaderCreator& reader : uiFileReaderCreators()) {
        factory->registerType(lark::ObjectFactory::TInfo(reader.name, reader.create));
    }
    // The widget classes a UI file names.
    lark::ui::registerWidgetTypes();
    // A file's older-format actions go to the editor action store.
    _actionLoader = ActionStoreLoader::shared();
}

GUIReader::~GUIReader() = default;

int64_t GUIReader::parseVersionNumber(const std::string& text) {
    if (text.size() < 7) {
        return 0;
    }
    const size_t dot = text.find('.');
    const std::string p0 = dot == std::string::npos ? text : text.substr(0, dot);
    const std::string r1 = afterFirstDot(text);
    const std::string r2 = afterFirstDot(r1);
    const std::string r3 = afterFirstDot(r2);
    int64_t version = saturatingMultiply(reader_text::toInt64(p0.c_str()), 1000);
    version = saturatingAdd(version, saturatingMultiply(reader_text::toInt64(r1.c_str()), 100));
    version = saturatingAdd(version, saturatingMultiply(reader_text::toInt64(r2.c_str()), 10));
    return saturatingAdd(version, reader_text::toInt64(r3.c_str()));
}

const char* GUIReader::chargeText(const char* value) {
    UiReadBudget* budget = getInstance()->_readBudget;
    return budget != nullptr ? budget->text(value) : value;
}

namespace {

// A label lays its text out when its size is first asked for, which may be
// at its first visit, after the read. It is charged to the read then too
// (the label keeps the read's budget until it is drawn), but a read whose
// texts pass its bound is better refused whole: the texts the read gave
// are laid out while it lasts, so what they draw as the file sized them (a
// system-font text's texture, by its text area and font size) is charged
// before the read returns.
void layOutTexts(lark::ui::Widget* root) {
    lark::ui::walkLabelsShown(root, [](lark::Label* label) {
        label->getContentSize();
        return lark::AllocationAllowance::currentRefused();
    });
}

}  // namespace

template <typename Read>
lark::ui::Widget* GUIReader::readWithin(UiReadBudget& budget, Read&& read) {
    UiReadBudget* const outer = _readBudget;
    _readBudget = &budget;
    lark::ui::Widget* root = nullptr;
    {
        // What the widgets draw to sizes the file chose is charged too,
        // and what they build at their first layout and drawing: the
        // widgets and labels made now keep the budget until then.
        const lark::AllocationAllowance::Scope drawing(budget);
        root = read();
        if (!budget.refused()) {
            layOutTexts(root);
        }
    }
    budget.endRead();
    _readBudget = outer;
    _readCost = budget.cost();
    // What the refused read built is autoreleased and goes with the pool.
    return budget.refused() ? nullptr : root;
}

void GUIReader::setResourceDirectoryFrom(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    _resourceDirectory = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

void GUIReader::rememberDesignSize(const std::string& fileName, const lark::Size& size) {
    _designSizes[fileName + "width"] = lark::Value(size.width);
    _designSizes[fileName + "height"] = lark::Value(size.height);
}

lark::Size GUIReader::getDesignSize(const std::string& fileName) const {
    const auto width = _designSizes.find(fileName + "width");
    const auto height = _designSizes.find(fileName + "height");
    if (width == _designSizes.end() || height == _designSizes.end()) {
        return lark::Size::ZERO;
    }
    return lark::Size(width->second.asFloat(), height->second.asFloat());
}

void GUIReader::registerCustomWidgetCallback(const std::string& className, lark::Ref* target,
                                             CustomWidgetCallback callback) {
    if (target == nullptr || callback == nullptr) {
        _customTargets.erase(className);
        _customCallbacks.erase(className);
        return;
    }
    _customTargets[className] = target;
    _customCallbacks[className] = callback;
}

void GUIReader::callCustomWidgetCallback(const std::string& className, lark::ui::Widget* widget,
                                         const rapidjson::Value& customOptions) const {
    const auto target = _customTargets.find(className);
    const auto callback = _customCallbacks.find(className);
    if (target == _customTargets.end() || callback == _customCallbacks.end() || target->second == nullptr ||
        callback->second == nullptr) {
        return;
    }
    (target->second->*(callback->second))(className, widget, customOptions);
}

lark::ui::Widget* GUIReader::loadJsonUiFile(const std::string& fileName) {
    setResourceDirectoryFrom(fileName);
    const std::string text = lark::FileUtils::getInstance()->getStringFromFile(fileName);
    if (text.empty()) {
        lark::UnloadableFiles::failedToLoad("GUIReader", fileName);
        return nullptr;
    }
    return loadJsonUiText(text.data(), text.size(), fileName);
}

lark::ui::Widget* GUIReader::loadJsonUiText(const char* text, size_t length, const std::string& fileName) {
    setResourceDirectoryFrom(fileName);
    // Parsed in place: the document's texts stay in this copy instead of
    // each being copied out, and the copy outlives the document.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy == nullptr) {
        lark::log("GUIReader: no memory to read %s", lark::printableName(fileName).c_str());
        return nullptr;
    }
    if (text != nullptr && length > 0) {
        std::memcpy(copy.get(), text, length);
    } else {
        length = 0;
    }
    copy[length] = '\0';
    // The parse reads up to the first NUL: only those bytes buy the read.
    const size_t readBytes = std::strlen(copy.get());
    rapidjson::Document document;
    if (!parseJsonDocumentInPlace(document, copy.get(), fileName.c_str())) {
        return nullptr;
    }
    const char* version = JsonValueHelper::getInstance()->getString(document, "version", "");
    std::unique_ptr<WidgetPropertiesReader> reader;
    if (parseVersionNumber(version) > 249) {
        reader.reset(new (std::nothrow) WidgetPropertiesReader0300());
    } else {
        reader.reset(new (std::nothrow) WidgetPropertiesReader0250());
    }
    if (reader == nullptr) {
        return nullptr;
    }
    const auto budget = std::make_shared<UiReadBudget>(static_cast<int64_t>(readBytes));
    lark::ui::Widget* root = readWithin(
        *budget, [&] { return reader->createWidgetFromJson(document, _resourceDirectory, fileName); });
    if (root == nullptr && !budget->refused()) {
        lark::log("GUIReader: %s holds no widget tree", lark::printableName(fileName).c_str());
    }
    return root;
}

lark::ui::Widget* GUIReader::loadBinaryUiFile(const std::string& fileName) {
    setResourceDirectoryFrom(fileName);
    lark::FileUtils* files = lark::FileUtils::getInstance();
    const lark::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull()) {
        lark::UnloadableFiles::failedToLoad("GUIReader", fileName);
        return nullptr;
    }
    return loadBinaryUiData(data.getBytes(), size_t(data.getSize()), fileName);
}

lark::ui::Widget* GUIReader::loadBinaryUiData(const unsigned char* bytes, size_t size,
                                              const std::string& fileName) {
    setResourceDirectoryFrom(fileName);
    BinaryDataDocument document;
    if (bytes == nullptr || size == 0 || !document.load(bytes, size)) {
        lark::log("GUIReader: %s is no studio data", lark::printableName(fileName).c_str());
        return nullptr;
    }
    const BinaryDataNode* root = document.getRootNode();
    const int rootType = root != nullptr ? root->getType(&document) : kBinaryDataNull;
    if (rootType != kBinaryDataObject && rootType != kBinaryDataArray) {
        lark::log("GUIReader: the root of %s is no object", lark::printableName(fileName).c_str());
        return nullptr;
    }
    const auto budget = std::make_shared<UiReadBudget>(&document);
    std::string version;
    const BinaryDataNode* children = root->getChildren(&document);
    const int count = children != nullptr ? root->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(children[i].getName(&document), "version") == 0) {
            version = budget->text(children[i].getValue(&document));
            break;
        }
    }
    if (budget->refused()) {
        _readCost = budget->cost();
        return nullptr;
    }
    if (parseVersionNumber(version) <= 249) {
        lark::log("GUIReader: %s has no version of 250 or later", lark::printableName(fileName).c_str());
        return nullptr;
    }
    std::unique_ptr<WidgetPropertiesReader0300> reader(new (std::nothrow) WidgetPropertiesReader0300());
    if (reader == nullptr) {
        return nullptr;
    }
    lark::ui::Widget* widget =
        readWithin(*budget, [&] { return reader->createWidgetFromStudioData(&document, root, fileName); });
    if (widget == nullptr && !budget->refused()) {
        lark::log("GUIReader: %s holds no widget tree", lark::printableName(fileName).c_str());
    }
    return widget;
}

}  // namespace larkstudio
