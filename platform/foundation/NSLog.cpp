#include "platform/foundation/NSLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <syslog.h>
#include <unistd.h>

// Never destroyed: objects saving their state from static destructors at exit still log.
static std::mutex& logLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

static std::function<void(const std::string&)>& logObserver()
{
    static auto* observer = new std::function<void(const std::string&)>;
    return *observer;
}

void NSLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        vsnprintf(line.data(), line.size() + 1, format, arguments);
    va_end(arguments);

    std::lock_guard guard(logLock());
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("zorvanta", LOG_PID, LOG_USER); });
    syslog(LOG_NOTICE, "%s", line.c_str());
    if (isatty(STDERR_FILENO))
        fprintf(stderr, "zorvanta: %s\n", line.c_str());
    if (logObserver())
        logObserver()(line);
}

void NSLogSetObserver(std::function<void(const std::string& line)> observer)
{
    std::lock_guard guard(logLock());
    logObserver() = std::move(observer);
}
