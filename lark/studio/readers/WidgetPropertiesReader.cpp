/*
 * Builds a widget tree from a parsed UI file, JSON or binary, and returns its root or null. The
 * file-level methods load the sprite sheets, record the design size, build the root and then hand
 * the animation data to the action loader. The recursive builders create a widget by class name,
 * apply its options, build its children and attach them. Depth, remaining elements, claimed
 * elements and the budget are state of the reader object and bound that recursion. The 0300 class
 * gets its readers from the object factory, while the 0250 class picks setters from a table and
 * adds children without adjusting them.
 */
#include "lark/studio/readers/WidgetPropertiesReader.h"

#include <bitset>
#include <cstring>
#include <memory>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Log.h"
#include "lark/base/ObjectFactory.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonMemberIndex.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/JsonOptions.h"
#include "lark/studio/readers/ReaderKeyMemo.h"
#include "lark/studio/readers/ReaderProtocols.h"
#include "lark/studio/readers/ReaderText.h"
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
#include "lark/ui/TextField.h"

namespace larkstudio {

using lark::ui::Widget;

WidgetPropertiesReader::~WidgetPropertiesReader() = default;

// Maps the editor's names to widget classes. Other names pass unchanged, so a class the game
// registers under its own name still reaches the factory.
std::string WidgetPropertiesReader::widgetClassForName(const std::string& name) {
    if (name == "Panel") return "Layout";
    if (name == "TextArea" || name == "Label") return "Text";
    if (name == "TextButton") return "Button";
    if (name == "LabelAtlas") return "TextAtlas";
    if (name == "LabelBMFont") return "TextBMFont";
    return name;
}

// The name is mapped first, so "TextArea" becomes "Text" and gives "TextReader".
std::string WidgetPropertiesReader::readerNameForClass(const std::string& name) {
    return widgetClassForName(name) + "Reader";
}

// The casts also match derived classes, so a game's own subclass of Button gets "ButtonReader". A
// widget of no listed class falls back to "WidgetReader", and null gives an empty name.
std::string WidgetPropertiesReader::readerNameForWidget(const Widget* widget) {
    if (widget == nullptr) return std::string();
    // Most derived first: a page view is a list view, a list view a scroll
    // view, a scroll view a layout.
    if (dynamic_cast<const lark::ui::Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<const lark::ui::CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<const lark::ui::ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<const lark::ui::TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<const lark::ui::TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<const lark::ui::Text*>(widget)) return "TextReader";
    if (dynamic_cast<const lark::ui::LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<const lark::ui::Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<const lark::ui::TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<const lark::ui::PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<const lark::ui::ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<const lark::ui::ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<const lark::ui::Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

// Gives null when the factory's object is not a widget. Unlike createWidgetForClass, this charges
// no budget and keeps no names.
Widget* WidgetPropertiesReader::createWidgetByClassName(const std::string& name) {
    // The factory's creators of widgets and components give autoreleased
    // objects, those of readers their process-wide instance: nothing to
    // release whatever comes back.
    lark::Ref* object = lark::ObjectFactory::getInstance()->createObject(widgetClassForName(name));
    return dynamic_cast<Widget*>(object);
}

WidgetReaderProtocol* WidgetPropertiesReader::createReaderByName(const std::string& readerName) {
    lark::Ref* object = lark::ObjectFactory::getInstance()->createObject(readerName);
    return dynamic_cast<WidgetReaderProtocol*>(object);
}

// An axis without a key keeps its current value: with an anchor of (0.5, 0.5) and only
// anchorPointX = 0 in the options, the result is (0, 0.5). Without either key the setter is not
// called at all.
void WidgetPropertiesReader::applyAnchorPoint(Widget* widget, const rapidjson::Value& options) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const bool hasX = json->hasKey(options, "anchorPointX");
    const bool hasY = json->hasKey(options, "anchorPointY");
    if (widget == nullptr || (!hasX && !hasY)) {
        return;
    }
    const lark::Vec2& current = widget->getAnchorPoint();
    widget->setAnchorPoint(lark::Vec2(hasX ? json->getFloat(options, "anchorPointX") : current.x,
                                      hasY ? json->getFloat(options, "anchorPointY") : current.y));
}

// Each true has to be matched by one leaveElement. On false the depth has not changed, so the
// caller returns without leaving.
bool WidgetPropertiesReader::enterElement() {
    if (_depth >= kMaxWidgetTreeDepth) {
        reportCut(_reportedDepthCut, "too deep");
        return false;
    }
    ++_depth;
    return true;
}

// The budget made by createWidgetFromStudioData for its own call comes before that of the current
// load. The result is null when there is neither, and callers have to allow for that.
UiReadBudget* WidgetPropertiesReader::readBudget() const {
    return _ownBudget != nullptr ? _ownBudget : GUIReader::getInstance()->getReadBudget();
}

// A refused budget stops the read without a message from here; running out of elements is logged
// once. The test for zero comes before the decrement, so the count cannot pass below zero.
bool WidgetPropertiesReader::takeElement() {
    const UiReadBudget* budget = readBudget();
    if (budget != nullptr && budget->refused()) {
        return false;
    }
    if (_elementsLeft == 0) {
        reportCut(_reportedSizeCut, "larger than its file");
        return false;
    }
    --_elementsLeft;
    return true;
}

// Charges the text an element brings before its widget is made. It adds the length of the class
// name, of each string option and of the strings one object deeper: "Button" with a text "Play"
// and a nested path "a.png" costs 6 + 4 + 5 = 15. Other values count as 0, and deeper levels are
// not visited. Without a load's budget nothing is charged and the element may be built.
bool WidgetPropertiesReader::chargeJsonElement(const char* className, const rapidjson::Value& options) {
    UiReadBudget* budget = GUIReader::getInstance()->getReadBudget();
    if (budget == nullptr) {
        return true;
    }
    size_t length = className != nullptr ? std::strlen(className) : 0;
    const auto addText = [&length](const rapidjson::Value& value) {
        length += value.IsString() ? value.GetStringLength() : 0;
    };
    // Options that are not an object add nothing, and only the class name is charged.
    if (options.IsObject()) {
        for (const auto& option : options.GetObject()) {
            addText(option.value);
            if (option.value.IsObject()) {
                for (const auto& member : option.value.GetObject()) {
                    addText(member.value);
                }
            }
        }
    }
    return budget->takeText(length);
}

// Has to run before the first element of a document is built: it allows as many elements as the
// document has nodes and drops the claims of an earlier read.
void WidgetPropertiesReader::startBinaryRead(const BinaryDataDocument* document) {
    _elementsLeft = document->getNodeCount();
    _claimedElements.reset(document);
}

// Claims belong to one document, so a call with another document starts an empty set. False means
// that the element was claimed before.
bool WidgetPropertiesReader::claimElement(const BinaryDataDocument* document, const BinaryDataNode* element) {
    if (!_claimedElements.isFor(document)) {
        _claimedElements.reset(document);
    }
    return _claimedElements.add(element);
}

void WidgetPropertiesReader::reportReachedAgain() {
    if (!_reportedReachedAgain) {
        _reportedReachedAgain = true;
        lark::log(
            "WidgetPropertiesReader: a block of children is reached a second time; it is not built again");
    }
}

// The caller passes the flag of its own cause, so depth and size are each logged at their first
// cut and not for every element skipped after it.
void WidgetPropertiesReader::reportCut(bool& reported, const char* why) {
    if (!reported) {
        reported = true;
        lark::log("WidgetPropertiesReader: the widget tree is %s; the rest is skipped", why);
    }
}

// Keeps the names worked out for the last class, as a widget and its reader are asked for one
// after the other. _classNamed is needed for an empty class name: that equals the initial
// _className, and without the flag the reader name would stay unset instead of becoming "Reader".
void WidgetPropertiesReader::nameClass(const std::string& className) {
    if (_classNamed && className == _className) {
        return;
    }
    _className = className;
    _widgetClass = widgetClassForName(className);
    _readerName = _widgetClass + "Reader";
    _classNamed = true;
}

Widget* WidgetPropertiesReader::createWidgetForClass(const std::string& className) {
    nameClass(className);
    return chargeWidget(_widgets.cast(lark::ObjectFactory::getInstance()->createObject(_widgetClass)));
}

// Passes the widget through when the budget accepts its weight, and gives null when it refuses.
// The factory's widgets are autoreleased, so a refused one can simply be dropped. Without a budget
// nothing is weighed.
Widget* WidgetPropertiesReader::chargeWidget(Widget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    UiReadBudget* budget = readBudget();
    if (budget == nullptr) {
        return widget;
    }
    const WidgetHeapWeight::Weight& weight = _heapWeight.of(widget);
    return budget->takeWidget(weight.bytes, weight.what) ? widget : nullptr;
}

// Shares the names kept by nameClass with createWidgetForClass. Null means that no reader is
// registered under the class's name, and the builders then turn to createReaderForWidget.
WidgetReaderProtocol* WidgetPropertiesReader::createReaderForClass(const std::string& className) {
    nameClass(className);
    return _readers.cast(lark::ObjectFactory::getInstance()->createObject(_readerName));
}

// Goes by the actual type of the widget instead of the name in the file, so a game's class without
// a reader of its own gets that of its nearest known base.
WidgetReaderProtocol* WidgetPropertiesReader::createReaderForWidget(const Widget* widget) {
    return _readers.cast(lark::ObjectFactory::getInstance()->createObject(readerNameForWidget(widget)));
}

// Pages are tested before lists and lists before layouts, since each is also the next kind and
// would otherwise be attached by the more general call. A layout takes the child with its position
// untouched.
void WidgetPropertiesReader::attachChild(Widget* parent, Widget* child) {
    if (auto* pageView = _pageViews.cast(parent)) {
        pageView->addPage(child);
        return;
    }
    if (auto* listView = _listViews.cast(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    if (_layouts.cast(parent) != nullptr) {
        parent->addChild(child);
        return;
    }
    // Positions in the file are relative to the parent's anchor point.
    if (child->getPositionType() == Widget::PositionType::PERCENT) {
        // The percentage is copied before the setter runs. The anchor is itself a fraction of the
        // parent, so the two can be added directly.
        const lark::Vec2 percent = child->getPositionPercent();
        const lark::Vec2& anchor = parent->getAnchorPoint();
        child->setPositionPercent(lark::Vec2(percent.x + anchor.x, percent.y + anchor.y));
    }
    // For a parent of 200 x 100 with its anchor at (0.5, 0.5), the anchor in points is (100, 50),
    // and a child at (-20, 10) moves to (80, 60).
    const lark::Vec2& anchorInPoints = parent->getAnchorPointInPoints();
    const lark::Vec2& position = child->getPosition();
    child->setPosition(lark::Vec2(position.x + anchorInPoints.x, position.y + anchorInPoints.y));
    parent->addChild(child);
}

void WidgetPropertiesReader::buildJsonChildren(const rapidjson::Value& element, Widget* widget,
                                               Attach attach) {
    // At the depth limit the whole list of children is left out; the widget itself stays, without
    // them.
    if (!enterElement()) {
        return;
    }
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const int childCount = json->getArrayCount(element, "children");
    for (int i = 0; i < childCount; ++i) {
        // Children of an element that made no widget are built and dropped.
        Widget* child = buildWidgetFromJson(json->getObjectAt(element, "children", unsigned(i)));
        if (child != nullptr && widget != nullptr) {
            if (attach == Attach::AsPlainChildren) {
                widget->addChild(child);
            } else {
                attachChild(widget, child);
            }
        }
    }
    leaveElement();
}

// The sheets are loaded before the tree, so that their frames are in the cache when the widgets'
// options are applied. The resource directory is stored first, as the sheet paths are built from
// it.
Widget* WidgetPropertiesReader::readJsonFile(const rapidjson::Value& document,
                                             const std::string& resourceDirectory,
                                             const std::string& fileName) {
    _resourceDirectory = resourceDirectory;
    GUIReader* gui = GUIReader::getInstance();
    UiReadBudget* budget = gui->getReadBudget();
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const int textures = json->getArrayCount(document, "textures");
    for (int i = 0; i < textures; ++i) {
        const char* sheet = json->getStringAt(document, "textures", unsigned(i));
        // An entry that is not readable as a string is passed over, while a budget that refuses a
        // name ends the loading of sheets.
        if (sheet == nullptr) {
            continue;
        }
        if (budget != nullptr && !budget->takeText(std::strlen(sheet))) {
            break;
        }
        lark::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_resourceDirectory + sheet);
    }
    const float designWidth = json->getFloat(document, "designWidth");
    const float designHeight = json->getFloat(document, "designHeight");
    // One side of zero or less is enough to remember the window size instead: 960 x 0 counts as no
    // design size.
    if (designWidth <= 0.0f || designHeight <= 0.0f) {
        gui->rememberDesignSize(fileName, lark::Director::getInstance()->getWinSize());
    } else {
        gui->rememberDesignSize(fileName, lark::Size(designWidth, designHeight));
    }
    Widget* root = buildWidgetFromJson(json->getObject(document, "widgetTree"));
    if (root == nullptr) {
        return nullptr;
    }
    // Only a layout that its options left without a size is resized here; a root of another kind
    // keeps its zero size.
    if (root->getContentSize().equals(lark::Size::ZERO) && _layouts.cast(root) != nullptr) {
        root->setContentSize(lark::Size(designWidth, designHeight));
    }
    // Comes after the tree is built, because the loader is given the finished root. Without a
    // loader the animation is left out.
    if (UiFileActionLoader* actions = gui->getActionLoader()) {
        actions->loadJsonActions(fileName, json->getObject(document, "animation"), root, 1600);
    }
    return root;
}

// --- version 250 and later

Widget* WidgetPropertiesReader0300::createWidgetFromJson(const rapidjson::Value& document,
                                                         const std::string& resourceDirectory,
                                                         const std::string& fileName) {
    return readJsonFile(document, resourceDirectory, fileName);
}

// An element without a class name, or one whose text the budget refuses, gives null together with
// everything below it, as its children are not visited.
Widget* WidgetPropertiesReader0300::buildWidgetFromJson(const rapidjson::Value& element) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const char* classNameText = json->getString(element, "classname");
    if (classNameText == nullptr) {
        return nullptr;
    }
    const rapidjson::Value& options = json->getObject(element, "options");
    if (!chargeJsonElement(classNameText, options)) {
        return nullptr;
    }
    const std::string className = classNameText;
    Widget* widget = createWidgetForClass(className);
    WidgetReaderProtocol* reader = createReaderForClass(className);
    {
        // The readers ask the options for each of their keys, several
        // readers of a kind's chain the same ones: the keys they share are
        // looked up once, the rest (a leaf kind's own) in an index.
        const JsonOptions keyedOptions(options);
        // Both helpers end with this block, before the children are built, so those of a parent
        // are not alive while its children set up their own.
        const JsonMemberIndex indexedOptions(options);
        if (reader != nullptr) {
            if (widget != nullptr) {
                applyReaderJsonProperties(reader, widget, options);
            }
        } else if (widget != nullptr) {
            // The class has no reader of its own, so the reader of its nearest known base applies
            // the options. The custom text is then passed on for this class name; a class with its
            // own reader does not get that call.
            reader = createReaderForWidget(widget);
            if (reader != nullptr) {
                applyReaderJsonProperties(reader, widget, options);
                applyCustomText(className, widget, json->getString(options, "customProperty"));
            }
        }
    }
    buildJsonChildren(element, widget, Attach::ByParentKind);
    return widget;
}

// With null text the document stays a JSON null, and the callback is still called with it.
void WidgetPropertiesReader0300::applyCustomText(const std::string& className, Widget* widget,
                                                 const char* text) {
    rapidjson::Document custom;
    if (text != nullptr) {
        parseJsonDocument(custom, text, std::strlen(text), "customProperty");
    }
    applyCustomJsonProperties(className, widget, custom);
}

void WidgetPropertiesReader0300::applyReaderJsonProperties(WidgetReaderProtocol* reader, Widget* widget,
                                                           const rapidjson::Value& options) {
    if (reader != nullptr && widget != nullptr) {
        reader->applyJsonProperties(widget, options);
    }
}

void WidgetPropertiesReader0300::applyCustomJsonProperties(const std::string& className, Widget* widget,
                                                           const rapidjson::Value& customOptions) {
    GUIReader::getInstance()->callCustomWidgetCallback(className, widget, customOptions);
}

// Handles the root's members in the order they stand in the file. The design size and the sheets
// therefore have to precede widgetTree to count for it: a width that comes later is not yet known
// when the size is remembered.
Widget* WidgetPropertiesReader0300::createWidgetFromStudioData(const BinaryDataDocument* document,
                                                               const BinaryDataNode* root,
                                                               const std::string& fileName) {
    GUIReader* gui = GUIReader::getInstance();
    _resourceDirectory = gui->getResourceDirectory();
    startBinaryRead(document);
    const ReaderKeyMemo keys(document->getStringTable(), document->getStringTableSize());
    // The load's budget. Called outside a UI-file load, the read's sheets,
    // widgets and actions still keep to one of their own; only a load
    // charges the per-widget readers. Shared, as a load's is, so that what
    // the widgets build at their first layout and drawing is paid from it
    // (FirstDrawAllowance.h).
    const std::shared_ptr<UiReadBudget> ownBudget =
        gui->getReadBudget() == nullptr ? std::make_shared<UiReadBudget>(document) : nullptr;
    // Points into ownBudget and is cleared once the tree is built, so that the member does not
    // outlive this call's budget.
    _ownBudget = ownBudget.get();
    // The reference always has a target: if the load has no budget, one was made just above.
    UiReadBudget& budget = *readBudget();
    // What the widgets draw is charged to the same budget.
    const lark::AllocationAllowance::Scope drawing(budget);
    float designWidth = 0.0f;
    float designHeight = 0.0f;
    Widget* widget = nullptr;
    const BinaryDataNode* children = root->getChildren(document);
    const int count = children != nullptr ? root->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const BinaryDataNode& child = children[i];
        const char* key = child.getName(document);
        if (std::strcmp(key, "textures") == 0) {
            const BinaryDataNode* sheets = child.getChildren(document);
            const int sheetCount = sheets != nullptr ? child.getChildCount() : 0;
            for (int j = 0; j < sheetCount; ++j) {
                // The name is charged and fetched in one step, and an empty result loads no sheet.
                const char* sheet = budget.text(sheets[j].getValue(document));
                if (sheet[0] != '\0') {
                    lark::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
                }
            }
        } else if (std::strcmp(key, "designWidth") == 0) {
            designWidth = reader_text::toFloat(child.getValue(document));
        } else if (std::strcmp(key, "designHeight") == 0) {
            designHeight = reader_text::toFloat(child.getValue(document));
        } else if (std::strcmp(key, "widgetTree") == 0) {
            if (designWidth <= 0.0f || designHeight <= 0.0f) {
                gui->rememberDesignSize(fileName, lark::Director::getInstance()->getWinSize());
            } else {
                gui->rememberDesignSize(fileName, lark::Size(designWidth, designHeight));
            }
            // A widgetTree of another type builds nothing, and the function then returns null.
            if (child.getType(document) == kBinaryDataObject) {
                widget = buildWidgetFromStudioNode(document, &child);
            }
            if (widget != nullptr && widget->getContentSize().equals(lark::Size::ZERO) &&
                _layouts.cast(widget) != nullptr) {
                widget->setContentSize(lark::Size(designWidth, designHeight));
            }
        }
    }
    _ownBudget = nullptr;
    // A budget refused midway may leave a partial tree, which is given up as a whole.
    if (widget == nullptr || budget.refused()) {
        return nullptr;
    }
    // A second pass, since the animation may stand before the widget tree in the file and its
    // loader needs the finished widget. The first animation found is the one loaded.
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(children[i].getName(document), "animation") == 0) {
            if (UiFileActionLoader* actions = gui->getActionLoader()) {
                actions->loadBinaryActions(fileName, widget, document, &children[i], budget);
            }
            break;
        }
    }
    // Only a budget made here is ended here; that of a surrounding load is left to the load.
    if (ownBudget != nullptr) {
        ownBudget->endRead();
    }
    // The action loader charges the same budget, so it is asked once more after the actions.
    return budget.refused() ? nullptr : widget;
}

Widget* WidgetPropertiesReader0300::buildWidgetFromStudioNode(const BinaryDataDocument* document,
                                                              const BinaryDataNode* element) {
    // The list that named the element claimed it; the tree's root (or an
    // element a caller starts from) is claimed here, so that no list below
    // builds it again.
    claimElement(document, element);
    // Every element built is charged, not only those with children: a last
    // bound however the records are laid out.
    if (!takeElement()) {
        return nullptr;
    }
    std::string className;
    Widget* widget = nullptr;
    const BinaryDataNode* childrenNode = nullptr;
    const BinaryDataNode* optionsNode = nullptr;
    const BinaryDataNode* members = element->getChildren(document);
    const int memberCount = members != nullptr ? element->getChildCount() : 0;
    // The members may come in any order, so options and children are only remembered here and used
    // after the loop, when the widget exists. If a key is repeated, the last one counts.
    for (int i = 0; i < memberCount; ++i) {
        const char* key = members[i].getName(document);
        if (std::strcmp(key, "classname") == 0) {
            const char* value = GUIReader::chargeText(members[i].getValue(document));
            if (value[0] != '\0') {
                className = value;
                widget = createWidgetForClass(className);
            }
        } else if (std::strcmp(key, "children") == 0) {
            childrenNode = &members[i];
        } else if (std::strcmp(key, "options") == 0) {
            optionsNode = &members[i];
        }
    }
    // Without a class name the lookup is for plain "Reader" and there is no widget, so no options
    // are applied. The children are still built and charged below, then dropped.
    WidgetReaderProtocol* reader = createReaderForClass(className);
    if (reader != nullptr) {
        if (widget != nullptr && optionsNode != nullptr) {
            applyReaderBinaryProperties(reader, widget, document, optionsNode);
        }
    } else if (widget != nullptr) {
        reader = createReaderForWidget(widget);
        if (reader != nullptr && optionsNode != nullptr) {
            applyReaderBinaryProperties(reader, widget, document, optionsNode);
            const char* custom = nullptr;
            const BinaryDataNode* options = optionsNode->getChildren(document);
            const int optionCount = options != nullptr ? optionsNode->getChildCount() : 0;
            // Stops at the first customProperty. If there is none, `custom` stays null and the
            // callback gets a JSON null.
            for (int i = 0; i < optionCount && custom == nullptr; ++i) {
                if (std::strcmp(options[i].getName(document), "customProperty") == 0) {
                    custom = GUIReader::chargeText(options[i].getValue(document));
                }
            }
            applyCustomText(className, widget, custom);
        }
    }
    // enterElement stands last so that the depth is raised only when there is an array of children
    // to go through. Moved forward, it could raise the depth on a path that never lowers it again.
    if (childrenNode == nullptr || childrenNode->getType(document) != kBinaryDataArray || !enterElement()) {
        return widget;
    }
    const BinaryDataNode* children = childrenNode->getChildren(document);
    const int childCount = children != nullptr ? childrenNode->getChildCount() : 0;
    // The whole list is claimed before any of it is built, so that an
    // element listed again below (a block shared or overlapping) stays with
    // the first list that named it and is built once, there.
    std::bitset<256> claimed;
    // With three objects of which the second was claimed earlier, bits 0 and 2 are set, and the
    // next loop builds just those two. Entries that are not objects get no bit and no message.
    for (int i = 0; i < childCount; ++i) {
        if (children[i].getType(document) != kBinaryDataObject) {
            continue;
        }
        if (claimElement(document, &children[i])) {
            claimed.set(size_t(i));
        } else {
            reportReachedAgain();
        }
    }
    for (int i = 0; i < childCount; ++i) {
        if (!claimed.test(size_t(i))) {
            continue;
        }
        Widget* child = buildWidgetFromStudioNode(document, &children[i]);
        if (child != nullptr && widget != nullptr) {
            attachChild(widget, child);
        }
    }
    // Matches the enterElement in the condition above the two loops.
    leaveElement();
    return widget;
}

void WidgetPropertiesReader0300::applyReaderBinaryProperties(WidgetReaderProtocol* reader, Widget* widget,
                                                             const BinaryDataDocument* document,
                                                             const BinaryDataNode* options) {
    if (reader != nullptr && widget != nullptr) {
        reader->applyBinaryProperties(widget, document, options);
    }
}

// Does nothing: buildWidgetFromStudioNode passes customProperty as JSON text through
// applyCustomText instead.
void WidgetPropertiesReader0300::applyCustomBinaryProperties(const std::string&, Widget*,
                                                             const BinaryDataDocument*,
                                                             const BinaryDataNode*) {}

// --- the older format

namespace {

using OlderSetter = void (WidgetPropertiesReader0250::*)(Widget*, const rapidjson::Value&);

// One row of the older format: the name in the file, the factory class made for it and the setter
// that applies its options.
struct OlderWidgetKind {
    const char* className;
    const char* widgetClass;
    OlderSetter setter;
};

// Several names may share a class and a setter, as Label and TextArea do. A name that is not
// listed makes no widget, so a new kind needs a row here. DragPanel stands only in this table;
// widgetClassForName does not map it.
const OlderWidgetKind kOlderWidgetKinds[] = {
    {"Button", "Button", &WidgetPropertiesReader0250::applyButtonOptions},
    {"CheckBox", "CheckBox", &WidgetPropertiesReader0250::applyCheckBoxOptions},
    {"Label", "Text", &WidgetPropertiesReader0250::applyLabelOptions},
    {"LabelAtlas", "TextAtlas", &WidgetPropertiesReader0250::applyLabelAtlasOptions},
    {"LoadingBar", "LoadingBar", &WidgetPropertiesReader0250::applyLoadingBarOptions},
    {"ScrollView", "ScrollView", &WidgetPropertiesReader0250::applyScrollViewOptions},
    {"TextArea", "Text", &WidgetPropertiesReader0250::applyLabelOptions},
    {"TextButton", "Button", &WidgetPropertiesReader0250::applyButtonOptions},
    {"TextField", "TextField", &WidgetPropertiesReader0250::applyTextFieldOptions},
    {"ImageView", "ImageView", &WidgetPropertiesReader0250::applyImageViewOptions},
    {"Panel", "Layout", &WidgetPropertiesReader0250::applyPanelOptions},
    {"Slider", "Slider", &WidgetPropertiesReader0250::applySliderOptions},
    {"LabelBMFont", "TextBMFont", &WidgetPropertiesReader0250::applyLabelBMFontOptions},
    {"DragPanel", "ScrollView", &WidgetPropertiesReader0250::applyScrollViewOptions},
};

}  // namespace

Widget* WidgetPropertiesReader0250::createWidgetFromJson(const rapidjson::Value& document,
                                                         const std::string& resourceDirectory,
                                                         const std::string& fileName) {
    return readJsonFile(document, resourceDirectory, fileName);
}

// Unlike the 0300 builder, this one goes on when the class name is missing or unknown: the element
// yields null, and its children are built and dropped. Only a refused text charge skips them.
Widget* WidgetPropertiesReader0250::buildWidgetFromJson(const rapidjson::Value& element) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const char* classNameText = json->getString(element, "classname");
    const rapidjson::Value& options = json->getObject(element, "options");
    if (!chargeJsonElement(classNameText, options)) {
        return nullptr;
    }
    Widget* widget = nullptr;
    if (classNameText != nullptr) {
        for (const OlderWidgetKind& kind : kOlderWidgetKinds) {
            if (std::strcmp(classNameText, kind.className) == 0) {
                // A game's factory entry may stand under the name: each
                // setter takes only what fits the widget it gets.
                widget = chargeWidget(dynamic_cast<Widget*>(
                    lark::ObjectFactory::getInstance()->createObject(kind.widgetClass)));
                // Null here means that the factory gave no widget or that the budget refused it.
                // The setter is skipped, and the search ends all the same.
                if (widget != nullptr) {
                    (this->*kind.setter)(widget, options);
                }
                break;
            }
        }
    }
    // The older format adds children as they are.
    buildJsonChildren(element, widget, Attach::AsPlainChildren);
    return widget;
}

}  // namespace larkstudio
