// The skeleton scene: a character made in the skeleton editor, from its JSON
// file (res/skeleton/hero.json) and from its binary file (hero.skel), both
// with the text atlas res/skeleton/hero.atlas. Each mixes two animations on
// two tracks: "walk" bobs the body on track 0 while "wave" swings the arm on
// track 1, and "walk" cross-fades from and into "wave" where one replaces
// the other. Actions move them: the first walks to and fro across the
// screen, the second jumps in place.

var SkeletonScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.addChild(new lk.LayerColor(lk.color(50, 35, 25)));
        var atlas = "res/skeleton/hero.atlas";

        var walker = sk.SkeletonAnimation.createWithJsonFile("res/skeleton/hero.json", atlas, 1);
        this.mix(walker);
        place(walker, 200, 160, this);
        walker.runAction(lk.RepeatForever.create(lk.Sequence.create(
            lk.MoveTo.create(1.5, lk.p(440, 160)), lk.MoveTo.create(1.5, lk.p(200, 160)))));
        place(ttfLabel("hero.json", 22), 320, 100, this);

        var jumper = sk.SkeletonAnimation.createWithBinaryFile("res/skeleton/hero.skel", atlas, 1);
        this.mix(jumper);
        place(jumper, 720, 160, this);
        jumper.runAction(lk.RepeatForever.create(lk.JumpBy.create(1.0, lk.p(0, 0), 80, 1)));
        place(ttfLabel("hero.skel", 22), 720, 100, this);
    },

    mix: function (character) {
        character.setMix("walk", "wave", 0.2);
        character.setMix("wave", "walk", 0.2);
        character.setAnimation(0, "walk", true);
        character.setAnimation(1, "wave", true);
    }
});
