// lark::ui::ScrollView: the scroll and jump operations. Each works out a
// destination for the inner container's position; the scroll forms glide
// there over a time, the jump forms move there at once. The corner and
// both-way forms need the direction BOTH.
#include "lark/ui/ScrollView.h"

namespace lark {
namespace ui {

namespace {

// Where each operation sends the content: W, H the view's size, w, h the
// content's, (x, y) its position; m = H - h puts the content's top at the
// view's top. Percents run from 0 to 100.
struct ScrollGeometry {
    // Only the widths are kept as they are; both heights enter through m alone, since no
    // destination needs either one by itself.
    float viewWidth;
    float innerWidth;
    float x;
    float y;
    // With a view 200 high and content 500 high this is -300. Content as high as the view gives 0,
    // so top and bottom are then the same position.
    float m;

    // Puts the content's right edge on the view's right edge: a view 300 wide over content 800
    // wide gives -500.
    float rightX() const { return viewWidth - innerWidth; }
    // Counts from the top down: 0 gives m, 100 gives 0, the bottom. With m = -300, 25 gives -300 +
    // 75 = -225. The percent is not limited here, so 120 gives 60, past the bottom.
    float percentY(float percent) const { return m + percent * (-m) / 100.0f; }
    // Counts from the left: 0 gives 0 and 100 gives the same x as rightX(). With widths 300 and
    // 800, 40 gives -200.
    float percentX(float percent) const { return -(percent * (innerWidth - viewWidth) / 100.0f); }
};

// Copies the numbers out of the view, so a result describes the moment of the call. Each operation
// takes a new one, because size and position may change between calls.
ScrollGeometry scrollGeometryOf(const ScrollView& view) {
    const Size& size = view.getContentSize();
    const Size& inner = view.getInnerContainerSize();
    const Vec2& position = view.getInnerContainerPosition();
    return {size.width, inner.width, position.x, position.y, size.height - inner.height};
}

}  // namespace

void ScrollView::scrollToBottom(float time, bool attenuated) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    // At y = 0 the content's bottom edge lies on the view's bottom edge. Passing the current x
    // back keeps the horizontal place.
    autoScrollTo(Vec2(g.x, 0.0f), time, attenuated);
}

void ScrollView::scrollToTop(float time, bool attenuated) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    autoScrollTo(Vec2(g.x, g.m), time, attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    // The left edge is x = 0 whatever the widths are; the current y is passed back so the height
    // does not change.
    autoScrollTo(Vec2(0.0f, g.y), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    autoScrollTo(Vec2(g.rightX(), g.y), time, attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    // With any other direction the call does nothing and reports nothing; the same test guards the
    // other corner and both-way forms.
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        autoScrollTo(Vec2(0.0f, g.m), time, attenuated);
    }
}

void ScrollView::scrollToTopRight(float time, bool attenuated) {
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        autoScrollTo(Vec2(g.rightX(), g.m), time, attenuated);
    }
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    if (_direction == Direction::BOTH) {
        // The bottom left corner is the origin for any pair of sizes, so no geometry is read.
        autoScrollTo(Vec2::ZERO, time, attenuated);
    }
}

void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        autoScrollTo(Vec2(g.rightX(), 0.0f), time, attenuated);
    }
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    autoScrollTo(Vec2(g.x, g.percentY(percent)), time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    autoScrollTo(Vec2(g.percentX(percent), g.y), time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated) {
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        // percent.x runs from left to right and percent.y from top to bottom, so (0, 0) is the top
        // left corner and (100, 100) the bottom right.
        autoScrollTo(Vec2(g.percentX(percent.x), g.percentY(percent.y)), time, attenuated);
    }
}

// From here on each jump computes the same destination as its scroll twin and differs only in
// handing it to jumpContentTo. A change to one destination must be made in both.
void ScrollView::jumpToBottom() {
    const ScrollGeometry g = scrollGeometryOf(*this);
    jumpContentTo(Vec2(g.x, 0.0f));
}

void ScrollView::jumpToTop() {
    const ScrollGeometry g = scrollGeometryOf(*this);
    jumpContentTo(Vec2(g.x, g.m));
}

void ScrollView::jumpToLeft() {
    const ScrollGeometry g = scrollGeometryOf(*this);
    jumpContentTo(Vec2(0.0f, g.y));
}

void ScrollView::jumpToRight() {
    const ScrollGeometry g = scrollGeometryOf(*this);
    jumpContentTo(Vec2(g.rightX(), g.y));
}

void ScrollView::jumpToTopLeft() {
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        jumpContentTo(Vec2(0.0f, g.m));
    }
}

void ScrollView::jumpToTopRight() {
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        jumpContentTo(Vec2(g.rightX(), g.m));
    }
}

void ScrollView::jumpToBottomLeft() {
    if (_direction == Direction::BOTH) {
        jumpContentTo(Vec2::ZERO);
    }
}

void ScrollView::jumpToBottomRight() {
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        jumpContentTo(Vec2(g.rightX(), 0.0f));
    }
}

void ScrollView::jumpToPercentVertical(float percent) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    // The x read from the view goes back unchanged, so only the height moves.
    jumpContentTo(Vec2(g.x, g.percentY(percent)));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    const ScrollGeometry g = scrollGeometryOf(*this);
    jumpContentTo(Vec2(g.percentX(percent), g.y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    if (_direction == Direction::BOTH) {
        const ScrollGeometry g = scrollGeometryOf(*this);
        // Both axes come from one reading of the view, so they belong to the same sizes.
        jumpContentTo(Vec2(g.percentX(percent.x), g.percentY(percent.y)));
    }
}

}  // namespace ui
}  // namespace lark
