#include "tests/support/Subprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Subprocess::Subprocess(std::vector<std::string> arguments)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int result = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_stdout = pipeFds[0];
    if (result != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

Subprocess::~Subprocess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_stdout >= 0)
        ::close(m_stdout);
}

int Subprocess::wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Subprocess::kill(int signal)
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

std::string Subprocess::readLine()
{
    std::string line;
    char c;
    while (true) {
        ssize_t n = ::read(m_stdout, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        line += c;
        if (c == '\n')
            break;
    }
    return line;
}

std::string runAndCapture(std::vector<std::string> arguments, int* exitStatus)
{
    Subprocess process(std::move(arguments));
    std::string output;
    for (std::string line = process.readLine(); !line.empty(); line = process.readLine())
        output += line;
    int status = process.wait();
    if (exitStatus)
        *exitStatus = status;
    return output;
}
