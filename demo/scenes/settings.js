// The settings screen: a screen of widgets (lkui) on a layout with a solid
// background. On the left a button, a check box, a slider, a loading bar
// that fills while the screen shows, a text field and a line of rich text;
// on the right a list view of levels and a page view of three coloured pages
// with its page indicator, turning to the second page after a second.
// Images are res/ui/*.png (solid colours, written by scene_resources.py).

var SLATE = lk.color(30, 40, 70);
var UI = "res/ui/";
var SOLID = 1;           // lkui.Layout background colour type
var VERTICAL = 1;        // lkui.ScrollView direction
var CENTER_HORIZONTAL = 2;  // lkui.ListView gravity

var SettingsScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        var screen = new lkui.Layout();
        screen.setBackGroundColorType(SOLID);
        screen.setBackGroundColor(SLATE);
        screen.setContentSize(960, 640);
        this.addChild(screen);
        this.addControls(screen);
        this.addTexts(screen);
        this.addList(screen);
        this.addPages(screen);
    },

    addControls: function (screen) {
        var play = lkui.Button.create(UI + "button.png", UI + "button-down.png");
        play.setTitleText("Play");
        play.setTitleFontName(TTF_FONT);
        play.setTitleFontSize(24);
        play.setPosition(200, 520);
        play.addClickEventListener(function () {
            Tour.automatic = false;
            Tour.show(0, STEP_FADE_SECONDS);
        });
        screen.addChild(play);

        var sound = lkui.CheckBox.create(UI + "box.png", UI + "box-down.png", UI + "cross.png", UI + "box.png",
                                         UI + "cross.png");
        sound.setSelected(true);
        sound.setPosition(110, 450);
        screen.addChild(sound);
        place(ttfLabel("Sound", 24), 190, 450, screen);

        var volume = lkui.Slider.create();
        volume.loadBarTexture(UI + "track.png");
        volume.loadProgressBarTexture(UI + "progress.png");
        volume.loadSlidBallTextures(UI + "ball.png", UI + "ball.png", "");
        volume.setPercent(70);
        volume.setPosition(240, 380);
        screen.addChild(volume);

        // Fills a quarter a second from the moment the screen shows.
        var loading = lkui.LoadingBar.create(UI + "bar.png", 0);
        loading.setPosition(240, 320);
        screen.addChild(loading);
        var filled = 0;
        loading.schedule(function (dt) {
            filled = Math.min(100, filled + 25 * dt);
            loading.setPercent(filled);
        });
    },

    addTexts: function (screen) {
        // The text field on a darker strip, with the player's name typed in.
        var strip = new lkui.Layout();
        strip.setBackGroundColorType(SOLID);
        strip.setBackGroundColor(lk.color(15, 20, 35));
        strip.setContentSize(300, 40);
        strip.setPosition(90, 230);
        screen.addChild(strip);
        var name = lkui.TextField.create("your name", TTF_FONT, 24);
        name.setString("Lark player");
        name.setPosition(150, 20);
        strip.addChild(name);

        var rich = lkui.RichText.create();
        rich.ignoreContentAdaptWithSize(false);
        rich.setContentSize(360, 40);
        rich.pushBackElement(lkui.RichElementText.create(1, lk.color(255, 255, 255), 255, "Music ", TTF_FONT, 26));
        rich.pushBackElement(lkui.RichElementText.create(2, lk.color(250, 80, 60), 255, "loud ", TTF_FONT, 26));
        rich.pushBackElement(lkui.RichElementImage.create(3, lk.color(255, 255, 255), 255, UI + "gem.png"));
        rich.pushBackElement(lkui.RichElementText.create(4, lk.color(120, 220, 120), 255, " on", TTF_FONT, 26));
        rich.setPosition(240, 150);
        screen.addChild(rich);
    },

    addList: function (screen) {
        var levels = lkui.ListView.create();
        levels.setDirection(VERTICAL);
        levels.setGravity(CENTER_HORIZONTAL);
        levels.setItemsMargin(8);
        levels.setBackGroundColorType(SOLID);
        levels.setBackGroundColor(lk.color(20, 25, 45));
        levels.setContentSize(200, 340);
        levels.setPosition(470, 140);
        levels.setClippingEnabled(true);
        for (var i = 1; i <= 8; i++) {
            var item = lkui.Button.create(UI + "item.png");
            item.setTitleText("Level " + i);
            item.setTitleFontName(TTF_FONT);
            item.setTitleFontSize(20);
            levels.pushBackCustomItem(item);
        }
        screen.addChild(levels);
    },

    addPages: function (screen) {
        var pages = lkui.PageView.create();
        pages.setContentSize(220, 240);
        pages.setPosition(710, 200);
        [lk.color(200, 70, 70), lk.color(70, 180, 90), lk.color(80, 110, 220)].forEach(function (colour, i) {
            var page = new lkui.Layout();
            page.setBackGroundColorType(SOLID);
            page.setBackGroundColor(colour);
            page.setContentSize(220, 240);
            place(ttfLabel("Page " + (i + 1), 28), 110, 200, page);
            pages.addPage(page);
        });
        pages.setIndicatorEnabled(true);
        pages.setIndicatorPosition(lk.p(110, 20));
        pages.setIndicatorSelectedIndexColor(lk.color(255, 255, 255));
        pages.setIndicatorIndexNodesColor(lk.color(20, 20, 20));
        screen.addChild(pages);
        pages.runAction(lk.Sequence.create(lk.DelayTime.create(1.0), lk.CallFunc.create(function () {
            pages.scrollToPage(1);
        })));
    }
});
