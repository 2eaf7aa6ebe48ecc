// The position stacking of the actions that move a node relative to where
// it started (moves, jumps, Bézier paths): each update first takes over
// whatever else moved the node since the previous one (another such action,
// a drag), so several of them can run on one node at once.
#pragma once

namespace lark {

template <typename V>
class StackedPosition {
public:
    // Starts from the node's position at the start of the action.
    void reset(const V& position) { _start = _previous = position; }

    // The start, moved along with everything else that moved the node.
    const V& start() const { return _start; }

    // Where the node goes: `offset` away from the start, after taking over
    // the node's moves from the last placed position to `current`.
    V place(const V& current, const V& offset) {
        _start = _start + (current - _previous);
        _previous = _start + offset;
        return _previous;
    }

private:
    V _start;
    V _previous;
};

}  // namespace lark
