// A power cut for SQLite: a VFS wrapping the default one that keeps, for every file of one
// directory, what the disk would still hold if the power went now, and at a chosen moment
// "cuts the power".
//
// The model of the disk:
//   - a file's bytes are durable as of its last sync; later writes are in the cache only;
//   - a file's name (created or deleted) is durable only once its directory is synced: by a
//     delete with the sync-directory flag, or by the first sync of a journal the default VFS
//     created (it syncs the directory then);
//   - a cut loses everything not durable. The tearing variant also lets the last write that was
//     not yet synced reach the disk in part: all but the second half of its last sector.
//
// Durable events (a sync, a delete that syncs the directory) are counted from 1; a cut "before
// event k" stops the power just as event k starts: it and everything after it fail with an I/O
// error, as in a machine that lost power, and nothing more reaches the disk. applyCut() then
// writes the durable image over the directory, as it would be found at the next start.
//
// Not thread-safe for several data directories; one armed directory at a time.
#pragma once

#include <filesystem>
#include <optional>

namespace quorvel::testing {

class PowerCutVfs {
  public:
    enum class Cut { Drop, Tear };

    // Registers itself as the default VFS, wrapping the one that was the default.
    PowerCutVfs();
    ~PowerCutVfs();
    PowerCutVfs(const PowerCutVfs&) = delete;
    PowerCutVfs& operator=(const PowerCutVfs&) = delete;

    // Watches the files of `directory` (its files now count as durable); cuts before durable
    // event `cutBefore` (never when nullopt).
    void arm(const std::filesystem::path& directory, std::optional<int> cutBefore, Cut mode);
    // Durable events since arm().
    int events() const;
    bool poweredOff() const;
    // Writes the durable image over the directory when the power was cut, and stops watching.
    // REQUIRES: no connection to the directory's files is open.
    void applyCut();
};

} // namespace quorvel::testing
