// One entry of a bone's display list: the render node, the display record
// it was built from and the optional collision outlines.
#pragma once

#include "lark/base/Ref.h"

namespace lark {
class Node;
}

namespace larkstudio {

class ColliderDetector;
class DisplayData;

class DecorativeDisplay : public lark::Ref {
public:
    static DecorativeDisplay* create();

    DecorativeDisplay() = default;
    ~DecorativeDisplay() override;
    DecorativeDisplay(const DecorativeDisplay&) = delete;
    DecorativeDisplay& operator=(const DecorativeDisplay&) = delete;

    virtual bool init() { return true; }
    virtual void setDisplay(lark::Node* display);
    virtual lark::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

private:
    lark::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

}  // namespace larkstudio
