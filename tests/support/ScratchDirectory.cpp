#include "tests/support/ScratchDirectory.h"

#include "platform/foundation/NSFileManager.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvanta-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
    ::setenv("ZORVANTA_DATA_DIR", m_path.c_str(), 1);
}

ScratchDirectory::~ScratchDirectory()
{
    // A test may have made folders read-only; give the rights back so they can go.
    std::error_code code;
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, code);
         !code && it != std::filesystem::recursive_directory_iterator(); it.increment(code))
        ::chmod(it->path().c_str(), 0755);
    ::chmod(m_path.c_str(), 0755);
    NSFileManager::removeItemAtPath(m_path);
    ::unsetenv("ZORVANTA_DATA_DIR");
}
