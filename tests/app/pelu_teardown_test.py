#!/usr/bin/env python3
"""Background music played through the end of a run, and what script lets
go while the frames are stopped.

Usage: pelu_teardown_test.py PELU_EXECUTABLE WORK_DIR

The most ordinary game there is plays background music and ends. Each game
below does so a way games do (music playing, music stopped, with effects and
jsb.AudioEngine sounds, with life-cycle events, across __restartVM()), and
the run's end takes the engine down in order: the scripts stop, what they let
go goes, the audio engines end while the director's scheduler still exists,
then the director. Each run ends with status 0 and no sanitizer report.

Then a node a "game_on_hide" listener makes and lets go is gone by the time
"game_on_show" is heard: frames stopped in the background still drain, with
the application active (the director stopped) and inactive (no frame at all).
"""
import math
import os
import shutil
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, game, report  # noqa: E402

REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")

# The four lines of the game, then what each variant adds.
MUSIC_JS = """var audio = jsb.SimpleAudioEngine.getInstance();
audio.playBackgroundMusic('m.wav', true);
log('MUSIC ' + audio.isBackgroundMusicPlaying());
lk.Director.getInstance().runWithScene(new lk.Scene());
"""

STOPPED_JS = MUSIC_JS + """audio.stopBackgroundMusic();
log('STOPPED ' + audio.isBackgroundMusicPlaying());
"""

EFFECTS_JS = MUSIC_JS + """var effect = audio.playEffect('m.wav', true);
log('EFFECT ' + (effect < 0xFEEDBAB));
var sound = jsb.AudioEngine.play2d('m.wav', true);
jsb.AudioEngine.setFinishCallback(sound, function () { log('NEVER: a looping sound finished'); });
log('SOUND ' + sound);
"""

# Boots twice: the first boot's music, effect and sound are playing when it
# restarts, the second's when the run ends.
RESTART_JS = """var store = sys.localStorage;
var boots = Number(store.getItem('boots') || 0) + 1;
store.setItem('boots', String(boots));
log('BOOT ' + boots);
""" + EFFECTS_JS + """if (boots === 1) {
    __restartVM();
}
"""

# The node a hide listener makes is the frame's to let go: by the show it is
# gone, whether the frames in between were stopped or not drawn at all.
BACKGROUND_JS = MUSIC_JS + """var hidden = null;
var dispatcher = lk.Director.getInstance().getEventDispatcher();
dispatcher.addCustomListener('game_on_hide', function () {
    hidden = new lk.Node();
    log('HIDDEN NODE VALID ' + __isObjectValid(hidden));
});
dispatcher.addCustomListener('game_on_show', function () {
    log('SHOWN NODE VALID ' + __isObjectValid(hidden));
});
"""

# name: (main.js, extra pelu arguments, lines the run must print)
GAMES = {
    "music": (MUSIC_JS, [], ["MUSIC true"]),
    "stopped": (STOPPED_JS, [], ["MUSIC true", "STOPPED false"]),
    "effects": (EFFECTS_JS, [], ["MUSIC true", "EFFECT true", "SOUND 0"]),
    "lifecycle": (EFFECTS_JS, ["--lifecycle", "5:resign,6:background,12:foreground,13:active,20:resign,"
                                             "21:background"], ["MUSIC true", "EFFECT true", "SOUND 0"]),
    "restart": (RESTART_JS, [], ["BOOT 1", "BOOT 2", "MUSIC true", "EFFECT true"]),
    "stopped frames drain": (BACKGROUND_JS, ["--lifecycle", "5:background,12:foreground"],
                             ["HIDDEN NODE VALID true", "SHOWN NODE VALID false"]),
    # Resigning pauses the director: a tick every 15 turns (4 a second).
    "inactive ticks drain": (BACKGROUND_JS, ["--lifecycle", "4:resign,5:background,40:foreground,41:active"],
                             ["HIDDEN NODE VALID true", "SHOWN NODE VALID false"]),
}


def write_music(path, seconds=1.0, rate=22050):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                                 for i in range(int(seconds * rate))))


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    for name, (main_js, arguments, expected) in GAMES.items():
        folder = game(work, name.replace(" ", "-"), {"main.js": main_js})
        write_music(os.path.join(folder, "m.wav"))
        env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(folder, "data"))
        status, out = bounded_run(pelu, "--headless", "--fixed-step", "--frames", "60", *arguments,
                                  "--resources", folder, env=env)
        reported = [line for line in out.splitlines() if any(r in line for r in REPORTS)]
        check(not reported, f"{name}: a sanitizer report at the end: {reported[:3]}\n{out[-3000:]}")
        check(status == 0, f"{name}: pelu ended with status {status}: {out[-1500:]}")
        lines = out.splitlines()
        for line in expected:
            check(line in lines, f"{name}: no line {line!r}: {out[-1500:]}")
        check("NEVER: a looping sound finished" not in lines, f"{name}: a looping sound reported its end")
    return report("background music through the end, and stopped frames draining: clean")


if __name__ == "__main__":
    sys.exit(main())
