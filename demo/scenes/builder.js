// The builder scene: a document made in the scene builder,
// res/builder/stage.lkbi: a night-purple colour layer with a label and three
// sprites, and its "dance" sequence (two seconds: the left star turns, the
// moon slides right and back, the right star grows and shrinks). The
// script reads the document with lk._Reader, finds the animation manager
// the reader gave the root (its user object) and runs the sequence, which
// chains to itself; each completed pass is counted on the label below.

var BuilderScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        var reader = lk._Reader.create();
        var stage = reader.load("res/builder/stage.lkbi");
        this.addChild(stage);
        var passes = place(ttfLabel("passes: 0", 22), 480, 80, this);
        var manager = stage.getUserObject();
        var count = 0;
        manager.setCompletedAnimationCallback(this, function () {
            count++;
            passes.setString("passes: " + count);
        });
        manager.runAnimationsForSequenceNamed("dance");
    }
});
