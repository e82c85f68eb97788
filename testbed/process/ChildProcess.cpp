#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace quorvel::testbed {
namespace {

// Owns the file actions of one spawn.
class FileActions {
  public:
    FileActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

  private:
    posix_spawn_file_actions_t m_actions{};
};

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, Output output) {
    if (argv.empty()) {
        throw std::runtime_error("no program to start");
    }
    std::vector<char*> args;
    for (auto& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    FileActions actions;
    int pipeEnds[2] = {-1, -1};
    if (output == Output::Pipe) {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot start " + argv[0] + ": no pipe");
        }
        ::posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], STDOUT_FILENO);
    } else if (output == Output::Discard) {
        ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const int rc = ::posix_spawn(&m_pid, args[0], actions.get(), nullptr, args.data(), environ);
    if (pipeEnds[1] >= 0) {
        ::close(pipeEnds[1]);
    }
    m_output = pipeEnds[0];
    if (rc != 0) {
        m_pid = -1;
        closeOutput();
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) {
        stop();
    }
    closeOutput();
}

// SIGTERM, and SIGKILL for a child that has not ended five seconds later: an owner that goes
// never waits without end.
void ChildProcess::stop() {
    signal(SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_status = status;
            return;
        }
        if (ended < 0 && errno != EINTR) {
            return; // not our child any more: nothing to reap
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signal(SIGKILL);
    wait();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_output(std::exchange(other.m_output, -1)),
      m_status(std::exchange(other.m_status, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        ChildProcess gone(std::move(*this));
        m_pid = std::exchange(other.m_pid, -1);
        m_output = std::exchange(other.m_output, -1);
        m_status = std::exchange(other.m_status, std::nullopt);
    }
    return *this;
}

void ChildProcess::closeOutput() {
    if (m_output >= 0) {
        ::close(m_output);
        m_output = -1;
    }
}

std::optional<std::string> ChildProcess::readLine() {
    if (m_output < 0) {
        return std::nullopt;
    }
    std::string line;
    for (char c = 0;;) {
        const ssize_t got = ::read(m_output, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != 1) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
}

void ChildProcess::signal(int signalNumber) {
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, signalNumber);
    }
}

int ChildProcess::wait() {
    if (m_pid <= 0) {
        return -1; // moved from: waitpid(-1) would take any child
    }
    if (!m_status) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = status;
    }
    return *m_status;
}

std::optional<int> RunAndWait(std::vector<std::string> argv, ChildProcess::Output output) {
    try {
        ChildProcess child(std::move(argv), output);
        const int status = child.wait();
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace quorvel::testbed
