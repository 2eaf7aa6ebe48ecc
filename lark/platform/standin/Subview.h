// A platform view placed over a stand-in surface: native text fields and
// text views, web views and movie views. It has its class (with the classes
// it derives from), a frame in the superview's points, a hidden flag, a
// superview and first-responder state, and takes the keyboard's input while
// it is first responder. A plain Subview models a view nobody drives.
// Views are shared: the surface holds its subviews and whoever created one
// may hold it too, as the platform retains on both sides. Main thread only.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/math/Rect.h"

namespace lark {
namespace standin {

class Surface;

class Subview {
public:
    // Most derived class first, e.g. {"UITextField", "UIControl", "UIView"}.
    explicit Subview(std::vector<std::string> classChain) : _classChain(std::move(classChain)) {}
    virtual ~Subview() = default;
    Subview(const Subview&) = delete;
    Subview& operator=(const Subview&) = delete;

    bool isKindOfClass(const std::string& name) const {
        return std::find(_classChain.begin(), _classChain.end(), name) != _classChain.end();
    }
    const std::vector<std::string>& getClassChain() const { return _classChain; }

    bool isFirstResponder() const { return _firstResponder; }
    virtual bool becomeFirstResponder() {
        _firstResponder = true;
        return true;
    }
    virtual bool resignFirstResponder() {
        _firstResponder = false;
        ++_resignCount;
        return true;
    }
    int getResignCount() const { return _resignCount; }

    // Keyboard input while first responder (the surface passes on what the
    // window's keyboard types).
    virtual void insertText(const std::string& /*text*/) {}
    virtual void deleteBackward() {}
    virtual void setMarkedText(const std::string& /*text*/) {}

    const Rect& getFrame() const { return _frame; }
    virtual void setFrame(const Rect& frame) { _frame = frame; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }

    Surface* getSuperview() const { return _superview; }
    // Leaves the superview; the superview's hold on the view ends with it.
    void removeFromSuperview();

protected:
    void setFirstResponderFlag(bool firstResponder) { _firstResponder = firstResponder; }

private:
    friend class Surface;

    std::vector<std::string> _classChain;
    bool _firstResponder = false;
    int _resignCount = 0;
    Rect _frame;
    bool _hidden = false;
    Surface* _superview = nullptr;
};

}  // namespace standin
}  // namespace lark
