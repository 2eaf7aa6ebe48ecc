// The component that makes a rich-text renderer open its link.
#include <new>

#include "lark/base/EventListenerTouch.h"
#include "lark/base/ScopedRetain.h"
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
        // A native handler may take the rich text away, and this listener
        // with it (a script handler's removals wait for the frame's drain).
        const ScopedRetain keepSelf(this);
        const ScopedRetain keepRenderer(_parent);
        for (Touch* touch : touches) {
            const Vec2 local = _parent->convertToNodeSpace(touch->getLocation());
            const Size& size = _parent->getContentSize();
            const bool inside =
                local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
            if (inside && _handleOpenUrl) {
                _handleOpenUrl(_url);
                // A link the handler took off the screen opens no more.
                if (!_parent->isRunning()) {
                    break;
                }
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
