/*
 * Builds three box layouts on one pair of helpers; the classes differ only in the type constant
 * their init passes on. A sized create runs initWithSize, which calls the virtual init; that runs
 * the plain layout's init and sets the type, and the size comes last.
 */
#include "lark/ui/BoxLayouts.h"

namespace lark {
namespace ui {

namespace {

// A layout's own init, then the box's fixed type.
bool initBoxOfType(Layout* box, Layout::Type type) {
    // The qualified call skips virtual dispatch. A plain init() would land in the box's own
    // override, which calls this helper again, without end.
    if (!box->Layout::init()) {
        return false;
    }
    box->setLayoutType(type);
    return true;
}

// The box's init (its most derived one), then the size.
bool initBoxOfSize(Layout* box, const Size& size) {
    // For an HBox this comes back through initBoxOfType, so the type is already HORIZONTAL when
    // the size is set.
    if (!box->init()) {
        return false;
    }
    box->setContentSize(size);
    return true;
}

}  // namespace

HBox* HBox::create() {
    return createAutoreleased<HBox>();
}

HBox* HBox::create(const Size& size) {
    return createAutoreleased<HBox>(&HBox::initWithSize, size);
}

bool HBox::init() {
    return initBoxOfType(this, Type::HORIZONTAL);
}

bool HBox::initWithSize(const Size& size) {
    return initBoxOfSize(this, size);
}

VBox* VBox::create() {
    return createAutoreleased<VBox>();
}

VBox* VBox::create(const Size& size) {
    return createAutoreleased<VBox>(&VBox::initWithSize, size);
}

bool VBox::init() {
    return initBoxOfType(this, Type::VERTICAL);
}

bool VBox::initWithSize(const Size& size) {
    return initBoxOfSize(this, size);
}

RelativeBox* RelativeBox::create() {
    return createAutoreleased<RelativeBox>();
}

RelativeBox* RelativeBox::create(const Size& size) {
    return createAutoreleased<RelativeBox>(&RelativeBox::initWithSize, size);
}

bool RelativeBox::init() {
    return initBoxOfType(this, Type::RELATIVE);
}

bool RelativeBox::initWithSize(const Size& size) {
    return initBoxOfSize(this, size);
}

}  // namespace ui
}  // namespace lark
