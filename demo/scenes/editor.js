// The editor scene: a screen made in the external UI editor, played with
// the editor's own animations.
//
// res/editor/stage.json is the editor's UI file (JSON): a dark stage panel
// holding a red, a green and a blue panel, each with its action tag, and
// the file's older editor actions ("enter": the red panel rises, the green
// one turns, the blue one grows; "pulse": the blue one fades in and out,
// looping). The script builds the panels the file describes (the UI-file
// reader has no script binding), hands the file's "animation" to the
// editor action store, lks.ActionManager, which finds each panel by its
// action tag, and plays both actions by file and action name.
//
// Beside it, an editor timeline made by the script as the timeline editor
// would: an lks.ActionTimeline of key frames (position, rotation, scale and
// colour) for two squares tagged with lks.ComExtensionData, looping.

var EDITOR_FILE = "res/editor/stage.json";

var EditorScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.addChild(new lk.LayerColor(lk.color(15, 15, 20)));
        this.addEditorFile();
        this.addTimeline();
    },

    addEditorFile: function () {
        var file = JSON.parse(lk.FileUtils.getInstance().getStringFromFile(EDITOR_FILE));
        var root = this.panel(file.widgetTree);
        root.setPosition(20, 100);
        this.addChild(root);
        var store = lks.ActionManager.getInstance();
        store.initWithDictionaryEx(EDITOR_FILE, JSON.stringify(file.animation), root);
        store.playActionByName("stage.json", "enter");
        store.playActionByName("stage.json", "pulse");
    },

    // A panel of the file and the panels inside it.
    panel: function (description) {
        var options = description.options;
        var panel = new lkui.Layout();
        panel.setName(options.name);
        panel.setActionTag(options.actiontag);
        panel.setContentSize(options.width, options.height);
        panel.setPosition(options.x, options.y);
        panel.setBackGroundColorType(options.colorType);
        panel.setBackGroundColor(lk.color(options.bgColorR, options.bgColorG, options.bgColorB));
        var scene = this;
        description.children.forEach(function (child) {
            panel.addChild(scene.panel(child));
        });
        return panel;
    },

    addTimeline: function () {
        var stage = new lk.Node();
        stage.setPosition(840, 100);
        this.addChild(stage);
        var action = lks.ActionTimeline.create();
        // 60 frames a second of animation: a two-second loop.
        action.setDuration(120);
        this.timedSquare(stage, 21, 0, 300, lk.color(240, 200, 40), action, [
            [0, {y: 300, rotation: 0}], [60, {y: 380, rotation: 180}], [120, {y: 300, rotation: 360}]]);
        this.timedSquare(stage, 22, 0, 120, lk.color(230, 230, 230), action, [
            [0, {scale: 1, colour: lk.color(255, 255, 255)}], [60, {scale: 1.5, colour: lk.color(220, 60, 220)}],
            [120, {scale: 1, colour: lk.color(255, 255, 255)}]]);
        stage.runAction(action);
        action.gotoFrameAndPlay(0, true);
    },

    // A square tagged for the timeline, and its key frames: one timeline per
    // animated property.
    timedSquare: function (stage, tag, x, y, colour, action, keys) {
        var square = lk.Sprite.create("res/ui/white.png");
        square.setColor(colour);
        square.setPosition(x, y);
        var data = lks.ComExtensionData.create();
        data.setActionTag(tag);
        square.addComponent(data);
        stage.addChild(square);
        var kinds = {
            y: function (value) {
                var frame = lks.PositionFrame.create();
                frame.setPosition(lk.p(x, value));
                return frame;
            },
            rotation: function (value) {
                var frame = lks.RotationFrame.create();
                frame.setRotation(value);
                return frame;
            },
            scale: function (value) {
                var frame = lks.ScaleFrame.create();
                frame.setScale(value);
                return frame;
            },
            colour: function (value) {
                var frame = lks.ColorFrame.create();
                frame.setColor(value);
                return frame;
            }
        };
        Object.keys(keys[0][1]).forEach(function (property) {
            var timeline = lks.Timeline.create();
            timeline.setActionTag(tag);
            keys.forEach(function (key) {
                var frame = kinds[property](key[1][property]);
                frame.setFrameIndex(key[0]);
                frame.setTween(true);
                timeline.addFrame(frame);
            });
            action.addTimeline(timeline);
        });
    }
});
