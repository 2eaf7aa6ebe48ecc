// What an edit box tells its delegate while its text is edited: began,
// each committed change, then ended (with the end action), did-end and
// return, in this order, every time editing ends.
#pragma once

#include <cstdint>
#include <string>

namespace lark {
namespace ui {

class EditBox;

class EditBoxDelegate {
public:
    enum class EndAction : int32_t {
        UNSPECIFIED = 0,
        TO_NEXT = 1,
        TO_PREVIOUS = 2,
        RETURN_KEY = 3,
    };

    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEndByAction(EditBox* /*editBox*/, EndAction /*action*/) {}
};

}  // namespace ui
}  // namespace lark
