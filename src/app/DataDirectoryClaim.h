// One Quorvel per data directory: two programs on the same tables would both read the same
// orders, and the second start is refused before any table is opened. The claim is an OS lock
// on a file in the data directory (QLockFile: a native lock, and a lock file left by a killed
// process is recognised as stale), so it ends with the process whichever way it ends.
// The tools (quorvel-tables) do not take it; the table lock inside each access sequence still
// guards the tables against any other program.
//
// UI thread only.
#pragma once

#include "platform/Ports.h"

#include <QLockFile>

#include <filesystem>
#include <memory>

namespace quorvel::app {

class DataDirectoryClaim {
  public:
    // Tries to claim the directory at once. A directory that cannot hold the lock file (missing,
    // write protected) is not claimed and not counted as taken: the tables report it as before.
    explicit DataDirectoryClaim(const std::filesystem::path& dataDirectory);

    // True when another running Quorvel holds the directory.
    bool TakenByAnother() const { return m_takenByAnother; }
    bool Held() const { return m_lock && m_lock->isLocked(); }

  private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_takenByAnother = false;
};

// The file the claim locks.
std::filesystem::path ClaimFile(const std::filesystem::path& dataDirectory);

// The information box a second start shows, naming the folder.
void ShowAlreadyRunning(platform::Dialogs& dialogs, const std::filesystem::path& dataDirectory);

} // namespace quorvel::app
