// A plain subview of a stand-in view: its class (with the classes it
// derives from) and whether it is first responder. Native text fields and
// text views placed over the GL view are modelled this way.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace lark {
namespace standin {

class Subview {
public:
    // Most derived class first, e.g. {"UITextField", "UIControl", "UIView"}.
    explicit Subview(std::vector<std::string> classChain) : _classChain(std::move(classChain)) {}

    bool isKindOfClass(const std::string& name) const {
        return std::find(_classChain.begin(), _classChain.end(), name) != _classChain.end();
    }
    const std::vector<std::string>& getClassChain() const { return _classChain; }

    bool isFirstResponder() const { return _firstResponder; }
    void becomeFirstResponder() { _firstResponder = true; }
    bool resignFirstResponder() {
        _firstResponder = false;
        ++_resignCount;
        return true;
    }
    int getResignCount() const { return _resignCount; }

private:
    std::vector<std::string> _classChain;
    bool _firstResponder = false;
    int _resignCount = 0;
};

}  // namespace standin
}  // namespace lark
