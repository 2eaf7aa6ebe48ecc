// The demo game: four squares near the corners, one square moving left and
// right across the middle, and the bottom-left square changing colour when
// it is touched. Coordinates are design points (960 x 640, origin bottom-left).

var SIDE = 120;

// Colours are given in bytes, also where the engine takes floats.
var RED = lk.color(230, 40, 40);
var GREEN = lk.color(40, 200, 60);
var BLUE = lk.color(40, 80, 230);
var YELLOW = lk.color(240, 220, 40);
var ORANGE = lk.color(250, 140, 20);
var MAGENTA = lk.color(220, 40, 220);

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

var DemoScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        var corners = [
            [200, 480, RED],
            [760, 480, GREEN],
            [200, 160, BLUE],
            [760, 160, YELLOW]
        ];
        var scene = this;
        var squares = corners.map(function (corner) {
            var node = square(SIDE, corner[2]);
            node.setPosition(corner[0], corner[1]);
            scene.addChild(node);
            return node;
        });
        // The blue square, bottom left.
        var button = squares[2];

        var mover = square(SIDE / 2, ORANGE);
        mover.setPosition(360, 320);
        this.addChild(mover);
        var there = lk.MoveTo.create(1.5, lk.p(600, 320));
        var back = lk.MoveTo.create(1.5, lk.p(360, 320));
        mover.runAction(lk.RepeatForever.create(lk.Sequence.create(there, back)));

        var toggled = false;
        var listener = lk.EventListenerTouchOneByOne.create();
        listener.onTouchBegan = function (touch) {
            var box = button.getBoundingBox();
            var at = touch.getLocation();
            if (at.x < box.x || at.x > box.x + box.width || at.y < box.y || at.y > box.y + box.height) {
                return false;
            }
            toggled = !toggled;
            paint(button, SIDE, toggled ? MAGENTA : BLUE);
            return true;
        };
        lk.Director.getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
    }
});

lk.Director.getInstance().runWithScene(new DemoScene());
