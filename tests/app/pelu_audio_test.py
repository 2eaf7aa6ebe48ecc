#!/usr/bin/env python3
"""pelu plays audio on a machine with or without a sound device.

Usage: pelu_audio_test.py PELU_EXECUTABLE WORK_DIR

Runs pelu headless over a game whose main.js plays a short tone through
jsb.AudioEngine (and waits for its finish callback) and an effect through
jsb.SimpleAudioEngine: once without ALSOFT_DRIVERS, where pelu picks the
default device or, without one, OpenAL Soft's null output, and once with
the caller's own ALSOFT_DRIVERS, which pelu leaves alone. Either way the
audio calls succeed and pelu exits cleanly.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import wave

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_tone(path, seconds=0.05, frequency=440.0, rate=44100):
    frames = int(seconds * rate)
    samples = (int(16000 * math.sin(2 * math.pi * frequency * i / rate)) for i in range(frames))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples))


MAIN = """
var id = jsb.AudioEngine.play2d('tone.wav');
log('AUDIO play2d ' + id);
jsb.AudioEngine.setFinishCallback(id, function (doneId, path) { log('AUDIO finished ' + doneId + ' ' + path); });
var effect = jsb.SimpleAudioEngine.getInstance().playEffect('tone.wav');
log('AUDIO effect ' + (effect < 0xFEEDBAB ? 'played' : 'refused ' + effect));
"""


def run(pelu, game, drivers):
    env = dict(os.environ)
    env.pop("ALSOFT_DRIVERS", None)
    if drivers is not None:
        env["ALSOFT_DRIVERS"] = drivers
    result = subprocess.run([pelu, "--headless", "--frames", "600", "--resources", game],
                            capture_output=True, text=True, timeout=120, env=env)
    return result.returncode, result.stdout + result.stderr


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    write(os.path.join(game, "script", "jsb_prepare.js"), "")
    write(os.path.join(game, "script", "jsb_boot.js"), "")
    write(os.path.join(game, "main.js"), MAIN)
    write_tone(os.path.join(game, "tone.wav"))

    for drivers, choice in [(None, ("the default device", "OpenAL Soft's null output")),
                            ("null", ("the back ends ALSOFT_DRIVERS names",))]:
        label = "ALSOFT_DRIVERS=%s" % drivers if drivers is not None else "no ALSOFT_DRIVERS"
        status, out = run(pelu, game, drivers)
        check(status == 0, f"{label}: pelu exits {status}: {out[-800:]}")
        check(any("pelu: audio plays through " + c in out for c in choice),
              f"{label}: no audio choice among {choice}: {out[:400]}")
        check("AUDIO play2d 0" in out, f"{label}: play2d did not start the tone: {out[-800:]}")
        check("AUDIO finished 0 tone.wav" in out, f"{label}: the finish callback did not reach the script")
        check("AUDIO effect played" in out, f"{label}: the effect did not play: {out[-800:]}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
