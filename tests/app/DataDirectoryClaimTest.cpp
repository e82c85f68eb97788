// The data directory claim across processes: a second claim on a held directory is refused, the
// box names the folder, and a holder killed with SIGKILL leaves the directory free.
#include "app/DataDirectoryClaim.h"
#include "AppTestSupport.h"
#include "data/Backup.h"
#include "support/TempDir.h"
#include "text/Texts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::app {
namespace {

// Another process holding the claim until it is killed.
class Holder {
  public:
    explicit Holder(const std::filesystem::path& dir) {
        int ready[2];
        if (::pipe(ready) != 0) {
            throw std::runtime_error("pipe");
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const DataDirectoryClaim claim(dir);
            const char held = claim.Held() ? 'y' : 'n';
            (void)::write(ready[1], &held, 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char held = 'n';
        m_held = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~Holder() { killNow(); }
    bool held() const { return m_held; }
    void killNow() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

  private:
    pid_t m_pid = -1;
    bool m_held = false;
};

TEST(DataDirectoryClaimTest, ASecondProgramIsRefusedUntilTheFirstDies) {
    quorvel::testing::TempDir dir;
    Holder first(dir.path());
    ASSERT_TRUE(first.held());
    {
        const DataDirectoryClaim second(dir.path());
        EXPECT_TRUE(second.TakenByAnother());
        EXPECT_FALSE(second.Held());
    }
    // The tools (quorvel-tables restore) see the claim without Qt.
    EXPECT_TRUE(data::ProgramHoldsDirectory(dir.path()));
    first.killNow(); // no clean-up: the lock file stays behind
    EXPECT_TRUE(std::filesystem::exists(ClaimFile(dir.path())));
    EXPECT_FALSE(data::ProgramHoldsDirectory(dir.path()));
    const DataDirectoryClaim after(dir.path());
    EXPECT_FALSE(after.TakenByAnother());
    EXPECT_TRUE(after.Held()) << "a killed holder's claim is free again";
}

TEST(DataDirectoryClaimTest, AReleasedClaimCanBeTakenAgainAndAMissingDirectoryIsNotTaken) {
    quorvel::testing::TempDir dir;
    { const DataDirectoryClaim once(dir.path()); }
    const DataDirectoryClaim again(dir.path());
    EXPECT_TRUE(again.Held());
    const DataDirectoryClaim missing(dir.path() / "nowhere");
    EXPECT_FALSE(missing.TakenByAnother());
    EXPECT_FALSE(missing.Held());
}

TEST(DataDirectoryClaimTest, TheBoxNamesTheFolder) {
    testing::PortLog log;
    testing::RecordingDialogs dialogs(log);
    ShowAlreadyRunning(dialogs, "/srv/shop/data");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0],
              "message " + std::string(text::kAlreadyRunningTitle.gbk) + " information");
    EXPECT_EQ(dialogs.texts[0], std::string(text::kAlreadyRunningHead.gbk) + "/srv/shop/data" +
                                    std::string(text::kAlreadyRunningTail.gbk));
}

} // namespace
} // namespace quorvel::app
