#pragma once

#include <functional>
#include <string>

// Diagnostic lines go to the system log (syslog, so journald where it runs), and to
// standard error as well when that is a terminal. Callable from any thread.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every logged line is also handed to this observer, if one is set; tests read the log through it.
void NSLogSetObserver(std::function<void(const std::string& line)>);
