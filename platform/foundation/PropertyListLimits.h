#pragma once

#include <cstddef>

// What a property list may hold once read, whichever its format. A settings file is outside
// input (another program, a sync tool or a damaged disk may have left it), so these bounds
// keep any file from exhausting the stack, the memory or the time of the process that reads it.
struct PropertyListLimits {
    // Containers inside containers; ours nest three deep at most.
    static constexpr int maximumDepth = 64;
    // Every object as read, keys included: a reference shared by many containers counts
    // once for each of them.
    static constexpr size_t maximumObjects = 100000;
    // The string and data bytes as read, shared references counted each time; also the
    // largest file read at all.
    static constexpr size_t maximumBytes = 64 * 1024 * 1024;
};
