// The text of a label: what menu items and the director's statistics
// display read and replace without knowing the label's kind.
#pragma once

#include <string>

namespace lark {

class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace lark
