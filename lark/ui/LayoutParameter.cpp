/*
 * Copies layout parameters in two virtual steps: clone() has createCloneInstance() make a fresh
 * parameter of the object's own kind, then copyProperties() fills it from the original. Each
 * kind's copyProperties() runs the base copy first for the margin and adds its own fields only
 * when the model casts to the same kind, so copying between the two kinds is allowed and moves
 * just the margin.
 */
#include "lark/ui/LayoutParameter.h"

namespace lark {
namespace ui {

// --- LayoutParameter

LayoutParameter* LayoutParameter::create() {
    return createAutoreleased<LayoutParameter>();
}

// A parameter made this way is of no kind: both of() helpers answer null for it, so the linear
// managers skip its widget.
LayoutParameter::LayoutParameter() : _layoutParameterType(Type::NONE) {}

LayoutParameter::LayoutParameter(Type type) : _layoutParameterType(type) {}

LayoutParameter::~LayoutParameter() = default;

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    if (copy != nullptr) {
        copy->copyProperties(this);
    }
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() {
    return create();
}

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model != nullptr) {
        _margin = model->_margin;
    }
}

// --- LinearLayoutParameter

LinearLayoutParameter* LinearLayoutParameter::create() {
    return createAutoreleased<LinearLayoutParameter>();
}

LinearLayoutParameter::LinearLayoutParameter()
    : LayoutParameter(Type::LINEAR), _linearGravity(LinearGravity::NONE) {}

LinearLayoutParameter::~LinearLayoutParameter() = default;

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
    return create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        _linearGravity = linear->_linearGravity;
    }
}

// --- RelativeLayoutParameter

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    return createAutoreleased<RelativeLayoutParameter>();
}

RelativeLayoutParameter::RelativeLayoutParameter()
    : LayoutParameter(Type::RELATIVE), _relativeAlign(RelativeAlign::NONE), _put(false) {}

RelativeLayoutParameter::~RelativeLayoutParameter() = default;

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
    return create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        // The copy answers to the same relative name as its model until one of them is renamed.
        _relativeWidgetName = relative->_relativeWidgetName;
        _relativeLayoutName = relative->_relativeLayoutName;
    }
}

}  // namespace ui
}  // namespace lark
