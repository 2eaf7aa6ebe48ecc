// The component that makes a rich-text renderer open its link.
#include <new>

#include "lark/base/EventListenerTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/ui/RichText.h"

namespace lark {
namespace ui {

const char* const RichTextLinkListener::COMPONENT_NAME = "lark_ui_UIRichText_ListenerComponent";

RichTextLinkListener* RichTextLinkListener::create(Node* parent, const std::string& url,
                                                   const RichText::OpenUrlHandler& handleOpenUrl) {
    auto* component = new (std::nothrow) RichTextLinkListener(parent, url, handleOpenUrl);
    if (component == nullptr) {
        return nullptr;
    }
    component->autorelease();
    return component;
}

RichTextLinkListener::RichTextLinkListener(Node* parent, const std::string& url,
                                           const RichText::OpenUrlHandler& handleOpenUrl)
    : _parent(parent), _url(url), _handleOpenUrl(handleOpenUrl) {
    setName(COMPONENT_NAME);
    _touchListener = EventListenerTouchAllAtOnce::create();
    _touchListener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* /*event*/) {
        for (Touch* touch : touches) {
            const Vec2 local = _parent->convertToNodeSpace(touch->getLocation());
            const Size& size = _parent->getContentSize();
            const bool inside =
                local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
            if (inside && _handleOpenUrl) {
                _handleOpenUrl(_url);
            }
        }
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener,
                                                                                          parent);
    _touchListener->retain();
}

RichTextLinkListener::~RichTextLinkListener() {
    Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener);
    _touchListener->release();
}

}  // namespace ui
}  // namespace lark
