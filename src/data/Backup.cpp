#include "data/Backup.h"

#include "data/DeliveryJournal.h"
#include "data/JournalSql.h"
#include "data/OwnSettings.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Sqlite.h"
#include "data/TableLock.h"
#include "data/Tables.h"
#include "text/Texts.h"

#include <sqlite3.h>

#ifdef _WIN32
#include <share.h>
#include <stdio.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace quorvel::data {

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 10000;

fs::path utf8Name(std::string_view name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string folderName(std::time_t at) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &at);
#else
    localtime_r(&at, &local);
#endif
    char name[32];
    std::strftime(name, sizeof name, "%Y-%m-%d_%H%M", &local);
    return name;
}

// YYYY-MM-DD_HHMM, optionally followed by _N (two backups in one minute).
std::optional<std::time_t> timeOfName(const std::string& name) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char tail = 0;
    const int got = std::sscanf(name.c_str(), "%4d-%2d-%2d_%2d%2d%c", &y, &mo, &d, &h, &mi, &tail);
    const bool shaped = name.size() >= 15 && name[4] == '-' && name[7] == '-' && name[10] == '_';
    if (!shaped || got < 5 || (got == 6 && tail != '_'))
        return std::nullopt;
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    if (at == static_cast<std::time_t>(-1))
        return std::nullopt;
    return at;
}

std::vector<fs::path> ourFolders(const fs::path& root) {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        std::error_code typeEc;
        if (entry.is_directory(typeEc) && timeOfName(entry.path().filename().string()))
            folders.push_back(entry.path());
    }
    // The names sort by time; a later _N of one minute after the plain name.
    std::sort(folders.begin(), folders.end());
    return folders;
}

BackupResult backupFailure(BackupResult::Problem problem, std::string reason) {
    BackupResult r;
    r.problem = problem;
    r.reason = std::move(reason);
    return r;
}

// An empty file for the owner alone; false when it exists or cannot be made.
bool claimFile(const fs::path& file) {
    std::FILE* claim = std::fopen(file.string().c_str(), "wbx");
    if (claim == nullptr)
        return false;
    std::fclose(claim);
    sqlite::OwnerOnly(file);
    return true;
}

void ownerOnlyFolder(const fs::path& folder) {
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
}

// Copies the attached schema into a new file with the online backup API.
BackupResult copySchema(sqlite::Connection& source, const std::string& schema,
                        const fs::path& target) {
    if (!claimFile(target))
        return backupFailure(BackupResult::Problem::CannotCreate,
                             "cannot create " + sqlite::Utf8Path(target));
    sqlite::Connection copy;
    if (!copy.create(sqlite::Utf8Path(target)) || !copy.exec("PRAGMA journal_mode=DELETE") ||
        !copy.exec(sqlite::SynchronousPragma()))
        return backupFailure(BackupResult::Problem::CannotCreate,
                             "cannot open the copy: " + copy.lastError());
    sqlite3_backup* backup =
        sqlite3_backup_init(copy.handle(), "main", source.handle(), schema.c_str());
    if (backup == nullptr)
        return backupFailure(BackupResult::Problem::Failed,
                             "cannot start the copy: " + copy.lastError());
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped == SQLITE_DONE)
        return {};
    const int code = sqlite3_errcode(copy.handle());
    if (stepped == SQLITE_FULL || code == SQLITE_FULL)
        return backupFailure(BackupResult::Problem::DiskFull, "disk full: " + copy.lastError());
    return backupFailure(BackupResult::Problem::Failed,
                         std::string("copy failed: ") + sqlite3_errstr(stepped));
}

// The data files that exist, with an open connection holding one read transaction over all.
struct Snapshot {
    sqlite::Connection db;
    std::vector<std::pair<fs::path, std::string>> files; // file, schema
};

BackupResult openSnapshot(const fs::path& dataDirectory, Snapshot& s) {
    for (const fs::path& file : DataFiles(dataDirectory)) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        // Read-write where allowed, so that a hot journal left by a crash is rolled back first.
        const bool readOnly = sqlite::IsWriteProtected(file);
        const std::string uri =
            sqlite::FileUri(sqlite::Utf8Path(file), readOnly ? "mode=ro" : "mode=rw");
        const std::string schema = s.files.empty() ? "main" : "s" + std::to_string(s.files.size());
        const bool opened =
            s.files.empty() ? s.db.open(uri, readOnly)
                            : s.db.exec("ATTACH DATABASE " + sqlite::Quote(uri) + " AS " + schema);
        if (!opened)
            return backupFailure(BackupResult::Problem::SourceUnreadable,
                                 "cannot open " + file.filename().string() + ": " +
                                     s.db.lastError());
        if (s.files.empty())
            s.db.setBusyTimeout(kBusyTimeoutMs);
        s.files.emplace_back(file, schema);
    }
    if (s.files.empty())
        return backupFailure(BackupResult::Problem::NothingToBackUp, "no data file in the folder");
    if (!s.db.begin(false))
        return backupFailure(BackupResult::Problem::SourceUnreadable,
                             "cannot read: " + s.db.lastError());
    // A read of each file takes its shared lock now: no other program commits until the end.
    for (const auto& [file, schema] : s.files) {
        if (!s.db.exec("SELECT count(*) FROM \"" + schema + "\".sqlite_master"))
            return backupFailure(BackupResult::Problem::SourceUnreadable,
                                 file.filename().string() +
                                     " is not a database: " + s.db.lastError());
    }
    return {};
}

void prune(const fs::path& root, int keep) {
    if (keep < 1)
        return;
    auto folders = ourFolders(root);
    const auto excess = static_cast<std::ptrdiff_t>(folders.size()) - keep;
    for (std::ptrdiff_t i = 0; i < excess; ++i) {
        std::error_code ec;
        fs::remove_all(folders[static_cast<std::size_t>(i)], ec);
    }
}

RestoreResult restoreFailure(RestoreResult::Problem problem, std::string reason) {
    RestoreResult r;
    r.problem = problem;
    r.reason = std::move(reason);
    return r;
}

using RecordKey = std::vector<std::string>;

std::optional<std::vector<RecordKey>> readRecords(const fs::path& file) {
    auto table = RecordTable::Open(file);
    if (!table || !HasShippedFields(*table, TableId::Delivered) || !table->Begin(false))
        return std::nullopt;
    std::vector<RecordKey> records;
    const bool ok = table->ForEachRecord([&](const RecordView& r) { records.push_back(r.values); });
    table->Commit();
    return ok ? std::optional(std::move(records)) : std::nullopt;
}

// Appends to the staged 已发卡密 every current record the backup lacks (a multiset difference, in
// the current file's order).
std::optional<std::size_t> mergeRecords(const fs::path& staged,
                                        const std::vector<RecordKey>& current) {
    auto table = RecordTable::Open(staged);
    if (!table || !HasShippedFields(*table, TableId::Delivered) || !table->Begin(true))
        return std::nullopt;
    std::map<RecordKey, int> inBackup;
    if (!table->ForEachRecord([&](const RecordView& r) { ++inBackup[r.values]; })) {
        table->Rollback();
        return std::nullopt;
    }
    std::size_t added = 0;
    for (const RecordKey& record : current) {
        auto found = inBackup.find(record);
        if (found != inBackup.end() && found->second > 0) {
            --found->second;
            continue;
        }
        if (!table->Add(record)) {
            table->Rollback();
            return std::nullopt;
        }
        ++added;
    }
    if (!table->Commit())
        return std::nullopt;
    return added;
}

std::set<std::string> columnsOf(sqlite::Connection& db, const std::string& schema,
                                const std::string& table) {
    std::set<std::string> columns;
    auto& q = db.prepare("PRAGMA " + schema + ".table_info(" + table + ")");
    if (!q.ok())
        return columns;
    while (q.row())
        columns.insert(q.blob(1));
    return columns;
}

// Every order row of the current journal replaces the backup's (it is newer), and every event
// the backup lacks is added: the journal keeps each step made since the backup.
std::optional<std::size_t> mergeJournal(const fs::path& staged, const fs::path& current) {
    sqlite::Connection db;
    if (!db.open(sqlite::FileUri(sqlite::Utf8Path(staged), "mode=rw"), false))
        return std::nullopt;
    const journal_sql::PrepareStatement prepare =
        [&db](const std::string& sql) -> sqlite::Statement& { return db.prepare(sql); };
    if (!journal_sql::IsJournalSchema(prepare, "\"main\"") ||
        !db.exec("ATTACH DATABASE " +
                 sqlite::Quote(sqlite::FileUri(sqlite::Utf8Path(current), "mode=ro")) +
                 " AS cur") ||
        !journal_sql::IsJournalSchema(prepare, "\"cur\"") || !db.begin(true))
        return std::nullopt;
    const auto both = [&](const std::string& table) {
        const auto mine = columnsOf(db, "main", table);
        std::string list;
        for (const auto& column : columnsOf(db, "cur", table)) {
            if (mine.count(column) != 0 && column != "id")
                list += (list.empty() ? "" : ", ") + column;
        }
        return list;
    };
    const std::string orders = both("orders");
    const std::string events = both("events");
    auto& newer = db.prepare("SELECT count(*) FROM cur.orders c WHERE NOT EXISTS (SELECT 1 FROM "
                             "main.orders m WHERE m.order_number = c.order_number AND "
                             "m.state = c.state AND m.updated_at = c.updated_at)");
    if (orders.empty() || events.empty() || !newer.ok() || !newer.row()) {
        db.exec("ROLLBACK");
        return std::nullopt;
    }
    const auto kept = static_cast<std::size_t>(newer.integer(0));
    newer.reset();
    const bool ok =
        db.exec("INSERT OR REPLACE INTO main.orders(" + orders + ") SELECT " + orders +
                " FROM cur.orders") &&
        db.exec("INSERT INTO main.events(" + events + ") SELECT " + events +
                " FROM cur.events c WHERE NOT EXISTS (SELECT 1 FROM main.events m WHERE "
                "m.order_number = c.order_number AND m.at = c.at AND m.what = c.what AND "
                "m.detail = c.detail) ORDER BY c.id") &&
        db.exec("COMMIT");
    if (!ok) {
        db.exec("ROLLBACK");
        return std::nullopt;
    }
    return kept;
}

// Takes out of the staged stock every key the merged 已发卡密 holds: the same number, and the
// same password or the "0" of a key entered without one.
std::optional<std::size_t> removeDeliveredKeys(const fs::path& stagedStock,
                                               const std::vector<RecordKey>& delivered) {
    auto stock = RecordTable::Open(stagedStock);
    if (!stock || !HasShippedFields(*stock, TableId::Stock))
        return std::nullopt;
    const auto number = stock->FieldIndex(text::kFieldCardNumber.gbk);
    const auto password = stock->FieldIndex(text::kFieldCardPassword.gbk);
    if (!number || !password || !stock->Begin(true))
        return std::nullopt;
    const std::string n = RecordTable::Column(*number);
    const std::string p = RecordTable::Column(*password);
    auto& remove = stock->Prepare("DELETE FROM " + stock->Records() + " WHERE " + n +
                                  " = ?1 AND (" + p + " = ?2 OR " + p + " = x'30' OR ?2 = x'30')");
    std::size_t removed = 0;
    for (const RecordKey& record : delivered) {
        // 已发卡密's fields: item, order, buyer, quantity, card number, card password, ...
        if (record.size() < 6)
            continue;
        if (!remove.ok() || !remove.start().bindBlob(1, record[4]).bindBlob(2, record[5]).run()) {
            stock->Rollback();
            return std::nullopt;
        }
        auto& changes = stock->Prepare("SELECT changes()");
        if (changes.ok() && changes.row()) {
            removed += static_cast<std::size_t>(changes.integer(0));
            changes.reset();
        }
    }
    if (!stock->Commit())
        return std::nullopt;
    return removed;
}

} // namespace

std::vector<fs::path> DataFiles(const fs::path& dataDirectory) {
    std::vector<fs::path> files;
    for (const TableId id : kAllTables)
        files.push_back(TableFile(dataDirectory, id));
    files.push_back(JournalFile(dataDirectory));
    files.push_back(OwnSettingsFile(dataDirectory));
    return files;
}

std::vector<fs::path> DataFilesOpenToOthers(const fs::path& dataDirectory) {
    std::vector<fs::path> open;
    for (const fs::path& file : DataFiles(dataDirectory)) {
        fs::path journal = file;
        journal += "-journal";
        for (const fs::path& f : {file, journal}) {
            if (sqlite::IsOpenToOthers(f))
                open.push_back(f);
        }
    }
    return open;
}

std::vector<fs::path> TightenDataFiles(const fs::path& dataDirectory) {
    std::vector<fs::path> tightened;
    for (const fs::path& file : DataFilesOpenToOthers(dataDirectory)) {
        // Only the others' bits go: a file the seller write-protected stays so.
        std::error_code ec;
        fs::permissions(file, fs::perms::group_all | fs::perms::others_all,
                        fs::perm_options::remove, ec);
        if (!ec)
            tightened.push_back(file);
    }
    return tightened;
}

fs::path DefaultBackupRoot(const fs::path& dataDirectory) {
    return dataDirectory / utf8Name("备份");
}

fs::path BackupRootOf(const fs::path& dataDirectory) {
    const auto chosen = OwnSettings(dataDirectory).Read(kBackupDirKey);
    if (!chosen || chosen->empty())
        return DefaultBackupRoot(dataDirectory);
    const fs::path root = utf8Name(*chosen);
    return root.is_absolute() ? root : dataDirectory / root;
}

int BackupKeepOf(const fs::path& dataDirectory) {
    const auto keep = OwnSettings(dataDirectory).Read(kBackupKeepKey);
    if (!keep)
        return kDefaultBackupKeep;
    try {
        const int value = std::stoi(*keep);
        return value >= 1 ? value : kDefaultBackupKeep;
    } catch (...) {
        return kDefaultBackupKeep;
    }
}

BackupResult TakeBackup(const fs::path& dataDirectory, const fs::path& root, std::time_t now,
                        int keep) {
    std::lock_guard lock(TableLock());
    Snapshot snapshot;
    if (auto opened = openSnapshot(dataDirectory, snapshot); !opened.ok())
        return opened;
    std::error_code ec;
    fs::create_directories(root, ec);
    const std::string name = folderName(now);
    fs::path part = root / (name + ".part");
    fs::remove_all(part, ec); // a copy cut off earlier
    if (!fs::create_directory(part, ec))
        return backupFailure(BackupResult::Problem::CannotCreate,
                             "cannot create " + sqlite::Utf8Path(part) + ": " + ec.message());
    ownerOnlyFolder(part);
    BackupResult result;
    for (const auto& [file, schema] : snapshot.files) {
        BackupResult copied = copySchema(snapshot.db, schema, part / file.filename());
        if (!copied.ok()) {
            snapshot.db.exec("ROLLBACK");
            fs::remove_all(part, ec);
            return copied;
        }
        ++result.files;
        result.bytes += fs::file_size(part / file.filename(), ec);
    }
    snapshot.db.exec("COMMIT");
    fs::path folder = root / name;
    for (int n = 2; fs::exists(folder, ec); ++n)
        folder = root / (name + "_" + std::to_string(n));
    fs::rename(part, folder, ec);
    if (ec) {
        fs::remove_all(part, ec);
        return backupFailure(BackupResult::Problem::Failed,
                             "cannot name the backup folder: " + ec.message());
    }
    result.folder = folder;
    prune(root, keep);
    return result;
}

std::optional<BackupFolder> LatestBackup(const fs::path& root) {
    const auto folders = ourFolders(root);
    if (folders.empty())
        return std::nullopt;
    return BackupFolder{folders.back(), *timeOfName(folders.back().filename().string())};
}

BackupSchedule::BackupSchedule(fs::path dataDirectory) : m_directory(std::move(dataDirectory)) {}

std::optional<BackupResult> BackupSchedule::RunIfDue(std::time_t now) {
    constexpr std::time_t kDay = 24 * 3600;
    constexpr std::time_t kRetry = 3600;
    if (m_lastFailure && now >= *m_lastFailure && now - *m_lastFailure < kRetry)
        return std::nullopt;
    const fs::path root = BackupRootOf(m_directory);
    const auto latest = LatestBackup(root);
    // A newest backup dated ahead of the clock by more than a day means the clock was wrong.
    const bool due = !latest || now - latest->at >= kDay || latest->at - now >= kDay;
    if (!m_lastFailure && !due)
        return std::nullopt;
    BackupResult result = TakeBackup(m_directory, root, now, BackupKeepOf(m_directory));
    if (result.ok())
        m_lastFailure.reset();
    else
        m_lastFailure = now;
    return result;
}

fs::path ProgramClaimFile(const fs::path& dataDirectory) {
    return dataDirectory / "quorvel.lock";
}

bool ProgramHoldsDirectory(const fs::path& dataDirectory) {
    const fs::path file = ProgramClaimFile(dataDirectory);
    std::error_code ec;
    if (!fs::exists(file, ec))
        return false;
#ifdef _WIN32
    // The holder keeps the file open without sharing writes.
    std::FILE* probe = _wfsopen(file.c_str(), L"r+b", _SH_DENYNO);
    if (probe == nullptr)
        return true;
    std::fclose(probe);
    return false;
#else
    // The holder keeps an exclusive lock on it; a file left by a killed holder is unlocked.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#endif
}

RestoreResult RestoreBackup(const fs::path& backupFolder, const fs::path& dataDirectory,
                            const fs::path& safetyRoot, std::time_t now) {
    using Problem = RestoreResult::Problem;
    if (ProgramHoldsDirectory(dataDirectory))
        return restoreFailure(Problem::ProgramRunning,
                              "Quorvel is running on this folder: close it first");
    for (const TableId id : {TableId::Stock, TableId::Delivered}) {
        const fs::path file = TableFile(backupFolder, id);
        std::lock_guard lock(TableLock());
        auto table = RecordTable::Open(file);
        if (!table || !HasShippedFields(*table, id))
            return restoreFailure(Problem::NotABackup,
                                  "no usable " + file.filename().string() + " in the backup");
    }
    std::error_code ec;
    fs::create_directories(dataDirectory, ec);
    const fs::path currentRecords = TableFile(dataDirectory, TableId::Delivered);
    const fs::path currentJournal = JournalFile(dataDirectory);

    RestoreResult result;
    bool anyHere = false;
    for (const fs::path& file : DataFiles(dataDirectory))
        anyHere = anyHere || fs::exists(file, ec);
    if (anyHere) {
        const BackupResult safety = TakeBackup(dataDirectory, safetyRoot, now, 0);
        if (!safety.ok())
            return restoreFailure(Problem::SafetyBackupFailed, safety.reason);
        result.safetyBackup = safety.folder;
    }

    std::lock_guard lock(TableLock());
    std::vector<RecordKey> current;
    if (fs::exists(currentRecords, ec)) {
        auto read = readRecords(currentRecords);
        if (!read)
            return restoreFailure(Problem::CurrentUnreadable,
                                  currentRecords.filename().string() + " cannot be read");
        current = std::move(*read);
    }
    const bool journalHere = fs::exists(currentJournal, ec);

    // Everything is made in a staging folder first; only whole files are moved in.
    const fs::path staging = dataDirectory / ".restore.part";
    fs::remove_all(staging, ec);
    if (!fs::create_directory(staging, ec))
        return restoreFailure(Problem::Failed, "cannot create " + sqlite::Utf8Path(staging));
    ownerOnlyFolder(staging);
    const auto fail = [&](std::string why) {
        fs::remove_all(staging, ec);
        return restoreFailure(Problem::Failed, std::move(why));
    };
    std::vector<fs::path> staged;
    for (const fs::path& file : DataFiles(backupFolder)) {
        if (!fs::exists(file, ec))
            continue;
        const fs::path target = staging / file.filename();
        if (!fs::copy_file(file, target, ec))
            return fail("cannot copy " + file.filename().string() + ": " + ec.message());
        sqlite::OwnerOnly(target);
        staged.push_back(target);
    }
    const fs::path stagedJournal = JournalFile(staging);
    if (journalHere && !fs::exists(stagedJournal, ec)) {
        // A backup from before the journal: today's journal is all there is.
        if (!fs::copy_file(currentJournal, stagedJournal, ec))
            return fail("cannot copy the journal: " + ec.message());
        staged.push_back(stagedJournal);
    } else if (journalHere) {
        const auto kept = mergeJournal(stagedJournal, currentJournal);
        if (!kept)
            return fail("the journals cannot be merged");
        result.journalRowsKept = *kept;
    }
    const auto kept = mergeRecords(TableFile(staging, TableId::Delivered), current);
    if (!kept)
        return fail("the delivered records cannot be merged");
    result.recordsKept = *kept;
    const auto merged = readRecords(TableFile(staging, TableId::Delivered));
    if (!merged)
        return fail("the merged delivered records cannot be read");
    const auto removed = removeDeliveredKeys(TableFile(staging, TableId::Stock), *merged);
    if (!removed)
        return fail("the delivered keys cannot be taken out of the stock");
    result.keysRemoved = *removed;

    for (const fs::path& file : staged) {
        const fs::path target = dataDirectory / file.filename();
        fs::path journal = target;
        journal += "-journal";
        fs::remove(journal, ec); // belonged to the file being replaced
        fs::rename(file, target, ec);
        if (ec)
            return fail("cannot put " + file.filename().string() + " in place: " + ec.message());
    }
    fs::remove_all(staging, ec);
    return result;
}

} // namespace quorvel::data
