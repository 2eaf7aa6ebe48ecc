// BunnyField: building the children and moving them.
#include "BunnyField.h"

#include <new>

#include "QuadBunny.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace bench {

namespace {

constexpr float kDegreesPerRadian = 57.29577951308232f;

}  // namespace

BunnyField* BunnyField::create(Workload* workload, Texture2D* texture) {
    auto* field = new (std::nothrow) BunnyField();
    if (field != nullptr && field->initWithWorkload(workload, texture)) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

BunnyField::~BunnyField() {
    if (_texture != nullptr) {
        _texture->release();
    }
}

Node* BunnyField::makeBunny(float size) {
    return QuadBunny::create(_texture, size);
}

bool BunnyField::initWithWorkload(Workload* workload, Texture2D* texture) {
    if (!Node::init() || workload == nullptr) {
        return false;
    }
    _workload = workload;
    _texture = texture;
    if (_texture != nullptr) {
        _texture->retain();
    }
    const auto size = static_cast<float>(workload->size());
    for (int i = 0; i < workload->count(); ++i) {
        Node* bunny = makeBunny(size);
        if (bunny == nullptr) {
            return false;
        }
        addChild(bunny);
    }
    place();
    return true;
}

void BunnyField::update(float /*delta*/) {
    _workload->update();
    place();
}

void BunnyField::place() {
    const BunnyState* bunnies = _workload->bunnies();
    const Vector<Node*>& children = getChildren();
    const auto height = static_cast<float>(Workload::kHeight);
    for (size_t i = 0; i < children.size(); ++i) {
        const BunnyState& b = bunnies[i];
        Node* node = children.at(i);
        // The workload's y runs down the screen, the scene's up; a positive
        // rotation turns clockwise on screen in both.
        node->setPosition(Vec2(b.x, height - b.y));
        node->setRotation(b.angle * kDegreesPerRadian);
    }
}

}  // namespace bench
}  // namespace lark
