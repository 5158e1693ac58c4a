#pragma once

#include <mutex>

// One lock per class, for the design's synchronised-on-the-class sections. Recursive, as those sections are.
// Leaked so that a thread still inside such a section at process exit never meets a destroyed mutex.
template <class T> std::recursive_mutex& classLock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}
