// The audio log line: "E/Tag (line): message", a level letter (E, W, I, D),
// the class that speaks and the source line, through the engine log.
#pragma once

#include "lark/core/Log.h"

#define LARK_SOUND_LOG(level, tag, format, ...) \
    ::lark::log(level "/" tag " (%d): " format, __LINE__, ##__VA_ARGS__)
