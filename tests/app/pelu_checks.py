"""Shared by the pelu end-to-end tests: collected failures, running pelu
(bounded in time), its last line of output, the tagged lines of a script,
writing game files (and games that write files), and calls a game expects
the engine to refuse."""
import os
import shutil
import subprocess

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(pelu, *args, timeout=120, cwd=None, env=None):
    """Runs pelu (in cwd and env, when given); its exit status and its
    output (standard output, then error)."""
    result = subprocess.run([pelu, *args], capture_output=True, text=True, timeout=timeout, cwd=cwd, env=env)
    return result.returncode, result.stdout + result.stderr


def bounded_run(pelu, *args, timeout=90, env=None):
    """As run, but a run that does not end within timeout is a result, not
    an exception: status None and what it printed until then."""
    try:
        return run(pelu, *args, timeout=timeout, env=env)
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout or ""
        if isinstance(out, bytes):
            out = out.decode("utf-8", "replace")
        return None, f"{out}\npelu did not end within {timeout} s"


def last_line(out):
    """The last line of the output that is not blank."""
    lines = [line for line in out.splitlines() if line.strip()]
    return lines[-1] if lines else ""


def tagged_lines(source):
    """{label: line number} of the lines of a script tagged "// @label"."""
    lines = {}
    for number, line in enumerate(source.split("\n"), start=1):
        if "// @" in line:
            lines[line.split("// @")[1].strip()] = number
    return lines


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def game(work, name, files):
    """A game folder work/name holding files ({path in the game: text})."""
    folder = os.path.join(work, name)
    for file_name, text in files.items():
        write(os.path.join(folder, file_name), text)
    return folder


def file_writing_game(work, main_js):
    """Empties work and makes a game folder in it whose main.js is main_js
    with @OUT@ replaced by a folder for the files the game writes; the game
    folder, its main.js path and the files folder."""
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    folder = os.path.join(work, "game")
    path = os.path.join(folder, "main.js")
    write(path, main_js.replace("@OUT@", files))
    return folder, path, files


# A main.js function that makes one call and logs whether it was accepted
# or what it threw: "REFUSED <label>|<error name>|<message>|<file>|<line>".
ATTEMPT_JS = """
function attempt(label, call) {
    try {
        call();
        log("ACCEPTED " + label);
    } catch (e) {
        var file = String(e.fileName).split("/").pop();
        log("REFUSED " + label + "|" + e.name + "|" + e.message + "|" + file + "|" + e.lineNumber);
    }
}
"""


def cause_logged_before(out_lines, binding, cause):
    """Whether a binding error line of `binding` ("jsb: ERROR: File ...,
    Function: <binding>") follows a line holding `cause`: the reason a
    conversion gives for refusing the argument. Lines of the WebSocket
    threads (their failed connections) may come in between."""
    for index, line in enumerate(out_lines):
        if line.startswith("jsb: ERROR: File ") and line.endswith(f", Function: {binding}"):
            previous = index - 1
            while previous >= 0 and out_lines[previous].startswith("WebSocket: "):
                previous -= 1
            if previous >= 0 and cause in out_lines[previous]:
                return True
    return False


def refused_in_update_js(call):
    """The end of a main.js whose game makes `call` (a statement, tagged
    "// @inUpdate") in its third frame's update without catching it,
    logging what check_refused_in_update reads."""
    return """
var frames = 0;
var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        frames++;
        if (frames === 3) {
            log("FRAME 3 CALLS");
            %s  // @inUpdate
            log("AFTER THE CALL");
        }
        if (frames === 6) {
            log("FRAME 6 RUNS");
        }
    }
});
lk.Director.getInstance().runWithScene(new Game());
""" % call


def check_refused_in_update(out, line, message):
    """A refused call the game does not catch in a frame's update (its
    main.js logs "FRAME 3 CALLS" before the call on `line`, "AFTER THE CALL"
    after it, "FRAME 6 RUNS" three frames later): the error is reported at
    main.js and its line, the update goes no further and later frames run."""
    check(f"main.js:{line}:" in out and message in out,
          f"the frame's error is not reported at main.js:{line}: {out[-1500:]}")
    check("FRAME 3 CALLS" in out and "AFTER THE CALL" not in out, "the update went on past the refused call")
    check("FRAME 6 RUNS" in out, f"later frames did not run: {out[-1500:]}")

# The same, logging what the call gave: "ACCEPTED <label> <result>", or
# "REFUSED <label>|<message>|<file>|<line>".
ATTEMPT_RESULT_JS = """
function attempt(label, call) {
    try {
        log("ACCEPTED " + label + " " + call());
    } catch (e) {
        var file = String(e.fileName).split("/").pop();
        log("REFUSED " + label + "|" + e.message + "|" + file + "|" + e.lineNumber);
    }
}
"""


def report(ok_message):
    """Prints the failures, or the ok message; the exit status."""
    if failures:
        print("\n".join(failures))
        return 1
    print(ok_message)
    return 0
