// The armature scene: characters made in the armature editor, playing their
// movements. res/armature/hero.json (the JSON form) brings the "hero" and
// its "weapon"; res/armature/knight.lsb (binary studio data) the same
// character as "knight" and "sword". Both draw from the sheet the files
// name (res/armature/hero_sheet.plist). The hero walks; the knight attacks
// and then walks, its movements chained by the movement callback.

var ARMATURE_START = 0;     // lks.ArmatureAnimation movement event types
var ARMATURE_COMPLETE = 1;

var ArmatureScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.addChild(new lk.LayerColor(lk.color(25, 45, 35)));
        var store = lks.ArmatureDataManager.getInstance();
        store.addArmatureFileInfo("res/armature/hero.json");
        store.addArmatureFileInfo("res/armature/knight.lsb");

        var hero = lks.Armature.create("hero");
        hero.setScale(2);
        hero.getAnimation().play("walk");
        place(hero, 280, 240, this);
        place(ttfLabel("hero.json: walk", 22), 280, 120, this);

        var knight = lks.Armature.create("knight");
        knight.setScale(2);
        var movements = knight.getAnimation();
        movements.setMovementEventCallFunc(function (armature, type, name) {
            if (type === ARMATURE_COMPLETE && name === "attack") {
                movements.play("walk");
            }
        });
        movements.play("attack");
        place(knight, 680, 240, this);
        place(ttfLabel("knight.lsb: attack, walk", 22), 680, 120, this);
    }
});
