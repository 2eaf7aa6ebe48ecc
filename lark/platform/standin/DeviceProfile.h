// The facts a device would report about itself, as configurable values.
//
// This machine is not a phone: the model name, the interface idiom, the
// screen scale, the interface orientation, the system version and the small
// system font size are settings that the host (or a test) chooses. Every
// fact has a default that describes a phone held upright; reset() brings
// them back. Main thread only.
#pragma once

#include <string>

namespace lark {

class DeviceProfile {
public:
    // What the device says it is used as; Unspecified is a device that
    // cannot tell.
    enum class Idiom { Unspecified, Phone, Pad, Other };

    // Orientation of the interface, named by where the home button is.
    enum class Orientation { Unknown, Portrait, PortraitUpsideDown, LandscapeHomeRight, LandscapeHomeLeft };

    static DeviceProfile* getInstance();

    // Back to the defaults: "iPhone", phone idiom, scale 2, portrait,
    // system version "12.0", small system font size 12.
    void reset();

    const std::string& getModel() const { return _model; }
    void setModel(const std::string& model) { _model = model; }

    Idiom getIdiom() const { return _idiom; }
    void setIdiom(Idiom idiom) { _idiom = idiom; }

    // A screen that does not answer its scale counts as 1.
    bool hasScreenScale() const { return _hasScreenScale; }
    float getScreenScale() const { return _hasScreenScale ? _screenScale : 1.0f; }
    void setScreenScale(float scale);
    void clearScreenScale() { _hasScreenScale = false; }

    Orientation getOrientation() const { return _orientation; }
    void setOrientation(Orientation orientation) { _orientation = orientation; }

    const std::string& getSystemVersion() const { return _systemVersion; }
    void setSystemVersion(const std::string& version) { _systemVersion = version; }

    float getSmallSystemFontSize() const { return _smallSystemFontSize; }
    void setSmallSystemFontSize(float size) { _smallSystemFontSize = size; }

    // Dots per inch from the current facts: screen scale times 132 for a
    // tablet, 163 for a phone or a device that cannot tell, 160 otherwise,
    // computed in float and truncated.
    int computeDPI() const;

    DeviceProfile(const DeviceProfile&) = delete;
    DeviceProfile& operator=(const DeviceProfile&) = delete;

private:
    DeviceProfile();

    std::string _model;
    Idiom _idiom;
    bool _hasScreenScale;
    float _screenScale;
    Orientation _orientation;
    std::string _systemVersion;
    float _smallSystemFontSize;
};

}  // namespace lark
