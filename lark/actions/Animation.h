// The data of a frame-by-frame animation: frames in playing order, each
// lasting a number of delay units, the seconds of one delay unit, a loop
// count and whether the sprite gets its first frame back at the end.
//
// The animation does not play itself: Animate plays it on a sprite, the
// animation cache keeps animations by name. The total of the frames' delay
// units is kept by the operations that add frames; setFrames leaves it as
// it was. Clones share their frame objects. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/actions/AnimationFrame.h"
#include "lark/base/Clonable.h"
#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Rect.h"

namespace lark {

class SpriteFrame;
class Texture2D;

class Animation : public Ref, public Clonable {
public:
    // Loops 1, delay per unit 0, no frames.
    static Animation* create();
    // Each sprite frame lasts one unit of `delay` seconds.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             uint32_t loops = 1);
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, uint32_t loops = 1);

    Animation() = default;
    ~Animation() override = default;

    // Shares the frame objects; the restore flag is copied.
    Animation* clone() const override;

    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, uint32_t loops);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, uint32_t loops);

    // Appends a frame of one delay unit; a null frame is refused with a log
    // line.
    void addSpriteFrame(SpriteFrame* frame);
    // The whole image of the file through the director's texture cache; a
    // file that gives no texture adds nothing (logged).
    void addSpriteFrameWithFile(const std::string& filename);
    // Rect in points; a null texture adds nothing (logged).
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    // Total delay units x delay per unit, in seconds.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }

    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    uint32_t getLoops() const { return _loops; }
    void setLoops(uint32_t loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

private:
    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    uint32_t _loops = 0;
};

}  // namespace lark
