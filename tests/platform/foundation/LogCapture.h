#pragma once

#include "platform/foundation/NSLog.h"

#include <mutex>
#include <string>

// Collects every line logged while it lives; lines may come from any thread.
class LogCapture {
public:
    LogCapture()
    {
        NSLogSetObserver([this](const std::string& line) {
            std::lock_guard guard(m_lock);
            m_text += line + "\n";
        });
    }
    ~LogCapture() { NSLogSetObserver(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text()
    {
        std::lock_guard guard(m_lock);
        return m_text;
    }
    void clear()
    {
        std::lock_guard guard(m_lock);
        m_text.clear();
    }

private:
    std::mutex m_lock;
    std::string m_text;
};
