// standin-im's command line as the chat command line meets it: a stale socket, two launches at
// once with no service running, and arguments it must refuse.
#include "StandinIm.h"
#include "im/posix/ImWindowProtocol.h"
#include "process/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

class StandinCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = "/tmp/qimcli-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        ::setenv("QUORVEL_REGISTRY", (m_dir / "registry").c_str(), 1);
        ::setenv("QUORVEL_IM_SOCKET", socket().c_str(), 1);
        ::setenv("QUORVEL_IM_DIR", (m_dir / "im").c_str(), 1);
        ::setenv("QUORVEL_IM_IDLE_SECONDS", "60", 1);
    }
    void TearDown() override {
        EXPECT_EQ(run({"stop"}), 0);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path socket() const { return m_dir / "im.sock"; }

    static std::vector<std::string> command(const std::vector<std::string>& args) {
        std::vector<std::string> all = {QUORVEL_STANDIN_IM_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    static testbed::ChildProcess start(const std::vector<std::string>& args) {
        return testbed::ChildProcess(command(args), testbed::ChildProcess::Output::Discard);
    }
    // Its exit code; -1 when it ended otherwise.
    static int wait(testbed::ChildProcess& child) {
        const int status = child.wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static int run(const std::vector<std::string>& args) {
        return testbed::RunAndWait(command(args), testbed::ChildProcess::Output::Discard)
            .value_or(-1);
    }

    std::vector<std::string> windows() const {
        const auto answer = im::posix::ImRequest(socket(), {"WINDOWS"}, 5s);
        return answer ? std::vector<std::string>(answer->begin() + 1, answer->end())
                      : std::vector<std::string>{"no service"};
    }

    std::filesystem::path m_dir;
};

const std::string kUrl = "aliim:sendmsg?uid=cntaobaoshop&touid=cntaobaobuyer";

TEST_F(StandinCommandLine, AStaleSocketFromADeadServiceIsTakenOver) {
    std::ofstream(socket()) << "left behind";
    EXPECT_EQ(run({kUrl}), 0);
    const auto open = windows();
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[1] + "|" + open[2], "StandardFrame|buyer - shop");
}

TEST_F(StandinCommandLine, TwoLaunchesAtOnceShareOneServiceAndOneWindow) {
    testbed::ChildProcess first = start({kUrl});
    testbed::ChildProcess second = start({kUrl});
    EXPECT_EQ(wait(first), 0);
    EXPECT_EQ(wait(second), 0);
    EXPECT_EQ(windows().size(), 3u);
    // A second service is refused while one serves.
    EXPECT_EQ(run({"serve"}), 1);
}

TEST_F(StandinCommandLine, WhatIsNoChatUrlIsRefused) {
    EXPECT_EQ(run({"aliim:sendmsg?uid=cntaobaoshop"}), 2);
    EXPECT_EQ(run({"%1"}), 2);
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(windows(), std::vector<std::string>{"no service"});
}

TEST_F(StandinCommandLine, InstallRegistersTheQuotedProgramAndPercentOne) {
    ASSERT_EQ(run({"install"}), 0);
    std::ifstream in(m_dir / "registry");
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string self = std::filesystem::canonical(QUORVEL_STANDIN_IM_BINARY).string();
    EXPECT_NE(content.find("aliim\\Shell\\Open\\Command\tstring\t\"" + self + "\" \"%1\"\n"),
              std::string::npos)
        << content;
}

TEST(StandinTranscripts, FileNamesLeadBackToTheirBuyer) {
    const std::filesystem::path dir = "/tmp/inbox";
    for (const std::string buyer : {"buyer", "\xC2\xF2\xBC\xD2 \"j\"&1", "..", "a%41", "/x", ""}) {
        const auto file = standin::TranscriptFile(dir, buyer);
        EXPECT_EQ(file.parent_path(), dir) << buyer;
        EXPECT_EQ(standin::BuyerOfTranscript(file), buyer);
    }
    for (const char* foreign : {"standin-im.log", "a%4.txt", "a%41.txt", "a b.txt", "x%2f.txt"}) {
        EXPECT_FALSE(standin::BuyerOfTranscript(dir / foreign)) << foreign;
    }
}

} // namespace
} // namespace quorvel
