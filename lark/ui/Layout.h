// The container widget of the UI toolkit.
//
// A layout adds four things to the widget base:
//  - a background: nothing, a solid colour or a two-colour gradient (one
//    colour layer at a time, a protected child at z -2), and independently
//    an image drawn plain at its own size or nine-sliced over the whole
//    layout (a Scale9Sprite, a protected child at z -1);
//  - clipping of everything it draws to its own rectangle, through a
//    stencil layer or the GL view's scissor box; a scissor box is the
//    layout's world bounding box cut to the box of the nearest clipping
//    layout above it;
//  - a layout type whose manager places the child widgets before the next
//    draw whenever children, types or sizes changed (vertical, horizontal
//    and relative managers: LayoutManager.h, RelativeLayoutManager.h);
//  - keyboard focus moving through the children in the order the type
//    implies, into nested layouts and out of them.
//
// Scroll, list and page views derive from it; the box layouts are layouts
// whose type is fixed. The object factory creates it under "Layout"
// (registerWidgetTypes). The order of the virtual operations below is
// fixed: subclasses and the script bindings rely on it.
//
// Implementation: Layout.cpp (life, children, types, layout pass,
// cloning), LayoutBackground.cpp, LayoutClipping.cpp (drawing, stencil and
// scissor), LayoutFocus.cpp. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/ui/LayoutProtocol.h"
#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {

class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class LayoutManager;
class Scale9Sprite;

class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int32_t {
        // Children keep their positions.
        ABSOLUTE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        RELATIVE = 3,
    };
    enum class ClippingType : int32_t {
        STENCIL = 0,
        SCISSOR = 1,
    };
    enum class BackGroundColorType : int32_t {
        NONE = 0,
        SOLID = 1,
        GRADIENT = 2,
    };

    // Autoreleased; null when init fails.
    static Layout* create();
    // The object factory's creator of "Layout".
    static Ref* createInstance();

    Layout();
    ~Layout() override;

    // --- Widget and node overrides
    // "Layout".
    std::string getDescription() const override;
    // A widget child gets a layout parameter of the kind the type reads;
    // every change of children asks for a new layout pass.
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The stencil enters and leaves with the layout.
    void onEnter() override;
    void onExit() override;
    // Places the children when dirty, then draws, clipped when clipping is
    // on.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    bool init() override;
    // Moves the focus through the children (see LayoutFocus.cpp).
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Refits the backgrounds and the stencil; asks for a new layout pass.
    void handleSizeChanged() override;

    // --- operations added to the widget's, in slot order
    virtual void setClippingEnabled(bool enabled);
    bool isClippingEnabled() const override { return _clippingEnabled; }
    // Unknown types are refused with a log line.
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    // Places the children now.
    virtual void forceDoLayout();
    // Places the children before the next draw.
    virtual void requestDoLayout() { _doLayoutDirty = true; }
    // Places the children when a pass was asked for; otherwise nothing.
    void doLayout() override;
    // The manager of the layout type (autoreleased); null for the absolute
    // type.
    LayoutManager* makeLayoutManager() override;
    Size getLayoutAreaSize() const override { return _contentSize; }
    // Every child, widget or not, in child order.
    const Vector<Node*>& getLayoutChildren() const override { return getChildren(); }

    // --- background colour. Values set while no layer shows them are kept
    // for the layer a later type creates.
    // Unknown types are refused with a log line.
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _cColor; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // --- background image. An empty name is ignored; a name of another
    // resource type is stored and nothing is loaded.
    void setBackGroundImage(const std::string& fileName, TextureSource texType = TextureSource::FILE);
    // Kept always; drawn while nine-slicing.
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    // Sliced over the whole layout, or plain at the image's own size.
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    void removeBackGroundImage();
    // The image's size as loaded.
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    // Resource type and name of the background image; no sprite sheet.
    ResourceInfo getRenderFile() const;

    // --- clipping. The stencil exists exactly while clipping is on with
    // the stencil type. Unknown types are refused with a log line.
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }

    // --- focus
    // Moving past the last (first) child wraps to the first (last).
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // Focus arriving at the layout goes on to one of its children.
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }

protected:
    Widget* createCloneInstance() override;
    // Background, types, clipping and the focus flags of the model; not the
    // image's colour and opacity.
    void copyWidgetProperties(Widget* model) override;

    // The child gets a parameter of the kind the layout type reads, unless
    // it has one of that kind already.
    void ensureChildLayoutParameter(Widget* child);
    // The background image sprite, added at the centre, drawn plain.
    void createBackGroundImage();
    // Index of the child that focus entering the layout goes to, by distance
    // from the base widget; replaced by chooseChildSearchRule.
    std::function<int(FocusDirection, Widget*)> _childSearchRule;

    // --- focus navigation (LayoutFocus.cpp)
    int findNearestChildIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildIndex(FocusDirection direction, Widget* baseWidget);
    void chooseChildSearchRule(FocusDirection direction, Widget* baseWidget);
    Widget* passFocusToChildWidget(FocusDirection direction, Widget* current);
    Widget* focusPrevious(FocusDirection direction, Widget* current);
    Widget* focusNext(FocusDirection direction, Widget* current);
    bool isAtContainerEdge(Widget* widget, FocusDirection direction) const;
    bool hasLoopingAncestor(Widget* widget, FocusDirection direction) const;
    Vec2 getFocusCenter(Widget* widget) const;
    Size getAccumulatedLayoutSize() const;
    float nearestDescendantDistance(Widget* baseWidget) const;
    float farthestDescendantDistance(Widget* baseWidget) const;
    int firstFocusEnabledIndex() const;
    Widget* widgetAtOrAfterIndex(int index) const;
    Widget* firstLeafWidget() const;
    bool hasFocusEnabledChild() const;

    // Whether a layout pass was asked for; the scroll views, which lay
    // nothing out themselves, only clear it.
    bool isDoLayoutDirty() const { return _doLayoutDirty; }
    void clearDoLayoutDirty() { _doLayoutDirty = false; }

    // Set by the scroll views while they take a child's touch over; the
    // layout only starts and clones it.
    bool _isInterceptTouch;

private:
    // --- drawing (LayoutClipping.cpp)
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void queueCommand(CustomCommand& command, Renderer* renderer);
    void updateStencilShape();
    void beginScissor();
    void endScissor();
    // The scissor box in design points: the world bounding box, cut to the
    // nearest clipping layout's box above; never negative. Cached until the
    // layout moves, resizes or enters.
    const Rect& computeClippingRect();

    // --- background (LayoutBackground.cpp)
    void removeColorLayers();
    // The image at the centre in its drawn size, the colour layers over the
    // whole layout.
    void fitBackGround();
    bool loadBackGroundImage(const std::string& fileName, TextureSource texType);

    // --- focus (LayoutFocus.cpp)
    Widget* focusStep(FocusDirection direction, Widget* current, bool forward);
    Widget* focusFallback(Widget* current) const;
    float descendantDistance(Widget* baseWidget, bool nearest) const;
    int childIndexByDistance(FocusDirection direction, Widget* baseWidget, bool nearest);

    bool _backGroundScale9Enabled;
    Scale9Sprite* _backGroundImage;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType;
    TextureSource _bgImageTexType;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor;
    uint8_t _backGroundImageOpacity;
    LayerColor* _colorRender;
    LayerGradient* _gradientRender;
    Color3B _cColor;
    Color3B _gStartColor;
    Color3B _gEndColor;
    Vec2 _alongVector;
    uint8_t _cOpacity;
    bool _clippingEnabled;
    Type _layoutType;
    ClippingType _clippingType;
    DrawNode* _clippingStencil;
    bool _scissorOldState;
    Rect _clippingOldRect;
    Rect _clippingRect;
    // The world bounding box alone, before the cut to the ancestor's box.
    Rect _ownClippingBox;
    Layout* _clippingParent;
    bool _clippingRectDirty;
    std::unique_ptr<StencilStateManager> _stencilStateManager;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    bool _doLayoutDirty;
    bool _loopFocus;
    bool _passFocusToChild;
    bool _isFocusPassing;
    // True while the layout hands focus on (to a child or back up to its
    // parent): a hand-over that comes back to it while true goes round in a
    // circle and ends there.
    bool _handingFocusOver;
};

}  // namespace ui
}  // namespace lark
