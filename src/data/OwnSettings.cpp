#include "data/OwnSettings.h"

#include "data/Sqlite.h"
#include "data/TableLock.h"

#include <sqlite3.h>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>

namespace quorvel::data {

namespace fs = std::filesystem;

namespace {

// Tells our settings file from any other SQLite file ("QVST"), and its schema's version.
constexpr std::int64_t kApplicationId = 0x51565354;
constexpr int kVersion = 1;
constexpr int kBusyTimeoutMs = 10000;

using Problem = OwnSettingsResult::Problem;

OwnSettingsResult failure(Problem problem, std::string reason) {
    return {problem, std::move(reason)};
}

// What the connection's last error means to a seller.
OwnSettingsResult writeFailure(const sqlite::Connection& db) {
    const int code = db.handle() != nullptr ? sqlite3_errcode(db.handle()) : SQLITE_NOMEM;
    if (code == SQLITE_FULL)
        return failure(Problem::DiskFull, "disk full: " + db.lastError());
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM)
        return failure(Problem::ReadOnly, "read-only: " + db.lastError());
    return failure(Problem::WriteFailed, "write failed: " + db.lastError());
}

std::optional<std::int64_t> pragma(sqlite::Connection& db, const std::string& name) {
    auto& q = db.prepare("PRAGMA " + name);
    if (!q.ok() || !q.start().row())
        return std::nullopt;
    const std::int64_t value = q.integer(0);
    q.reset();
    return value;
}

// Creates an empty settings file; an existing file is never touched.
OwnSettingsResult createFile(const fs::path& file) {
    // "x": fails when the file exists, so that nothing found is ever overwritten.
    std::FILE* claim = std::fopen(file.string().c_str(), "wbx");
    if (claim == nullptr) {
        std::error_code ec;
        return fs::exists(file, ec) ? OwnSettingsResult{}
                                    : failure(Problem::ReadOnly, "cannot create the settings file");
    }
    std::fclose(claim);
    sqlite::OwnerOnly(file);
    sqlite::Connection db;
    bool ok = db.create(sqlite::Utf8Path(file)) && db.exec("PRAGMA journal_mode=DELETE") &&
              db.exec(sqlite::SynchronousPragma()) && db.exec("BEGIN IMMEDIATE") &&
              db.exec("PRAGMA application_id=" + std::to_string(kApplicationId)) &&
              db.exec("PRAGMA user_version=" + std::to_string(kVersion)) &&
              db.exec("CREATE TABLE settings(key BLOB PRIMARY KEY, value BLOB NOT NULL)") &&
              db.exec("COMMIT");
    if (!ok) {
        OwnSettingsResult why = writeFailure(db);
        std::error_code ec;
        fs::remove(file, ec); // our own half-made file, never a file we found
        return why;
    }
    return {};
}

// One opened settings file for one sequence.
class Session {
  public:
    explicit Session(const fs::path& file) : m_file(file) {}

    OwnSettingsResult open(bool write) {
        const bool readOnly = !write || sqlite::IsWriteProtected(m_file);
        if (!m_db.open(sqlite::FileUri(sqlite::Utf8Path(m_file), readOnly ? "mode=ro" : "mode=rw"),
                       readOnly))
            return failure(Problem::Damaged, "cannot open: " + m_db.lastError());
        m_db.setBusyTimeout(kBusyTimeoutMs);
        if (pragma(m_db, "application_id") != kApplicationId ||
            pragma(m_db, "user_version") != kVersion)
            return failure(Problem::NotOurs, "not a Quorvel settings file");
        if (!m_db.exec("PRAGMA journal_mode=DELETE") || !m_db.exec(sqlite::SynchronousPragma()) ||
            !m_db.exec("SELECT 1 FROM settings LIMIT 1"))
            return failure(Problem::Damaged, "damaged: " + m_db.lastError());
        if (write && (readOnly || m_db.isReadOnly("main")))
            return failure(Problem::ReadOnly, "read-only: the settings file is write protected");
        return {};
    }

    sqlite::Connection& db() { return m_db; }

  private:
    fs::path m_file;
    sqlite::Connection m_db;
};

bool isFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

} // namespace

fs::path OwnSettingsFile(const fs::path& dataDirectory) {
    return dataDirectory / fs::path(u8"程序设置.db");
}

OwnSettings::OwnSettings(fs::path dataDirectory) : m_file(OwnSettingsFile(dataDirectory)) {}

std::optional<std::string> OwnSettings::Read(std::string_view key) const {
    const auto all = ReadAll(key);
    const auto it = all.find(std::string(key));
    return it == all.end() ? std::nullopt : std::optional(it->second);
}

std::map<std::string, std::string> OwnSettings::ReadAll(std::string_view prefix) const {
    std::map<std::string, std::string> values;
    std::lock_guard lock(TableLock());
    if (!isFile(m_file))
        return values;
    Session session(m_file);
    if (!session.open(false).ok() || !session.db().exec("BEGIN"))
        return values;
    // substr instead of LIKE: keys may hold '%' and '_', and LIKE folds case.
    auto& q = session.db().prepare(
        "SELECT key, value FROM settings WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key");
    if (q.ok()) {
        q.start().bindBlob(1, prefix);
        while (q.row())
            values.emplace(q.blob(0), q.blob(1));
        if (q.failed())
            values.clear();
    }
    session.db().exec("COMMIT");
    return values;
}

OwnSettingsResult OwnSettings::Write(std::string_view key, std::string_view value) {
    return Apply({{std::string(key), std::string(value)}});
}

OwnSettingsResult OwnSettings::Remove(std::string_view key) {
    return Apply({{std::string(key), std::nullopt}});
}

OwnSettingsResult OwnSettings::Apply(const OwnSettingsChange& change) {
    std::lock_guard lock(TableLock());
    if (!isFile(m_file)) {
        if (auto created = createFile(m_file); !created.ok())
            return created;
    }
    Session session(m_file);
    if (auto opened = session.open(true); !opened.ok())
        return opened;
    auto& db = session.db();
    if (!db.begin(true))
        return writeFailure(db);
    for (const auto& [key, value] : change) {
        auto& q = value ? db.prepare("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)")
                        : db.prepare("DELETE FROM settings WHERE key = ?");
        bool ok = q.ok();
        if (ok) {
            q.start().bindBlob(1, key);
            if (value)
                q.bindBlob(2, *value);
            ok = q.run();
        }
        if (!ok) {
            OwnSettingsResult why = writeFailure(db);
            db.exec("ROLLBACK");
            return why;
        }
    }
    if (!db.exec("COMMIT")) {
        OwnSettingsResult why = writeFailure(db);
        db.exec("ROLLBACK");
        return why;
    }
    return {};
}

OwnSettingsResult OwnSettings::Check() const {
    std::lock_guard lock(TableLock());
    if (!isFile(m_file))
        return {};
    Session session(m_file);
    return session.open(true);
}

std::string ItemSettingsPrefix(std::string_view itemName) {
    std::string prefix = "item.";
    prefix += itemName;
    prefix += '.';
    return prefix;
}

std::string SharedKeysKey(std::string_view itemName) {
    return ItemSettingsPrefix(itemName) + std::string(kSharedKeysChoice);
}

bool ItemSharesKeys(const OwnSettings& settings, std::string_view itemName) {
    return settings.Read(SharedKeysKey(itemName)) == "1";
}

OwnSettingsResult MoveItemSettings(OwnSettings& settings, std::string_view oldName,
                                   std::optional<std::string_view> newName) {
    const std::string from = ItemSettingsPrefix(oldName);
    // A choice's own name holds no dot: "item.a.x.shared" belongs to the item "a.x", not "a".
    std::map<std::string, std::string> choices = settings.ReadAll(from);
    std::erase_if(choices, [&from](const auto& entry) {
        return entry.first.find('.', from.size()) != std::string::npos;
    });
    if (choices.empty()) {
        return {};
    }
    OwnSettingsChange change;
    for (const auto& [key, value] : choices) {
        change[key] = std::nullopt;
    }
    if (newName) {
        const std::string to = ItemSettingsPrefix(*newName);
        for (const auto& [key, value] : choices) {
            change[to + key.substr(from.size())] = value;
        }
    }
    return settings.Apply(change);
}

} // namespace quorvel::data
