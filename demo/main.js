// The demo game. A title scene fades into the game scene after a moment, or
// at once on a touch or a key. The game scene keeps the first demo's shapes
// (four squares near the corners, one square moving left and right across
// the middle, the bottom-left square changing colour when it is touched) and
// adds sprites from a sheet (still, spinning, animated frame by frame and
// moving), a TrueType and a bitmap-font label, a particle system and a menu.
// From there the tour goes through one scene per part of the engine (the
// scripts in scenes/): a settings screen of widgets, an editor scene, an
// armature, a skeleton and a builder document. Each scene moves on to the
// next by itself after a few seconds until the player picks a scene with
// the "< back" and "next >" items at the top; from then on only the player
// moves. Coordinates are design points (960 x 640, origin bottom-left).
//
// The resources (res/, fonts/) are written by make_demo_resources.py when the
// build stages the demo with them into build*/demo-game;
// tests/app/pelu_screenshot_test.py checks the places and colours used here
// and the frames at which the tour shows each scene.

var SIDE = 120;
var TITLE_SECONDS = 1.0;
var FADE_SECONDS = 0.8;
var TTF_FONT = "fonts/DejaVuSans.ttf";

// Colours are given in bytes, also where the engine takes floats.
var RED = lk.color(230, 40, 40);
var GREEN = lk.color(40, 200, 60);
var BLUE = lk.color(40, 80, 230);
var YELLOW = lk.color(240, 220, 40);
var ORANGE = lk.color(250, 140, 20);
var MAGENTA = lk.color(220, 40, 220);
var GOLD = lk.color(255, 200, 40);
var WHITE = lk.color(255, 255, 255);
var NIGHT = lk.color(20, 30, 60);

// A square of `side` points centred on its position.
function square(side, color) {
    var node = new lk.DrawNode();
    node.setContentSize(lk.size(side, side));
    node.setAnchorPoint(lk.p(0.5, 0.5));
    node.drawSolidRect(lk.p(0, 0), lk.p(side, side), color);
    return node;
}

function paint(node, side, color) {
    node.clear();
    node.drawSolidRect(lk.p(0, 0), lk.p(side, side), color);
}

function contains(node, point) {
    var box = node.getBoundingBox();
    return point.x >= box.x && point.x <= box.x + box.width && point.y >= box.y && point.y <= box.y + box.height;
}

function ttfLabel(text, size) {
    return lk.Label.createWithTTF({fontFilePath: TTF_FONT, fontSize: size}, text);
}

function place(node, x, y, parent) {
    node.setPosition(x, y);
    parent.addChild(node);
    return node;
}

function loadSheet() {
    lk.SpriteFrameCache.getInstance().addSpriteFramesWithFile("res/sheet.plist");
}

var TitleScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.addChild(new lk.LayerColor(NIGHT));
        place(ttfLabel("Lark", 96), 480, 380, this);
        place(ttfLabel("tap or press a key", 28), 480, 250, this);

        var scene = this;
        var touches = lk.EventListenerTouchOneByOne.create();
        touches.onTouchBegan = function () {
            scene.play();
            return true;
        };
        var keys = lk.EventListenerKeyboard.create();
        keys._onKeyPressed = function () {
            scene.play();
        };
        var dispatcher = lk.Director.getInstance().getEventDispatcher();
        dispatcher.addEventListenerWithSceneGraphPriority(touches, this);
        dispatcher.addEventListenerWithSceneGraphPriority(keys, this);
        this.runAction(lk.Sequence.create(lk.DelayTime.create(TITLE_SECONDS), lk.CallFunc.create(function () {
            scene.play();
        })));
    },

    // Once only: a touch, a key and the timer may all ask.
    play: function () {
        if (this._playing) {
            return;
        }
        this._playing = true;
        Tour.show(0, FADE_SECONDS);
    }
});

var GameScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        loadSheet();
        this.score = 0;
        this.addShapes();
        this.addSprites();
        this.addLabels();
        this.addSparks();
        this.addMenu();
    },

    addShapes: function () {
        var corners = [
            [200, 480, RED],
            [760, 480, GREEN],
            [200, 160, BLUE],
            [760, 160, YELLOW]
        ];
        var scene = this;
        var squares = corners.map(function (corner) {
            return place(square(SIDE, corner[2]), corner[0], corner[1], scene);
        });
        // The blue square, bottom left.
        var button = squares[2];

        var mover = place(square(SIDE / 2, ORANGE), 360, 320, this);
        var there = lk.MoveTo.create(1.5, lk.p(600, 320));
        var back = lk.MoveTo.create(1.5, lk.p(360, 320));
        mover.runAction(lk.RepeatForever.create(lk.Sequence.create(there, back)));

        var toggled = false;
        var listener = lk.EventListenerTouchOneByOne.create();
        listener.onTouchBegan = function (touch) {
            if (!contains(button, touch.getLocation())) {
                return false;
            }
            toggled = !toggled;
            paint(button, SIDE, toggled ? MAGENTA : BLUE);
            return true;
        };
        lk.Director.getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
    },

    addSprites: function () {
        // Three gems in a row, the middle one spinning, and a bar whose frame
        // lies rotated in the sheet.
        place(lk.Sprite.createWithSpriteFrameName("gem-cyan.png"), 400, 400, this);
        var spinner = place(lk.Sprite.createWithSpriteFrameName("gem-purple.png"), 480, 400, this);
        spinner.runAction(lk.RepeatForever.create(lk.RotateBy.create(2.0, 360)));
        place(lk.Sprite.createWithSpriteFrameName("gem-white.png"), 560, 400, this);
        place(lk.Sprite.createWithSpriteFrameName("bar.png"), 640, 400, this);

        // A coin turning through four frames.
        var cache = lk.SpriteFrameCache.getInstance();
        var frames = [0, 1, 2, 3].map(function (i) {
            return cache.getSpriteFrameByName("coin-" + i + ".png");
        });
        var coin = place(lk.Sprite.createWithSpriteFrame(frames[0]), 480, 160, this);
        coin.runAction(lk.RepeatForever.create(lk.Animate.create(lk.Animation.createWithSpriteFrames(frames, 0.12))));

        // A ship crossing the bottom of the screen and back.
        var ship = place(lk.Sprite.createWithSpriteFrameName("ship.png"), 100, 50, this);
        var right = lk.MoveTo.create(3.0, lk.p(860, 50));
        var left = lk.MoveTo.create(3.0, lk.p(100, 50));
        ship.runAction(lk.RepeatForever.create(lk.Sequence.create(right, lk.FlipX.create(true), left,
                                                                   lk.FlipX.create(false))));
    },

    addLabels: function () {
        place(ttfLabel("Lark demo", 36), 480, 590, this);
        this.scoreLabel = place(lk.Label.createWithBMFont("res/score.fnt", "SCORE 0"), 480, 500, this);
        this.scoreLabel.setColor(GOLD);
    },

    addSparks: function () {
        place(lk.ParticleSystemQuad.create("res/sparks.plist"), 90, 300, this);
    },

    // A button from the sheet that adds to the score and a text item that
    // goes back to the title, stacked on the right.
    addMenu: function () {
        var scene = this;
        var normal = lk.Sprite.createWithSpriteFrameName("button.png");
        var pressed = lk.Sprite.createWithSpriteFrameName("button-down.png");
        var score = lk.MenuItemSprite.create(normal, pressed, null, function () {
            scene.score += 10;
            scene.scoreLabel.setString("SCORE " + scene.score);
        });
        var plus = ttfLabel("+10", 24);
        plus.setPosition(56, 20);
        score.addChild(plus);
        var again = lk.MenuItemLabel.create(ttfLabel("again", 24), function () {
            Tour.automatic = false;
            lk.Director.getInstance().replaceScene(lk.TransitionFade.create(FADE_SECONDS, new TitleScene()));
        });
        var menu = lk.Menu._create(score, again);
        menu.alignItemsVerticallyWithPadding(12);
        menu.setPosition(870, 320);
        this.addChild(menu);
    }
});

require("scenes/settings.js");
require("scenes/editor.js");
require("scenes/armature.js");
require("scenes/skeleton.js");
require("scenes/builder.js");

// The tour, in order: each scene's title (none for the game scene, which
// has its own), how long it shows before the tour moves on, and how it is
// made.
var TOUR = [
    {title: "", seconds: 4.5, make: function () { return new GameScene(); }},
    {title: "Settings", seconds: 3.0, make: function () { return new SettingsScene(); }},
    {title: "Editor scene", seconds: 3.0, make: function () { return new EditorScene(); }},
    {title: "Armatures", seconds: 3.0, make: function () { return new ArmatureScene(); }},
    {title: "Skeletons", seconds: 3.0, make: function () { return new SkeletonScene(); }},
    {title: "Builder document", seconds: 3.0, make: function () { return new BuilderScene(); }}
];
var STEP_FADE_SECONDS = 0.4;

var Tour = {
    // Until the player picks a scene, each one hands over to the next.
    automatic: true,

    show: function (index, fadeSeconds) {
        var count = TOUR.length;
        var at = ((index % count) + count) % count;
        var scene = TOUR[at].make();
        this.decorate(scene, at);
        lk.Director.getInstance().replaceScene(lk.TransitionFade.create(fadeSeconds, scene));
    },

    // The title, the "< back" and "next >" items and the timer of the tour.
    decorate: function (scene, index) {
        if (TOUR[index].title) {
            place(ttfLabel(TOUR[index].title, 36), 480, 600, scene);
        }
        var tour = this;
        var back = lk.MenuItemLabel.create(ttfLabel("< back", 22), function () {
            tour.automatic = false;
            tour.show(index - 1, STEP_FADE_SECONDS);
        });
        var next = lk.MenuItemLabel.create(ttfLabel("next >", 22), function () {
            tour.automatic = false;
            tour.show(index + 1, STEP_FADE_SECONDS);
        });
        back.setPosition(70, 610);
        next.setPosition(890, 610);
        var menu = lk.Menu._create(back, next);
        menu.setPosition(0, 0);
        scene.addChild(menu, 10);
        scene.runAction(lk.Sequence.create(lk.DelayTime.create(TOUR[index].seconds), lk.CallFunc.create(function () {
            if (tour.automatic) {
                tour.show(index + 1, STEP_FADE_SECONDS);
            }
        })));
    }
};

if (!lk.FileUtils.getInstance().isFileExist("res/sheet.plist")) {
    console.log("demo: the generated resources are missing; run pelu on the staged demo " +
                "(build*/demo-game, made by the build's demo_resources target)");
}
lk.Director.getInstance().runWithScene(new TitleScene());
