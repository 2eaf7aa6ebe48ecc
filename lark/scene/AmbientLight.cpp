/*
 * Creates an autoreleased ambient light and gives it its colour, passing a failed creation on as
 * null.
 */
#include "lark/scene/AmbientLight.h"

namespace lark {

AmbientLight* AmbientLight::create(const Color3B& color) {
    AmbientLight* light = createAutoreleased<AmbientLight>();
    if (light != nullptr) {
        light->setColor(color);
    }
    return light;
}

AmbientLight::~AmbientLight() = default;

}  // namespace lark
