// testbed/process: children that are started, read, waited for and never left behind.
#include "process/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace quorvel::testbed {
namespace {

TEST(ChildProcess, ExitCodesAndOutput) {
    EXPECT_EQ(RunAndWait({"/bin/sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(RunAndWait({"/bin/sh", "-c", "kill -9 $$"}), std::nullopt);
    EXPECT_EQ(RunAndWait({"/no/such/program"}), std::nullopt);
    EXPECT_THROW(ChildProcess({"/no/such/program"}), std::runtime_error);

    ChildProcess child({"/bin/sh", "-c", "printf 'one\\ntwo'"}, ChildProcess::Output::Pipe);
    EXPECT_EQ(child.readLine(), "one");
    EXPECT_EQ(child.readLine(), "two");
    EXPECT_EQ(child.readLine(), std::nullopt);
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(child.wait(), status);
}

TEST(ChildProcess, NoneOutlivesItsOwner) {
    pid_t pid = -1;
    {
        ChildProcess sleeper({"/bin/sleep", "600"});
        pid = sleeper.pid();
        ChildProcess moved = std::move(sleeper); // the moved-from one neither kills nor waits
        EXPECT_EQ(sleeper.wait(), -1);
        EXPECT_EQ(::kill(pid, 0), 0);
    }
    // Ended and reaped: not even a zombie is left under that id.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
} // namespace quorvel::testbed
