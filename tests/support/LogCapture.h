#pragma once

#include "platform/foundation/NSLog.h"

#include <mutex>
#include <string>
#include <vector>

// Collects every line NSLog writes while it lives; lines may come from any thread.
class LogCapture {
public:
    LogCapture()
    {
        NSLogSetObserver([this](const std::string& line) {
            std::lock_guard guard(m_lock);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() { NSLogSetObserver(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines()
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }
    // Every line, each ended by a line break.
    std::string text()
    {
        std::string all;
        for (const auto& line : lines())
            all += line + "\n";
        return all;
    }
    // How many lines hold `text`.
    int count(const std::string& text)
    {
        int found = 0;
        for (const auto& line : lines()) {
            if (line.find(text) != std::string::npos)
                ++found;
        }
        return found;
    }
    bool contains(const std::string& text) { return count(text) > 0; }
    void clear()
    {
        std::lock_guard guard(m_lock);
        m_lines.clear();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};
