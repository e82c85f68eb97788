// Starting a helper program and waiting for it, for the test bench and the tests (the program
// itself starts processes through platform::ProcessLauncher, by the Windows command-line rules).
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel::testbed {

// A child started with posix_spawn: argv[0] is the program's path (no search, no shell), the
// environment is this process's own. A child still running when its owner goes is sent SIGTERM
// (SIGKILL if it has not ended 5 s later) and reaped, so none outlives the test or tool that
// started it.
class ChildProcess {
  public:
    enum class Output {
        Inherit, // standard output and error as this process's
        Discard, // both to /dev/null
        Pipe,    // standard output into a pipe, read with readLine(); error as this process's
    };

    // Throws std::runtime_error naming the program when it cannot be started.
    explicit ChildProcess(std::vector<std::string> argv, Output output = Output::Inherit);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // One line of the piped output without its LF; nullopt at its end (or without a pipe).
    std::optional<std::string> readLine();
    // Closes the read end of the pipe (a child that writes on then gets SIGPIPE).
    void closeOutput();
    // Sends the signal; the child is still to be waited for.
    void signal(int signalNumber);
    // Waits for its end and returns waitpid's status (WIFEXITED etc.); again: the same status.
    int wait();

  private:
    void stop();

    pid_t m_pid = -1;
    int m_output = -1; // read end of the pipe
    std::optional<int> m_status;
};

// Starts the program and waits for its end: its exit code, or nullopt when it could not be
// started or was ended by a signal.
std::optional<int> RunAndWait(std::vector<std::string> argv,
                              ChildProcess::Output output = ChildProcess::Output::Inherit);

} // namespace quorvel::testbed
