// Backups of a data directory and bringing one back.
//
// A backup is a folder named for its local time (YYYY-MM-DD_HHMM) holding a consistent copy of
// the data files: the four tables, the delivery journal and Quorvel's own settings, those that
// exist. The copy is taken with SQLite's online backup API while this process holds the table
// lock and one read transaction covers every file, so no other program commits in between: its
// records and journal agree as they did at one moment.
//
// A restore brings a backup's files back without sending a key twice: every delivered record and
// journal row made since the backup is kept, and every key 已发卡密 holds leaves the restored
// stock. It first backs up what is there, so nothing is lost if the wrong backup was chosen.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::data {

// Own settings (程序设置.db) that steer the automatic backups.
inline constexpr std::string_view kBackupDirKey = "backup.dir";   // UTF-8 path; default 备份
inline constexpr std::string_view kBackupKeepKey = "backup.keep"; // decimal; default 7
inline constexpr int kDefaultBackupKeep = 7;

// The data files of a directory, whether they exist or not.
std::vector<std::filesystem::path> DataFiles(const std::filesystem::path& dataDirectory);

// The data files (and their rollback journals) that a group or other user may read or write.
std::vector<std::filesystem::path>
DataFilesOpenToOthers(const std::filesystem::path& dataDirectory);
// Takes the group's and others' bits off each of those (the owner's stay as they are); returns
// the files tightened.
std::vector<std::filesystem::path> TightenDataFiles(const std::filesystem::path& dataDirectory);

// 备份 inside the data directory.
std::filesystem::path DefaultBackupRoot(const std::filesystem::path& dataDirectory);

// Where the seller's settings put the backups, and how many to keep (defaults where unset or
// unreadable).
std::filesystem::path BackupRootOf(const std::filesystem::path& dataDirectory);
int BackupKeepOf(const std::filesystem::path& dataDirectory);

struct BackupResult {
    enum class Problem { None, NothingToBackUp, SourceUnreadable, CannotCreate, DiskFull, Failed };
    Problem problem = Problem::None;
    std::string reason; // short English words with SQLite's own
    std::filesystem::path folder;
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    bool ok() const { return problem == Problem::None; }
};

// Copies every data file that exists into root/<local time of now>, created for the owner alone
// (a half-made copy never carries the name: it is built under a ".part" name). Then removes all
// but the newest `keep` backups under root (keep < 1 removes none); only folders named as ours
// are ever removed.
BackupResult TakeBackup(const std::filesystem::path& dataDirectory,
                        const std::filesystem::path& root, std::time_t now, int keep);

// The daily backup of a running program: due when the newest backup in the chosen folder is a
// day old or more, or there is none; after a failure, tried again an hour later, not at every
// call. Not thread-safe: one caller (the delivery pass's worker).
class BackupSchedule {
  public:
    explicit BackupSchedule(std::filesystem::path dataDirectory);
    // Takes the backup when one is due; nullopt when none was.
    std::optional<BackupResult> RunIfDue(std::time_t now);

  private:
    std::filesystem::path m_directory;
    std::optional<std::time_t> m_lastFailure;
};

// The newest backup under root and its time; nullopt when there is none.
struct BackupFolder {
    std::filesystem::path folder;
    std::time_t at = 0;
};
std::optional<BackupFolder> LatestBackup(const std::filesystem::path& root);

// The file a running Quorvel locks to claim the directory.
std::filesystem::path ProgramClaimFile(const std::filesystem::path& dataDirectory);
// Whether a running Quorvel holds the directory now (its claim file is locked).
bool ProgramHoldsDirectory(const std::filesystem::path& dataDirectory);

struct RestoreResult {
    enum class Problem {
        None,
        ProgramRunning,     // Quorvel holds the directory
        NotABackup,         // the folder lacks the tables, or they are not ours
        CurrentUnreadable,  // 已发卡密 or the journal here cannot be read: nothing is changed
        SafetyBackupFailed, // what is here could not be backed up first: nothing is changed
        Failed,             // a step failed; the safety backup holds what was here
    };
    Problem problem = Problem::None;
    std::string reason;
    std::filesystem::path safetyBackup; // empty when the directory held no data file
    std::size_t recordsKept = 0;        // delivered records made since the backup, kept
    std::size_t journalRowsKept = 0;    // journal rows newer than the backup's, kept
    std::size_t keysRemoved = 0;        // stock keys 已发卡密 holds, taken out of the stock
    bool ok() const { return problem == Problem::None; }
};

// Brings the backup in `backupFolder` back into dataDirectory (created when missing: a move to a
// new machine). The safety backup goes to safetyRoot.
RestoreResult RestoreBackup(const std::filesystem::path& backupFolder,
                            const std::filesystem::path& dataDirectory,
                            const std::filesystem::path& safetyRoot, std::time_t now);

} // namespace quorvel::data
