#!/usr/bin/env python3
"""Every engine thread's work, and every callback a C library makes on one,
stops what it throws.

An exception that leaves a thread's body ends the process, and one thrown
through libcurl or libwebsockets leaves the library unusable. The engine
starts its threads through ThreadStart, which runs each body through
runCaught (lark/base/CaughtWork.h); callbacks run through callbackCaught.
This check sweeps lark/ and app/ and refuses:

- a thread started any other way (std::thread with a body, std::jthread,
  std::async, pthread_create) outside lark/base/ThreadStart.cpp;
- a thread start whose owner says nothing when its body throws: it passes
  a failure reporter (the lambda after the body), or the function its body
  runs guards each piece of work itself (runCaught), or it is listed in
  LOG_ONLY with the reason a log line is all there is to report;
- a libcurl callback (CURLOPT_...FUNCTION) or libwebsockets protocol
  callback whose definition does not run its work through callbackCaught or
  runCaught.

It prints every site it reached, so that a new one shows in the list.

Usage: check-thread-bodies.py --root TREE
"""

import argparse
import os
import re
import sys

FOLDERS = ("lark", "app")
SOURCE_SUFFIXES = (".cpp", ".h", ".mm")
THREAD_START_FILE = os.path.join("lark", "base", "ThreadStart.cpp")

# Thread kinds whose body has no request, connection or task to fail: what
# ThreadStart logs is their whole report.
LOG_ONLY = {
    "ScriptWatchdog": "the watch ends: scripts run on without its time limit",
    "AudioPlayer": "one player's stream stops: the source plays what was queued and goes quiet",
    "CDAudioManager": "the audio manager's preparation stops: its line says so",
    "CDSoundEngine": "a batch of sound loads stops: the sounds not loaded do not play",
    "VoiceRecorder": "one recording's capture stops: what was captured stays",
}

RAW_THREAD = [
    (re.compile(r"\bstd::thread\s*\(\s*[^)\s]"), "std::thread with a body"),
    (re.compile(r"\bstd::thread\s+\w+\s*[({]\s*[^)}\s]"), "std::thread with a body"),
    (re.compile(r"\bstd::jthread\b"), "std::jthread"),
    (re.compile(r"\bstd::async\s*\("), "std::async"),
    (re.compile(r"\bpthread_create\s*\("), "pthread_create"),
]
THREAD_START = re.compile(r"ThreadStart::(start|startDetached)\s*\(")
CURL_CALLBACK = re.compile(
    r"CURLOPT_(?:WRITE|HEADER|XFERINFO|READ|PROGRESS|DEBUG|SEEK|SOCKOPT|OPENSOCKET|CLOSESOCKET|"
    r"SSL_CTX|PREREQ|TRAILER|INTERLEAVE|FNMATCH_|CHUNK_BGN_|CHUNK_END_)FUNCTION\s*,\s*&?([\w:]+)")
LWS_CALLBACK = re.compile(r"\.callback\s*=\s*&?([\w:]+)\s*;")
GUARDS = ("runCaught(", "callbackCaught(")


def strip_comments(text):
    """The text with comments and string contents blanked (line numbers kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def call_arguments(text, open_paren):
    """The (start, end) spans of the top-level arguments of the call whose
    "(" is at open_paren."""
    depth, start, spans = 0, open_paren + 1, []
    for i in range(open_paren, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                spans.append((start, i))
                return [span for span in spans if text[span[0]:span[1]].strip()]
        elif c == "," and depth == 1:
            spans.append((start, i))
            start = i + 1
    return spans


def function_body(text, name):
    """The body of the function `name` (last component) defined in text, or None."""
    short = name.split("::")[-1]
    for match in re.finditer(r"\b" + re.escape(short) + r"\s*\(", text):
        # A definition: the parameter list is followed by a body.
        args_end = match.end() - 1
        depth = 0
        for i in range(args_end, len(text)):
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
                if depth == 0:
                    args_end = i
                    break
        rest = text[args_end + 1:]
        head = re.match(r"\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{", rest)
        if head is None:
            continue
        start = args_end + 1 + head.end() - 1
        depth = 0
        for i in range(start, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    return text[start:i + 1]
    return None


def guarded(body):
    return body is not None and any(guard in body for guard in GUARDS)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def is_failure_reporter(argument):
    return argument.startswith("[")


def body_runs_guarded_work(body_argument, text, sibling_texts, depth=3):
    """Whether the body lambda guards its pieces of work itself, or a
    function it calls (a few calls down) does."""
    if guarded(body_argument):
        return True
    if depth == 0:
        return False
    # `[this] { run(); }` and the like: the functions it calls.
    for called in set(re.findall(r"([\w:]+)\s*\(", body_argument)):
        for source in [text, *sibling_texts]:
            body = function_body(source, called)
            if body is not None and body_runs_guarded_work(body, text, sibling_texts, depth - 1):
                return True
    return False


def sibling_sources(root, path):
    """The other sources of the same class (Foo.cpp, FooService.cpp...)."""
    folder = os.path.dirname(path)
    stem = os.path.basename(path).split(".")[0]
    texts = []
    for name in sorted(os.listdir(os.path.join(root, folder))):
        if name.startswith(stem) and name.endswith(SOURCE_SUFFIXES) and os.path.join(folder, name) != path:
            with open(os.path.join(root, folder, name), encoding="utf-8", errors="replace") as f:
                texts.append(strip_comments(f.read()))
    return texts


def sweep(root):
    problems, reached = [], []
    for folder in FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(directory, name)
                path = os.path.relpath(full, root)
                with open(full, encoding="utf-8", errors="replace") as f:
                    raw = f.read()
                check_file(root, path, raw, strip_comments(raw), problems, reached)
    return problems, reached


def check_file(root, path, raw, text, problems, reached):
    if path != THREAD_START_FILE:
        for pattern, what in RAW_THREAD:
            for match in pattern.finditer(text):
                problems.append(f"{path}:{line_of(text, match.start())}: {what}: start threads through "
                                "ThreadStart, which stops what their body throws")
    for match in THREAD_START.finditer(text):
        if path == THREAD_START_FILE:
            break  # its own overloads forward to each other
        spans = call_arguments(text, match.end() - 1)
        args = [text[a:b].strip() for a, b in spans]
        where = f"{path}:{line_of(text, match.start())}"
        body_index = 2 if match.group(1) == "start" else 1
        if len(args) <= body_index:
            continue  # a declaration
        kind_span = spans[body_index - 1]
        kind = raw[kind_span[0]:kind_span[1]].strip().strip('"')
        rest = args[body_index + 1:]
        if any(is_failure_reporter(a) for a in rest):
            reached.append(f"{where}: thread {kind}: reports a failure of its body")
        elif body_runs_guarded_work(args[body_index], text, sibling_sources(root, path)):
            reached.append(f"{where}: thread {kind}: guards each piece of its work")
        elif kind in LOG_ONLY:
            reached.append(f"{where}: thread {kind}: its line only ({LOG_ONLY[kind]})")
        else:
            problems.append(f"{where}: thread {kind}: nothing reports what its body throws; pass a failure "
                            "reporter, guard its work with runCaught, or say why a line is enough")
    for pattern, what in ((CURL_CALLBACK, "libcurl callback"), (LWS_CALLBACK, "libwebsockets callback")):
        if pattern is LWS_CALLBACK and "lws" not in text:
            continue
        for match in pattern.finditer(text):
            name = match.group(1)
            where = f"{path}:{line_of(text, match.start())}"
            body = function_body(text, name)
            if body is None:
                for sibling in sibling_sources(root, path):
                    body = function_body(sibling, name)
                    if body is not None:
                        break
            if guarded(body):
                reached.append(f"{where}: {what} {name}: guarded")
            else:
                problems.append(f"{where}: {what} {name}: its work does not run through callbackCaught; "
                                "an exception would cross the library")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True)
    options = parser.parse_args()
    problems, reached = sweep(options.root)
    for line in reached:
        print(line)
    for line in problems:
        print("REFUSED " + line)
    print(f"thread bodies: {len(reached)} sites reached, {len(problems)} refused")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
