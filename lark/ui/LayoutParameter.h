// What a layout reads of each child widget when it places it.
//
// Every parameter carries the margin kept around the widget. The linear kind
// (read by vertical and horizontal layouts and the list view) adds a
// gravity; the relative kind adds an align code, the widget's own relative
// name and the name of the sibling it is placed against, and the placed
// flag a relative layout sets while it works through a pass. A widget keeps
// at most one parameter of each kind and marks one of them current.
//
// Setters store their value unchecked and trigger no layout: the layout asks
// for the values when it next places its children. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"
#include "lark/ui/Margin.h"

namespace lark {
namespace ui {

class LayoutParameter : public Ref {
public:
    enum class Type : int32_t {
        NONE = 0,
        LINEAR = 1,
        RELATIVE = 2,
    };

    // Autoreleased; null when allocation fails.
    static LayoutParameter* create();

    LayoutParameter();
    ~LayoutParameter() override;

    // The order of the virtual operations is fixed: the two kinds and the
    // script bindings rely on it.
    // A new parameter of this object's own kind (autoreleased).
    virtual LayoutParameter* createCloneInstance();
    // Takes the model's values: the margin always, the rest only from a
    // model of the same kind.
    virtual void copyProperties(LayoutParameter* model);

    bool init() { return true; }

    // createCloneInstance() holding copyProperties(this); autoreleased.
    LayoutParameter* clone();

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

protected:
    Margin _margin;

private:
    friend class LinearLayoutParameter;
    friend class RelativeLayoutParameter;
    // Only the two kinds name their type, so a parameter of type LINEAR or
    // RELATIVE is of that class: the layouts ask the type instead of
    // searching the class hierarchy for every child they place.
    explicit LayoutParameter(Type type);

    Type _layoutParameterType;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    // A vertical layout reads the horizontal gravities (left, right,
    // horizontal centre), a horizontal layout the vertical ones.
    enum class LinearGravity : int32_t {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    static LinearLayoutParameter* create();
    // The parameter when it is of the linear kind, else null.
    static LinearLayoutParameter* of(LayoutParameter* parameter) {
        return parameter != nullptr && parameter->getLayoutType() == Type::LINEAR
                   ? static_cast<LinearLayoutParameter*>(parameter)
                   : nullptr;
    }

    LinearLayoutParameter();
    ~LinearLayoutParameter() override;

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

protected:
    LinearGravity _linearGravity;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    // Where a relative layout places the widget: codes 1 to 9 inside the
    // parent, 10 to 21 against the sibling whose relative name is the
    // relative-to widget name. NONE places as IN_PARENT_TOP_LEFT; codes
    // above 21 are not placed.
    enum class RelativeAlign : int32_t {
        NONE = 0,
        IN_PARENT_TOP_LEFT = 1,
        IN_PARENT_TOP_CENTER = 2,
        IN_PARENT_TOP_RIGHT = 3,
        IN_PARENT_LEFT_CENTER = 4,
        IN_PARENT_CENTER = 5,
        IN_PARENT_RIGHT_CENTER = 6,
        IN_PARENT_BOTTOM_LEFT = 7,
        IN_PARENT_BOTTOM_CENTER = 8,
        IN_PARENT_BOTTOM_RIGHT = 9,
        ABOVE_LEFT = 10,
        ABOVE_CENTER = 11,
        ABOVE_RIGHT = 12,
        LEFT_OF_TOP = 13,
        LEFT_OF_CENTER = 14,
        LEFT_OF_BOTTOM = 15,
        RIGHT_OF_TOP = 16,
        RIGHT_OF_CENTER = 17,
        RIGHT_OF_BOTTOM = 18,
        BELOW_LEFT = 19,
        BELOW_CENTER = 20,
        BELOW_RIGHT = 21,
    };

    static RelativeLayoutParameter* create();
    // The parameter when it is of the relative kind, else null.
    static RelativeLayoutParameter* of(LayoutParameter* parameter) {
        return parameter != nullptr && parameter->getLayoutType() == Type::RELATIVE
                   ? static_cast<RelativeLayoutParameter*>(parameter)
                   : nullptr;
    }

    RelativeLayoutParameter();
    ~RelativeLayoutParameter() override;

    LayoutParameter* createCloneInstance() override;
    // Align and both names; the placed flag belongs to the layout pass and
    // is not copied.
    void copyProperties(LayoutParameter* model) override;

    void setAlign(RelativeAlign align) { _relativeAlign = align; }
    RelativeAlign getAlign() const { return _relativeAlign; }
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }
    // Set by the relative layout once it has placed the widget in a pass.
    void setPlaced(bool placed) { _put = placed; }
    bool isPlaced() const { return _put; }

protected:
    RelativeAlign _relativeAlign;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _put;
};

}  // namespace ui
}  // namespace lark
