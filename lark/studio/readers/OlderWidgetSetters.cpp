// The property setters of UI files older than editor version 250: one flat
// "options" object per element, read key by key into the widget's own
// setters. Every setter runs the common options first and the colour
// options last, so that a widget's own steps may change what the common
// ones set (a loaded texture resizes the widget) and the colour still wins.
//
// The widget comes from the object factory under its class name, and a game
// may register another class there: each setter applies only the steps that
// fit the widget it gets, with one log line for the rest.
#include <string>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scene/Director.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/studio/readers/WidgetPropertiesReader.h"
#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/Layout.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "lark/ui/TextField.h"

namespace larkstudio {

using lark::ui::Widget;
using namespace reader_text;

namespace {

const JsonValueHelper* olderJson() {
    return JsonValueHelper::getInstance();
}

// Narrows the widget to the class whose options the caller is about to apply. A mismatch returns
// null, so the caller's own block is passed over while the common and colour steps around it still
// run. A null widget gives null too, but with no log line. Callers run applyWidgetOptions first,
// so the name logged is the one the file gave.
template <typename Kind>
Kind* olderWidgetAs(Widget* widget, const char* kindName) {
    auto* kind = dynamic_cast<Kind*>(widget);
    if (kind == nullptr && widget != nullptr) {
        lark::log("WidgetPropertiesReader0250: widget \"%s\" (%s) is no %s; its %s options are skipped",
                  lark::printableName(widget->getName()).c_str(), widget->getDescription().c_str(), kindName,
                  kindName);
    }
    return kind;
}

// The text of a key, or "" when it is absent or no text.
std::string olderText(const rapidjson::Value& options, const char* key) {
    return olderJson()->getString(options, key, "");
}

// A colour component: the low 8 bits of the integer, 255 when absent.
uint8_t olderComponent(const rapidjson::Value& options, const char* key) {
    return olderJson()->hasKey(options, key) ? lowByte(olderJson()->getInt(options, key)) : uint8_t(255);
}

// Tests presence only, not the values: a width of 0 counts as present. It guards sizes that arrive
// as two keys, where a lone key must not be paired with a made-up second number.
bool bothPresent(const rapidjson::Value& options, const char* first, const char* second) {
    return olderJson()->hasKey(options, first) && olderJson()->hasKey(options, second);
}

// A texture named in the options: with "useMergedTexture" a sprite-frame
// name as written, else a file under the resource directory ("" stays "").
struct OlderTexture {
    std::string name;
    // Follows from the one "useMergedTexture" flag, so textures read from the same options object
    // share it. That is why a setter with several textures may hand over the source of just one of
    // them.
    Widget::TextureSource source;
};

// The directory is joined with no separator, so it must bring its own trailing slash: "ui/" and
// "ok.png" give the file "ui/ok.png". With the merged flag on, the same key gives the sprite frame
// "ok.png" and the directory is not used.
OlderTexture olderTextureIn(const std::string& directory, const rapidjson::Value& options, const char* key) {
    const std::string name = olderText(options, key);
    if (olderJson()->getBool(options, "useMergedTexture")) {
        return {name, Widget::TextureSource::SPRITE_FRAME};
    }
    // An absent key must stay empty: with the directory put in front, the name would be a bare
    // folder path, and a loader could no longer tell that no texture was named.
    return {name.empty() ? name : directory + name, Widget::TextureSource::FILE};
}

lark::Rect olderCapInsets(const rapidjson::Value& options) {
    const JsonValueHelper* json = olderJson();
    return lark::Rect(json->getFloat(options, "capInsetsX"), json->getFloat(options, "capInsetsY"),
                      json->getFloat(options, "capInsetsWidth"), json->getFloat(options, "capInsetsHeight"));
}

}  // namespace

// Keys behind hasKey leave the widget's present value alone when absent. The others are written on
// each call, with the helper's fallback for an absent key, so a size or position set before this
// call does not survive. A null widget is ignored, and the setters rely on that because they call
// this before their own cast.
void WidgetPropertiesReader0250::applyWidgetOptions(Widget* widget, const rapidjson::Value& options) {
    if (widget == nullptr) {
        return;
    }
    const JsonValueHelper* json = olderJson();
    if (json->hasKey(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(json->getBool(options, "ignoreSize"));
    }
    widget->setContentSize(lark::Size(json->getFloat(options, "width"), json->getFloat(options, "height")));
    widget->setTag(json->getInt(options, "tag"));
    widget->setActionTag(json->getInt(options, "actiontag"));
    widget->setTouchEnabled(json->getBool(options, "touchAble"));
    // An unnamed element gets the literal name "default", so several widgets of one screen may
    // share it and a lookup by name can't tell them apart.
    widget->setName(json->getString(options, "name", "default"));
    widget->setPosition(lark::Vec2(json->getFloat(options, "x"), json->getFloat(options, "y")));
    if (json->hasKey(options, "scaleX")) {
        widget->setScaleX(json->getFloat(options, "scaleX"));
    }
    if (json->hasKey(options, "scaleY")) {
        widget->setScaleY(json->getFloat(options, "scaleY"));
    }
    if (json->hasKey(options, "rotation")) {
        widget->setRotation(json->getFloat(options, "rotation"));
    }
    if (json->hasKey(options, "visible")) {
        widget->setVisible(json->getBool(options, "visible"));
    }
    widget->setLocalZOrder(json->getInt(options, "ZOrder"));
}

// Colour and flips are written even when their keys are absent; opacity keeps the widget's own
// value then. A second run with the same options hands these setters the same values again, which
// applyScrollViewOptions relies on.
void WidgetPropertiesReader0250::applyWidgetColorOptions(Widget* widget, const rapidjson::Value& options) {
    if (widget == nullptr) {
        return;
    }
    const JsonValueHelper* json = olderJson();
    // Only the low 8 bits count: 255 is kept as it is, while 300 becomes 300 - 256 = 44 and 256
    // becomes 0.
    if (json->hasKey(options, "opacity")) {
        widget->setOpacity(lowByte(json->getInt(options, "opacity")));
    }
    // Components default one by one: with colorR 200 and the other two keys absent the colour is
    // (200, 255, 255), and with none of the three it is white.
    widget->setColor(lark::Color3B(olderComponent(options, "colorR"), olderComponent(options, "colorG"),
                                   olderComponent(options, "colorB")));
    applyAnchorPoint(widget, options);
    const bool flipX = json->getBool(options, "flipX");
    const bool flipY = json->getBool(options, "flipY");
    widget->setFlippedX(flipX);
    widget->setFlippedY(flipY);
}

// The steps go from the nine-slice flag through the textures to the insets and size, then the
// title. The size must follow loadTextures, since a loaded texture resizes the widget and would
// undo it. The size can thus be set three times, by the common options, by the textures and by
// scale9Width with scale9Height, and the last one wins.
void WidgetPropertiesReader0250::applyButtonOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* button = olderWidgetAs<lark::ui::Button>(widget, "Button")) {
        const JsonValueHelper* json = olderJson();
        const bool scale9 = json->getBool(options, "scale9Enable");
        button->setScale9Enabled(scale9);
        const OlderTexture normal = olderTextureIn(_resourceDirectory, options, "normal");
        const OlderTexture pressed = olderTextureIn(_resourceDirectory, options, "pressed");
        const OlderTexture disabled = olderTextureIn(_resourceDirectory, options, "disabled");
        button->loadTextures(normal.name, pressed.name, disabled.name, normal.source);
        if (scale9) {
            button->setCapInsets(olderCapInsets(options));
            // One size without the other is no size: the textures' stays.
            if (bothPresent(options, "scale9Width", "scale9Height")) {
                button->setContentSize(lark::Size(json->getFloat(options, "scale9Width"),
                                                  json->getFloat(options, "scale9Height")));
            }
        }
        // Presence decides, not content: a "text" key holding "" sets an empty title, while an
        // absent key leaves the current one.
        if (json->hasKey(options, "text")) {
            button->setTitleText(olderText(options, "text"));
        }
        // No key guard here: a file without the text colour keys turns the title white, whatever
        // colour the button had.
        button->setTitleColor(lark::Color3B(olderComponent(options, "textColorR"),
                                            olderComponent(options, "textColorG"),
                                            olderComponent(options, "textColorB")));
        if (json->hasKey(options, "fontSize")) {
            button->setTitleFontSize(static_cast<float>(json->getInt(options, "fontSize")));
        }
        if (json->hasKey(options, "fontName")) {
            button->setTitleFontName(olderText(options, "fontName"));
        }
    }
    applyWidgetColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyCheckBoxOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* checkBox = olderWidgetAs<lark::ui::CheckBox>(widget, "CheckBox")) {
        // The five names travel in one call as plain strings, so the compiler would not notice two
        // of them swapped. The order is background, selected background, cross, disabled
        // background, disabled cross.
        const OlderTexture background = olderTextureIn(_resourceDirectory, options, "backGroundBox");
        checkBox->loadTextures(
            background.name, olderTextureIn(_resourceDirectory, options, "backGroundBoxSelected").name,
            olderTextureIn(_resourceDirectory, options, "frontCross").name,
            olderTextureIn(_resourceDirectory, options, "backGroundBoxDisabled").name,
            olderTextureIn(_resourceDirectory, options, "frontCrossDisabled").name, background.source);
        checkBox->setSelected(olderJson()->getBool(options, "selectedState"));
    }
    applyWidgetColorOptions(widget, options);
}

// Loading the image may change the size the common options set, so the nine-slice size is applied
// after it. In nine-slice mode the insets are set even when one of the two size keys is absent;
// without it neither is read.
void WidgetPropertiesReader0250::applyImageViewOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* imageView = olderWidgetAs<lark::ui::ImageView>(widget, "ImageView")) {
        const JsonValueHelper* json = olderJson();
        const OlderTexture image = olderTextureIn(_resourceDirectory, options, "fileName");
        const bool scale9 = json->getBool(options, "scale9Enable");
        imageView->setScale9Enabled(scale9);
        imageView->loadTexture(image.name, image.source);
        if (scale9) {
            if (bothPresent(options, "scale9Width", "scale9Height")) {
                imageView->setContentSize(lark::Size(json->getFloat(options, "scale9Width"),
                                                     json->getFloat(options, "scale9Height")));
            }
            imageView->setCapInsets(olderCapInsets(options));
        }
    }
    applyWidgetColorOptions(widget, options);
}

// Font, area and alignments keep the label's own values when their keys are absent, but the text
// and touch scaling are written regardless, so an element without "text" empties the label.
void WidgetPropertiesReader0250::applyLabelOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* text = olderWidgetAs<lark::ui::Text>(widget, "Text")) {
        const JsonValueHelper* json = olderJson();
        text->setTouchScaleChangeEnabled(json->getBool(options, "touchScaleEnable"));
        if (json->hasKey(options, "fontSize")) {
            text->setFontSize(static_cast<float>(json->getInt(options, "fontSize")));
        }
        if (json->hasKey(options, "fontName")) {
            text->setFontName(olderText(options, "fontName"));
        }
        if (bothPresent(options, "areaWidth", "areaHeight")) {
            text->setTextAreaSize(
                lark::Size(json->getFloat(options, "areaWidth"), json->getFloat(options, "areaHeight")));
        }
        // The file stores the enumerators' numbers, so renumbering TextHAlignment or
        // TextVAlignment would change how existing files are laid out. The same holds for the
        // other enums cast from options below.
        if (json->hasKey(options, "hAlignment")) {
            text->setTextHorizontalAlignment(
                static_cast<lark::TextHAlignment>(json->getInt(options, "hAlignment")));
        }
        if (json->hasKey(options, "vAlignment")) {
            text->setTextVerticalAlignment(
                static_cast<lark::TextVAlignment>(json->getInt(options, "vAlignment")));
        }
        // The text comes last: the label, sized to its text, is then drawn
        // once with its font instead of once per font setter.
        text->setString(olderText(options, "text"));
    }
    applyWidgetColorOptions(widget, options);
}

// Sets the label only from a complete description: the four keys tested below and a non-empty map
// file. Anything less skips the block without a log line of its own. setProperty can run twice,
// first with the cell size as the file gives it, then with that size divided by the content scale,
// so the first call is what remains when the second can't be made.
void WidgetPropertiesReader0250::applyLabelAtlasOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    auto* atlas = olderWidgetAs<lark::ui::TextAtlas>(widget, "TextAtlas");
    const JsonValueHelper* json = olderJson();
    // Read without a fallback text, so the pointer is tested for null before use: joining a null
    // pointer to a std::string is undefined behaviour.
    const char* charMapFile = json->getString(options, "charMapFile");
    const bool complete = json->hasKey(options, "stringValue") && json->hasKey(options, "itemWidth") &&
                          json->hasKey(options, "itemHeight") && json->hasKey(options, "startCharMap") &&
                          charMapFile != nullptr && charMapFile[0] != '\0';
    if (atlas != nullptr && complete) {
        const std::string stringValue = olderText(options, "stringValue");
        const std::string file = _resourceDirectory + charMapFile;
        const std::string startCharMap = olderText(options, "startCharMap");
        const int itemWidth = json->getInt(options, "itemWidth");
        const int itemHeight = json->getInt(options, "itemHeight");
        // A map of empty cells draws nothing and divides by its cell size:
        // such sizes set nothing.
        if (itemWidth <= 0 || itemHeight <= 0) {
            lark::log("WidgetPropertiesReader0250: character map \"%s\" has cells of %d x %d; it is not set",
                      lark::printableName(file).c_str(), itemWidth, itemHeight);
        } else {
            atlas->setProperty(stringValue, file, itemWidth, itemHeight, startCharMap);
            // The sizes are in pixels of the map; the label measures points.
            const float scale = lark::Director::getInstance()->getContentScaleFactor();
            // At scale 2 a cell of 24 x 32 becomes 12 x 16. At scale 4 a cell 1 pixel wide comes
            // to 0.25, which holds no whole point and gives 0. A scale of zero or below skips the
            // division and gives 0 as well.
            const int scaledWidth = scale > 0.0f ? floatToInt(float(itemWidth) / scale) : 0;
            const int scaledHeight = scale > 0.0f ? floatToInt(float(itemHeight) / scale) : 0;
            if (scaledWidth > 0 && scaledHeight > 0) {
                atlas->setProperty(stringValue, file, scaledWidth, scaledHeight, startCharMap);
            } else {
                lark::log(
                    "WidgetPropertiesReader0250: character map \"%s\" has no whole cell at content "
                    "scale %g; it keeps %d x %d",
                    lark::printableName(file).c_str(), double(scale), itemWidth, itemHeight);
            }
        }
    }
    applyWidgetColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyLabelBMFontOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* label = olderWidgetAs<lark::ui::TextBMFont>(widget, "TextBMFont")) {
        // The font is always a file under the resource directory; "useMergedTexture" has no say
        // here.
        label->setFntFile(_resourceDirectory + olderText(options, "fileName"));
        label->setString(olderText(options, "text"));
    }
    applyWidgetColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyLoadingBarOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* bar = olderWidgetAs<lark::ui::LoadingBar>(widget, "LoadingBar")) {
        const JsonValueHelper* json = olderJson();
        const OlderTexture texture = olderTextureIn(_resourceDirectory, options, "texture");
        bar->loadTexture(texture.name, texture.source);
        bar->setDirection(static_cast<lark::ui::LoadingBar::Direction>(json->getInt(options, "direction")));
        bar->setPercent(static_cast<float>(json->getInt(options, "percent")));
    }
    applyWidgetColorOptions(widget, options);
}

// The texture groups are treated differently: the bar is touched only when "barFileName" is
// present, while the ball and progress textures are loaded with empty names if their keys are
// absent.
void WidgetPropertiesReader0250::applySliderOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* slider = olderWidgetAs<lark::ui::Slider>(widget, "Slider")) {
        const JsonValueHelper* json = olderJson();
        const bool scale9 = json->getBool(options, "barTextureScale9Enable");
        slider->setScale9Enabled(scale9);
        const float length = json->getFloat(options, "length");
        if (json->hasKey(options, "barFileName")) {
            const OlderTexture bar = olderTextureIn(_resourceDirectory, options, "barFileName");
            slider->loadBarTexture(bar.name, bar.source);
            if (scale9) {
                // Only the width is replaced. The height is read back after the bar texture has
                // loaded: with length 200 and a height of 14 at that point, the slider becomes 200
                // x 14.
                slider->setContentSize(lark::Size(length, slider->getContentSize().height));
            }
        }
        const OlderTexture normal = olderTextureIn(_resourceDirectory, options, "ballNormal");
        slider->loadSlidBallTextures(
            normal.name, olderTextureIn(_resourceDirectory, options, "ballPressed").name,
            olderTextureIn(_resourceDirectory, options, "ballDisabled").name, normal.source);
        slider->setPercent(json->getInt(options, "percent"));
        const OlderTexture progress = olderTextureIn(_resourceDirectory, options, "progressBarFileName");
        slider->loadProgressBarTexture(progress.name, progress.source);
    }
    applyWidgetColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyTextFieldOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* field = olderWidgetAs<lark::ui::TextField>(widget, "TextField")) {
        const JsonValueHelper* json = olderJson();
        if (json->hasKey(options, "placeHolder")) {
            field->setPlaceHolder(olderText(options, "placeHolder"));
        }
        field->setString(olderText(options, "text"));
        if (json->hasKey(options, "fontSize")) {
            field->setFontSize(json->getInt(options, "fontSize"));
        }
        if (json->hasKey(options, "fontName")) {
            field->setFontName(olderText(options, "fontName"));
        }
        if (bothPresent(options, "touchSizeWidth", "touchSizeHeight")) {
            field->setTouchSize(lark::Size(json->getFloat(options, "touchSizeWidth"),
                                           json->getFloat(options, "touchSizeHeight")));
        }
        // The limit is read only when enabled, so a maxLength standing in the file beside a
        // disabled flag does nothing.
        const bool maxLengthEnabled = json->getBool(options, "maxLengthEnable");
        field->setMaxLengthEnabled(maxLengthEnabled);
        if (maxLengthEnabled) {
            field->setMaxLength(json->getInt(options, "maxLength"));
        }
        const bool passwordEnabled = json->getBool(options, "passwordEnable");
        field->setPasswordEnabled(passwordEnabled);
        // A password needs a mask: an empty one leaves the current mask.
        const std::string style = olderText(options, "passwordStyleText");
        if (passwordEnabled && !style.empty()) {
            field->setPasswordStyleText(style.c_str());
        }
    }
    applyWidgetColorOptions(widget, options);
}

// Also the first half of applyScrollViewOptions, so the layout may be a scroll view here. The
// colours, their type and opacity go on before the image, and the nine-slice insets come last,
// only with the flag on.
void WidgetPropertiesReader0250::applyPanelOptions(Widget* widget, const rapidjson::Value& options) {
    applyWidgetOptions(widget, options);
    if (auto* layout = olderWidgetAs<lark::ui::Layout>(widget, "Layout")) {
        const JsonValueHelper* json = olderJson();
        // A scroll view clips its inner container whatever the file says.
        if (dynamic_cast<lark::ui::ScrollView*>(layout) == nullptr) {
            layout->setClippingEnabled(json->getBool(options, "clipAble"));
        }
        const bool scale9 = json->getBool(options, "backGroundScale9Enable");
        layout->setBackGroundImageScale9Enabled(scale9);
        // Unlike olderComponent, this has no 255 for an absent key: it takes the low 8 bits of
        // getInt's own fallback.
        const auto channel = [&](const char* key) { return lowByte(json->getInt(options, key)); };
        const lark::Color3B single(channel("bgColorR"), channel("bgColorG"), channel("bgColorB"));
        const lark::Color3B start(channel("bgStartColorR"), channel("bgStartColorG"),
                                  channel("bgStartColorB"));
        const lark::Color3B end(channel("bgEndColorR"), channel("bgEndColorG"), channel("bgEndColorB"));
        layout->setBackGroundColorVector(
            lark::Vec2(json->getFloat(options, "vectorX"), json->getFloat(options, "vectorY")));
        const int colorOpacity = json->getInt(options, "bgColorOpacity");
        layout->setBackGroundColorType(
            static_cast<lark::ui::Layout::BackGroundColorType>(json->getInt(options, "colorType")));
        // Two overloads: the pair is the gradient, the single value the plain colour. Both are
        // handed over whichever colour type was chosen above.
        layout->setBackGroundColor(start, end);
        layout->setBackGroundColor(single);
        layout->setBackGroundColorOpacity(lowByte(colorOpacity));
        const OlderTexture image = olderTextureIn(_resourceDirectory, options, "backGroundImage");
        layout->setBackGroundImage(image.name, image.source);
        if (scale9) {
            layout->setBackGroundImageCapInsets(olderCapInsets(options));
        }
    }
    applyWidgetColorOptions(widget, options);
}

// Builds on the panel setter, which already runs the common and colour options. A Layout that is
// no ScrollView therefore keeps its panel properties and gets one log line; a widget that is
// neither gets two, one for Layout and one for ScrollView.
void WidgetPropertiesReader0250::applyScrollViewOptions(Widget* widget, const rapidjson::Value& options) {
    applyPanelOptions(widget, options);
    if (auto* scrollView = olderWidgetAs<lark::ui::ScrollView>(widget, "ScrollView")) {
        const JsonValueHelper* json = olderJson();
        scrollView->setInnerContainerSize(
            lark::Size(json->getFloat(options, "innerWidth"), json->getFloat(options, "innerHeight")));
        scrollView->setDirection(
            static_cast<lark::ui::ScrollView::Direction>(floatToInt(json->getFloat(options, "direction"))));
        scrollView->setBounceEnabled(json->getBool(options, "bounceEnable"));
    }
    // This is the second run for these options, after the one in applyPanelOptions. It keeps the
    // rule that the colour comes after a widget's own steps, here the inner size, direction and
    // bounce.
    applyWidgetColorOptions(widget, options);
}

}  // namespace larkstudio
