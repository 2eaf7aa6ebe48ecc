// What render commands, programs and textures need of whoever drives the
// frames: the renderer that counts draw calls and hands out group queues,
// the content scale factor, and the animation time that the shader time
// uniforms show.
//
// The renderer layer owns this interface so that it never reaches up to
// the code that drives frames; the director installs its implementation
// when it starts and removes it when it goes. With nothing installed the
// accessors below answer what a fresh engine would: no renderer (draws go
// uncounted, group commands get no queue), a scale factor of 1 and a time
// of 0. Main thread only.
#pragma once

namespace lark {

class Renderer;

class FrameDriver {
public:
    virtual ~FrameDriver() = default;

    // The renderer of the frames; null while there is none.
    virtual Renderer* getRenderer() const = 0;
    // Pixels per point of the window.
    virtual float getContentScaleFactor() const = 0;
    // Seconds of animation so far: frames drawn times the frame interval.
    virtual float getAnimationTime() const = 0;

    // Makes `driver` the one the accessors below ask (null: none).
    static void install(FrameDriver* driver);
    // Removes `driver` if it is the installed one; another stays.
    static void uninstall(FrameDriver* driver);
    static FrameDriver* getInstalled();

    // The installed driver's answers, or a fresh engine's without one.
    static Renderer* installedRenderer();
    static float installedContentScaleFactor();
    static float installedAnimationTime();
};

}  // namespace lark
