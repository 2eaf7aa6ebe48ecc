// The root view controller and its view (stand-ins for the platform's):
// the view spans the window over the GL surface, hosts the input overlay
// and knows its safe-area insets; hiding it (the application in the
// background) and ending editing in it are journaled. The controller
// answers the orientations it supports (24: landscape left and right) and
// tells the application of a rotation. Main thread only.
#pragma once

#include <functional>

namespace pelu {

struct SafeAreaInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

class RootView {
public:
    RootView(double width, double height) : _width(width), _height(height) {}

    double width() const { return _width; }
    double height() const { return _height; }
    void setSize(double width, double height);

    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden);

    const SafeAreaInsets& safeAreaInsets() const { return _insets; }
    void setSafeAreaInsets(const SafeAreaInsets& insets) { _insets = insets; }

    // Every responder in the view resigns (the overlay's field, and the GL
    // surface when it holds the keyboard).
    void endEditing();
    void layoutIfNeeded();

private:
    double _width;
    double _height;
    bool _hidden = false;
    SafeAreaInsets _insets;
};

}  // namespace pelu

class RootViewController {
public:
    RootViewController(double width, double height) : _view(width, height) {}

    pelu::RootView& view() { return _view; }
    int supportedInterfaceOrientations() const { return 24; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }
    // Tells the application of the new size in pixels of the GL view's
    // surface view, when there is a GL view on a surface view.
    void didRotateFromInterfaceOrientation();

private:
    pelu::RootView _view;
};
