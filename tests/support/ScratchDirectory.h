#pragma once

#include <string>

// A fresh folder for one test, removed again when the test ends. While it lives,
// ZORVANTA_DATA_DIR points at it, so the application's home and shared container are inside.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
