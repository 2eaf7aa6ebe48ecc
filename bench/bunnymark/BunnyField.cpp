// BunnyField: building the children and moving them.
#include "BunnyField.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "QuadBunny.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Sprite.h"

namespace lark {
namespace bench {

namespace {

// 180 divided by pi, because the workload keeps angles in radians and setRotation() takes degrees:
// 1.5708 becomes about 90.
constexpr float kDegreesPerRadian = 57.29577951308232f;

}  // namespace

// The field comes back autoreleased, so the caller must retain it or add it to a parent. When init
// fails part way, the delete also gives back the texture reference if it was already taken.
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

bool BunnyField::drawsQuadBunnies() {
    const char* chosen = std::getenv("LARK_BUNNYMARK_NODE");
    return chosen != nullptr && std::strcmp(chosen, "quad") == 0;
}

Node* BunnyField::makeBunny(float size) {
    if (drawsQuadBunnies()) {
        return QuadBunny::create(_texture, size);
    }
    Sprite* sprite = Sprite::createWithTexture(_texture);
    if (sprite != nullptr) {
        // The workload blends straight (non-premultiplied) alpha.
        sprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }
    return sprite;
}

// The workload is only borrowed and must outlive the field. The texture is retained before any
// bunny is made, so the destructor's release balances it on the failure path too.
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

// The delta is ignored: each call advances the workload by one step however long the frame took,
// so positions depend on the number of frames alone.
void BunnyField::update(float /*delta*/) {
    _workload->update();
    place();
}

// Child i takes the state of bunny i, so the children must stay as many as the workload's bunnies
// and in the order they were added. With a height of 640, a workload y of 100 becomes 540.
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
