#!/usr/bin/env python3
"""pelu for the people who make games with it: an object whose native is
gone, and a size, count or object the engine or the GL driver cannot take,
are errors the game catches at its own line; the run goes on and ends well.

Usage: pelu_domains_test.py PELU_EXECUTABLE WORK_DIR

Checks:
- jsb.SimpleAudioEngine.getInstance() kept across jsb.SimpleAudioEngine.end():
  getEffectsVolume, playEffect and stopAllEffects through it raise "Invalid
  Native Object"; getInstance() then gives a new object that works.
- jsb.AudioEngine.getDefaultProfile() kept across jsb.AudioEngine.end() and
  passed to play2d raises "Invalid Native Object"; the new default profile
  plays.
- A rich text of fixed width -1: setContentSize(lk.size(-1, 100)) is
  refused with a log line naming the argument; formatText then lays out the
  text in the width it had.
- lk.Director's setEventDispatcher, setScheduler and setActionManager refuse
  null; the frames after still run.
- gl._texImage2D of 1e9 x 1e9, renderbufferStorage and viewport past the
  driver's maximum, and a negative texture size are refused, each with a log
  line naming the limit.
- writeDataToFile of a 100 MiB Uint8Array is refused by its
  size (the file is not written); a small one is written.
- An error thrown from a function named by 20 million characters is
  reported with that frame cut to a kilobyte and its whole length.
"""
import os
import re
import shutil
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import ATTEMPT_JS, check, report, run, tagged_lines, write  # noqa: E402

GAME = ATTEMPT_JS + r"""
// The GL constants the boot scripts would define.
var GL = {TEXTURE_2D: 0x0DE1, RGBA: 0x1908, UNSIGNED_BYTE: 0x1401, RENDERBUFFER: 0x8D41, RGBA4: 0x8056};
var audio = jsb.SimpleAudioEngine.getInstance();
audio.setEffectsVolume(0.5);
jsb.SimpleAudioEngine.end();
attempt("effectsVolume", function () {
    audio.getEffectsVolume();  // @effectsVolume
});
attempt("playEffect", function () {
    audio.playEffect("tone.wav");  // @playEffect
});
attempt("stopAllEffects", function () {
    audio.stopAllEffects();  // @stopAllEffects
});
var fresh = jsb.SimpleAudioEngine.getInstance();
log("FRESH ENGINE " + (fresh !== audio) + " " + fresh.getEffectsVolume() + " " +
    (fresh.playEffect("tone.wav") !== 0xFEEDBAB));
fresh.stopAllEffects();

var profile = jsb.AudioEngine.getDefaultProfile();
jsb.AudioEngine.end();
attempt("stalePlay", function () {
    jsb.AudioEngine.play2d("tone.wav", false, 1, profile);  // @stalePlay
});
var newProfile = jsb.AudioEngine.getDefaultProfile();
log("FRESH PROFILE " + (newProfile !== profile) + " " +
    (jsb.AudioEngine.play2d("tone.wav", false, 1, newProfile) >= 0));
jsb.AudioEngine.stopAll();

var rich = new lkui.RichText();
rich.ignoreContentAdaptWithSize(false);
rich.setContentSize(lk.size(120, 100));
attempt("richWidth", function () {
    rich.setContentSize(lk.size(-1, 100));  // @richWidth
});
rich.pushBackElement(lkui.RichElementText.create(1, lk.color(255, 255, 255), 255,
                                                 "several words of text in a narrow box", "Arial", 20));
rich.formatText();
var laidOut = rich.getContentSize();
log("RICH TEXT " + laidOut.width + " " + (laidOut.height > 20));

var director = lk.Director.getInstance();
attempt("nullDispatcher", function () {
    director.setEventDispatcher(null);  // @nullDispatcher
});
attempt("nullScheduler", function () {
    director.setScheduler(null);  // @nullScheduler
});
attempt("nullActionManager", function () {
    director.setActionManager(null);  // @nullActionManager
});

attempt("hugeTexture", function () {
    gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 1e9, 1e9, 0, GL.RGBA, GL.UNSIGNED_BYTE, null);  // @hugeTexture
});
attempt("negativeTexture", function () {
    gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, -1, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, null);  // @negativeTexture
});
attempt("hugeRenderbuffer", function () {
    gl.renderbufferStorage(GL.RENDERBUFFER, GL.RGBA4, 1e9, 1);  // @hugeRenderbuffer
});
attempt("hugeViewport", function () {
    gl.viewport(0, 0, 1e9, 1e9);  // @hugeViewport
});
var texture = gl._createTexture();
gl._bindTexture(GL.TEXTURE_2D, texture);
attempt("smallTexture", function () {
    gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(64));
});
gl._deleteTexture(texture);

attempt("hugeWrite", function () {
    lk.FileUtils.getInstance().writeDataToFile(new Uint8Array(100 * 1024 * 1024), "@OUT@/huge.bin");  // @hugeWrite
});
attempt("smallWrite", function () {
    if (!lk.FileUtils.getInstance().writeDataToFile(new Uint8Array(16), "@OUT@/small.bin")) throw new Error("not written");
});
// A function named by 20 million characters: its error report names it in
// a frame cut to a kilobyte, with the frame's whole length.
var hugelyNamed = new Function("return function " + "f".repeat(20000000) +
                               "() { throw new Error('from a long name'); }")();
log("MAIN WENT ON");

var frames = 0;
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
        this.runAction(lk.RotateBy.create(1, 90));
    },
    update: function () {
        if (++frames === 4) log("FRAMES WENT ON " + this.getNumberOfRunningActions());
        if (frames === 5) hugelyNamed();  // @hugelyNamed
    }
});
director.runWithScene(new Game());
"""

# label: (error name, message, the binding's cause line or None).
INVALID = "Invalid Native Object"
EXPECTED = {
    "effectsVolume": ("Error", "js_lark_audioengine_SimpleAudioEngine_getEffectsVolume : " + INVALID, None),
    "playEffect": ("Error", "js_lark_audioengine_SimpleAudioEngine_playEffect : " + INVALID, None),
    "stopAllEffects": ("Error", "js_lark_audioengine_SimpleAudioEngine_stopAllEffects : " + INVALID, None),
    "stalePlay": ("Error", "js_lark_audioengine_AudioEngine_play2d : " + INVALID, None),
    "richWidth": ("Error", "Error processing arguments",
                  "js_lark_LKNode_setContentSize: argument 1 must be a size (finite, not negative), not -1 x 100"),
    "nullDispatcher": ("Error", "js_lark_Director_setEventDispatcher : Error processing arguments",
                       "js_lark_Director_setEventDispatcher: argument 1 must be an object, not null"),
    "nullScheduler": ("Error", "js_lark_Director_setScheduler : Error processing arguments",
                      "js_lark_Director_setScheduler: argument 1 must be an object, not null"),
    "nullActionManager": ("Error", "js_lark_Director_setActionManager : Error processing arguments",
                          "js_lark_Director_setActionManager: argument 1 must be an object, not null"),
    "hugeTexture": ("Error", "Error processing arguments",
                    "JSB_glTexImage2D: argument 4 (1e+09) is past the driver's maximum texture size"),
    "negativeTexture": ("Error", "Error processing arguments",
                        "JSB_glTexImage2D: argument 4 (-1) is a negative size"),
    "hugeRenderbuffer": ("Error", "Error processing arguments",
                         "JSB_glRenderbufferStorage: argument 3 (1e+09) is past the driver's maximum renderbuffer "
                         "size"),
    "hugeViewport": ("Error", "Error processing arguments",
                     "JSB_glViewport: argument 3 (1e+09) is past the driver's maximum viewport size"),
    "hugeWrite": ("Error", "js_lark_LKFileUtils_writeDataToFile : Error processing arguments",
                  "jsb: data of 104857600 bytes is refused"),
}
ACCEPTED = ("smallTexture", "smallWrite")


def write_tone(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(22050)
        out.writeframes(b"\x00\x10" * 2205)


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    files = os.path.join(work, "files")
    os.makedirs(files)
    source = GAME.replace("@OUT@", files)
    write(os.path.join(game, "main.js"), source)
    write_tone(os.path.join(game, "tone.wav"))
    lines = tagged_lines(source)

    env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(work, "data"))
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "8", "--resources", game, timeout=180,
                      env=env)
    check(0 <= status < 128, f"the run exits {status}: {out[-1500:]}")
    check("ERROR: AddressSanitizer" not in out and "runtime error:" not in out, f"a sanitizer report: {out[-3000:]}")
    check("MAIN WENT ON" in out, f"main.js ended at a refused call: {out[-1500:]}")
    results = {}
    for line in out.splitlines():
        if line.startswith("REFUSED ") or line.startswith("ACCEPTED "):
            fields = line.split(" ", 1)[1].split("|")
            results[fields[0]] = fields[1:] if line.startswith("REFUSED ") else "accepted"
    out_lines = out.splitlines()
    for label, (name, message, cause) in EXPECTED.items():
        got = results.get(label, "missing")
        check(got == [name, message, "main.js", str(lines[label])],
              f"{label}: {got}, not {[name, message, 'main.js', str(lines[label])]}")
        if cause is not None:
            check(any(cause in line for line in out_lines), f"{label}: no log line saying {cause!r}")
    for label in ACCEPTED:
        check(results.get(label) == "accepted", f"{label}: {results.get(label, 'missing')}")

    check("FRESH ENGINE true 0.5" not in out, "the new simple audio engine kept the ended one's volume")
    check(re.search(r"FRESH ENGINE true [0-9.]+ true", out) is not None,
          f"getInstance after end gave no working engine: {out[-1500:]}")
    check("FRESH PROFILE true true" in out, f"the new default profile does not play: {out[-1500:]}")
    rich = re.search(r"RICH TEXT (\S+) (\S+)", out)
    check(rich is not None and rich.groups() == ("120", "true"),
          f"the rich text did not keep its width and wrap: {rich.groups() if rich else out[-1500:]}")
    check("FRAMES WENT ON 1" in out, f"the frames after the refusals did not run: {out[-1500:]}")
    frames = [line for line in out_lines if line.startswith("    at fff")]
    # The name, "@", the file and the place: a little past 20 million bytes.
    check(len(frames) == 1 and len(frames[0]) < 1100 and
          re.search(r" \.\.\. \(cut: 200000\d\d bytes in all\)$", frames[0]) is not None,
          f"the hugely named frame is not cut with its length: {[f[-60:] for f in frames]}")
    check(any(f"main.js:{lines['hugelyNamed']}:" in line for line in out_lines),
          "the frame that called the hugely named function is not in the report")
    check(not os.path.exists(os.path.join(files, "huge.bin")), "the refused buffer was written")
    check(os.path.getsize(os.path.join(files, "small.bin")) == 16 if os.path.exists(
        os.path.join(files, "small.bin")) else False, "the small buffer was not written")

    return report("pelu refuses stale natives and values outside their domain at the game's line: ok")


if __name__ == "__main__":
    sys.exit(main())
