#pragma once

#include "platform/foundation/NSLog.h"

#include <string>
#include <vector>

// Collects what NSLog writes while it lives.
class LogCapture {
public:
    LogCapture()
    {
        NSLogSetObserver([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~LogCapture() { NSLogSetObserver(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How many lines hold `text`.
    int count(const std::string& text) const
    {
        int found = 0;
        for (const auto& line : m_lines) {
            if (line.find(text) != std::string::npos)
                ++found;
        }
        return found;
    }
    bool contains(const std::string& text) const { return count(text) > 0; }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};
