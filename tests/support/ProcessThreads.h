// How many threads this process has now (its entries in /proc/self/task).
#pragma once

#include <dirent.h>

namespace lark {
namespace test {

inline int processThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

}  // namespace test
}  // namespace lark
