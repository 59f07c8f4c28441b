#pragma once

// The machine's load while a benchmark runs, printed beside its figures so
// that a slow run on a busy machine reads as such.

#include <cstdio>
#include <string>

namespace bench {

// The three load averages, as Linux tells them (through Wine's view of its
// root under Wine), or "unknown".
inline std::string LoadAverage() {
    std::FILE* file = std::fopen("Z:\\proc\\loadavg", "r");
    if (file == nullptr) file = std::fopen("/proc/loadavg", "r");
    if (file == nullptr) return "unknown";
    char line[128] = {};
    if (std::fgets(line, sizeof line, file) == nullptr) line[0] = 0;
    std::fclose(file);
    std::string text(line);
    size_t end = 0;
    for (int i = 0; i < 3 && end != std::string::npos; ++i) end = text.find(' ', end + 1);
    return text.substr(0, end);
}

}  // namespace bench
