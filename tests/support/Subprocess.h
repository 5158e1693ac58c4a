#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A child program started by a test, with the test's environment. Killed if still
// running when the object goes.
class Subprocess {
public:
    explicit Subprocess(std::vector<std::string> arguments);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool isRunning() const { return m_pid > 0; }
    // The exit status, or -1 when it did not exit normally.
    int wait();
    void kill(int signal);
    // Reads its standard output up to and including the next newline ("" at end of file).
    std::string readLine();

private:
    pid_t m_pid { -1 };
    int m_stdout { -1 };
};

// Runs a program to the end and returns what it wrote to standard output, and its exit status.
std::string runAndCapture(std::vector<std::string> arguments, int* exitStatus = nullptr);
