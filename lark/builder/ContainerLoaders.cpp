// Scroll views and the placeholders of nested documents.
#include "lark/base/Log.h"
#include "lark/builder/ConcreteLoaders.h"
#include "lark/builder/LKBFile.h"
#include "lark/extensions/ScrollView.h"

namespace larkbuilder {

LKB_DEFINE_LOADER_CREATE(ScrollViewLoader)
LKB_DEFINE_LOADER_CREATE(LKBFileLoader)

lark::Node* ScrollViewLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    // The other methods of this loader downcast their node to ScrollView without a check, so the
    // node made here must stay a ScrollView or a subclass of it.
    return lark::extension::ScrollView::create();
}

void ScrollViewLoader::applySize(lark::Node* node, lark::Node* parent, const std::string& name,
                                 const lark::Size& value, LKBReader* reader) {
    // contentSize ends at setViewSize and is not passed on, so NodeLoader does not see that name
    // for a scroll view. Other sizes take the base path.
    if (isNamed(name, "contentSize")) {
        static_cast<lark::extension::ScrollView*>(node)->setViewSize(value);
    } else {
        NodeLoader::applySize(node, parent, name, value, reader);
    }
}

void ScrollViewLoader::applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                                 LKBReader* reader) {
    auto* view = static_cast<lark::extension::ScrollView*>(node);
    if (isNamed(name, "clipsToBounds")) {
        view->setClippingToBounds(value);
    } else if (isNamed(name, "bounces")) {
        view->setBounceable(value);
    } else {
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

void ScrollViewLoader::applyNestedFile(lark::Node* node, lark::Node* parent, const std::string& name,
                                       lark::Node* value, LKBReader* reader) {
    if (isNamed(name, "container")) {
        auto* view = static_cast<lark::extension::ScrollView*>(node);
        // The container is handed over before updateInset runs, so that the inset is worked out
        // with the new container in place.
        view->setContainer(value);
        view->updateInset();
    } else {
        NodeLoader::applyNestedFile(node, parent, name, value, reader);
    }
}

void ScrollViewLoader::applyFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                                  LKBReader* reader) {
    if (isNamed(name, "scale")) {
        // The scale is set through the Node interface, so this branch needs no cast to ScrollView.
        node->setScale(value);
    } else {
        NodeLoader::applyFloat(node, parent, name, value, reader);
    }
}

void ScrollViewLoader::applyLabeledInteger(lark::Node* node, lark::Node* parent, const std::string& name,
                                           int32_t value, LKBReader* reader) {
    using Direction = lark::extension::ScrollView::Direction;
    // The name is tested first, so the range check below applies to direction alone and other
    // labeled integers reach NodeLoader with their values untouched.
    if (!isNamed(name, "direction")) {
        NodeLoader::applyLabeledInteger(node, parent, name, value, reader);
    } else if (value < static_cast<int32_t>(Direction::NONE) ||
               value > static_cast<int32_t>(Direction::BOTH)) {
        // An out-of-range number is logged and dropped before the cast to the enum, and the view
        // keeps the direction it had. With the bounds the message gives, 2 is applied and 3 ends
        // here.
        lark::log("ScrollViewLoader: direction %d is none of -1, 0, 1, 2", value);
    } else {
        static_cast<lark::extension::ScrollView*>(node)->setDirection(static_cast<Direction>(value));
    }
}

lark::Node* LKBFileLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return LKBFile::create();
}

void LKBFileLoader::applyNestedFile(lark::Node* node, lark::Node* parent, const std::string& name,
                                    lark::Node* value, LKBReader* reader) {
    // Extra properties forwarded to a nested root reach other classes here.
    auto* placeholder = dynamic_cast<LKBFile*>(node);
    // For a node of another class the cast above yields null, and the property goes to NodeLoader
    // even when it is named lkbFile.
    if (isNamed(name, "lkbFile") && placeholder != nullptr) {
        placeholder->setNestedRoot(value);
    } else {
        NodeLoader::applyNestedFile(node, parent, name, value, reader);
    }
}

}  // namespace larkbuilder
