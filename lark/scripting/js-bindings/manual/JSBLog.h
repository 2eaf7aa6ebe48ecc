// jsb_log: the script host's log sink.
//
// Script `log` calls, engine error reports and compile failures go here. A
// script error that is printed nowhere is a failure reported as success, so
// the text goes to the engine log (one line per call, at most 16384
// characters formatted; a trailing line feed is dropped since the engine log
// adds its own).
#pragma once

constexpr int kJsbLogMaxLength = 16384;

void jsb_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
